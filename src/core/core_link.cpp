#include "core/core_link.h"

#include <QLocalSocket>

CoreLink::CoreLink(QIODevice *device, QObject *parent) : QObject(parent), m_device(device)
{
    connect(device, &QIODevice::readyRead, this, &CoreLink::readAvailable);
    connect(device, &QIODevice::readChannelFinished, this, &CoreLink::endOfInput);
    if (auto *socket = qobject_cast<QLocalSocket *>(device))
        connect(socket, &QLocalSocket::disconnected, this, &CoreLink::endOfInput);
    connect(device, &QObject::destroyed, this, &CoreLink::endOfInput);
    // Bytes that arrived before the link existed.
    if (device->bytesAvailable() > 0) QMetaObject::invokeMethod(this, &CoreLink::readAvailable, Qt::QueuedConnection);
}

CoreLink::~CoreLink()
{
    detach();
}

bool CoreLink::write(const QByteArray &line)
{
    if (!m_device || !m_device->isWritable()) return false;
    return m_device->write(line) == line.size();
}

void CoreLink::detach()
{
    m_detached = true;
    if (m_device) disconnect(m_device, nullptr, this, nullptr);
}

void CoreLink::readAvailable()
{
    if (m_detached || !m_device) return;
    const QByteArray chunk = m_device->readAll();
    const QList<QByteArray> lines = m_splitter.feed(chunk);
    const QPointer<CoreLink> self(this);
    for (const QByteArray &line : lines) {
        if (!self || m_detached) return;
        handleLine(line);
    }
}

void CoreLink::endOfInput()
{
    if (m_detached || m_ended) return;
    if (m_device && m_device->bytesAvailable() > 0) readAvailable();
    if (m_detached) return;
    m_ended = true;
    const QPointer<CoreLink> self(this);
    if (auto last = m_splitter.finish()) handleLine(*last);
    if (self && !m_detached) Q_EMIT inputEnded();
}

void CoreLink::handleLine(const QByteArray &line)
{
    if (line.trimmed().isEmpty()) return;
    DecodedLine decoded = decodeLine(line);
    if (auto *result = std::get_if<ActionResult>(&decoded)) {
        Q_EMIT resultReceived(*result);
    } else {
        Q_EMIT lineDropped(std::get<QString>(decoded));
    }
}
