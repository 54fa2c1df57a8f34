#pragma once
// One live connection to the core: reads lines from a device, decodes them
// into answers and events, and writes requests. The device may be the
// core's socket or, in tests, any QIODevice.

#include <QIODevice>
#include <QObject>
#include <QPointer>

#include "core/core_protocol.h"

class CoreLink : public QObject {
    Q_OBJECT
public:
    // Does not take ownership of the device.
    explicit CoreLink(QIODevice *device, QObject *parent = nullptr);
    ~CoreLink() override;

    QIODevice *device() const { return m_device; }
    bool write(const QByteArray &line);
    // Stops reading: nothing more is emitted, not even inputEnded.
    void detach();

Q_SIGNALS:
    void resultReceived(const ActionResult &result);
    // A line that could not be read; the link stays up.
    void lineDropped(const QString &reason);
    // The peer closed its side (or the device went away).
    void inputEnded();

private:
    void readAvailable();
    void endOfInput();
    void handleLine(const QByteArray &line);

    QPointer<QIODevice> m_device;
    LineSplitter m_splitter;
    bool m_detached = false;
    bool m_ended = false;
};
