#pragma once
// One live connection to the core: reads lines from a device, decodes them
// into answers and events, and writes requests. The device may be the
// core's socket or, in tests, any QIODevice.

#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <deque>

#include "core/core_protocol.h"

class CoreLink : public QObject {
    Q_OBJECT
public:
    // Most lines handled in one turn of the event loop (fewer once a few
    // milliseconds have passed); a longer backlog goes on in later turns.
    static constexpr int kLinesPerTurn = 256;
    // A line this long (a large profile's configuration) is decoded on a
    // worker; the lines after it wait for it, so the order holds.
    static constexpr qsizetype kWorkerLineBytes = 256 * 1024;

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
    void takeAvailable();
    // Handles waiting lines in order: a turn's share, or all of them.
    void handleBacklog(bool all);
    void endOfInput();
    void handleLine(const QByteArray &line);
    void decodeOnWorker(QByteArray line);
    void emitDecoded(const DecodedLine &decoded);

    QPointer<QIODevice> m_device;
    LineSplitter m_splitter;
    // Lines read and not yet handled, oldest first.
    std::deque<QByteArray> m_backlog;
    bool m_backlogScheduled = false;
    bool m_detached = false;
    bool m_ended = false;
    // A long line is being decoded on a worker; the input's end waits for it.
    bool m_decoding = false;
    bool m_endPending = false;
};
