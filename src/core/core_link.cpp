#include "core/core_link.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QtConcurrentRun>
#include <QLocalSocket>

#include "common/workers.h"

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
    m_backlog.clear();
    if (m_device) disconnect(m_device, nullptr, this, nullptr);
}

void CoreLink::readAvailable()
{
    if (m_detached || !m_device) return;
    takeAvailable();
    // A slice already waiting for its turn takes these lines after the older ones.
    if (!m_backlogScheduled) handleBacklog(false);
}

void CoreLink::takeAvailable()
{
    for (QByteArray &line : m_splitter.feed(m_device->readAll())) m_backlog.push_back(std::move(line));
}

// Lines are handled strictly in the order the core wrote them, answers
// included: an answer behind a backlog of log lines waits for the slices
// before it (a turn or two at the rates a core logs) rather than overtaking
// events that the caller may expect to have seen first.
void CoreLink::handleBacklog(bool all)
{
    QElapsedTimer slice;
    slice.start();
    const QPointer<CoreLink> self(this);
    int handled = 0;
    while (!m_backlog.empty() && !m_decoding) {
        // At least one line a turn, however late the turn started.
        if (!all && handled > 0 && (handled >= kLinesPerTurn || slice.elapsed() >= kCoreInputSliceMs)) {
            if (m_backlogScheduled) return;
            m_backlogScheduled = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_backlogScheduled = false;
                    if (!m_detached) handleBacklog(false);
                },
                Qt::QueuedConnection);
            return;
        }
        QByteArray line = std::move(m_backlog.front());
        m_backlog.pop_front();
        if (line.size() >= kWorkerLineBytes) {
            decodeOnWorker(std::move(line));
            return;
        }
        handleLine(line);
        if (!self || m_detached) return;
        ++handled;
    }
}

void CoreLink::endOfInput()
{
    if (m_detached || m_ended) return;
    // Whatever is still waiting is handed on now, before the end.
    if (m_device && m_device->bytesAvailable() > 0) takeAvailable();
    const QPointer<CoreLink> self(this);
    handleBacklog(true);
    if (!self || m_detached || m_ended) return;
    if (m_decoding) {
        m_endPending = true;
        return;
    }
    m_ended = true;
    if (auto last = m_splitter.finish()) handleLine(*last);
    if (self && !m_detached) Q_EMIT inputEnded();
}

void CoreLink::handleLine(const QByteArray &line)
{
    if (line.trimmed().isEmpty()) return;
    emitDecoded(decodeLine(line));
}

void CoreLink::emitDecoded(const DecodedLine &decoded)
{
    if (auto *result = std::get_if<ActionResult>(&decoded)) {
        Q_EMIT resultReceived(*result);
    } else {
        Q_EMIT lineDropped(std::get<QString>(decoded));
    }
}

void CoreLink::decodeOnWorker(QByteArray line)
{
    m_decoding = true;
    auto *watcher = new QFutureWatcher<DecodedLine>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        DecodedLine decoded = watcher->result();
        watcher->deleteLater();
        m_decoding = false;
        if (m_detached) return;
        const QPointer<CoreLink> self(this);
        emitDecoded(decoded);
        if (!self || m_detached) return;
        if (std::exchange(m_endPending, false)) {
            endOfInput();
        } else if (!m_backlogScheduled) {
            handleBacklog(false);
        }
    });
    watcher->setFuture(QtConcurrent::run(workers(), [line = std::move(line)] { return decodeLine(line); }));
}
