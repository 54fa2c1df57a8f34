/*
 * Log lines take one path here: log masks and prefixes the text, prints it under the mutex, then
 * passes it to deliver, directly or through a queued call onto the application's thread. The sink
 * is called outside that mutex, the printer inside it. Qt's warnings and errors join the same path
 * once installQtMessageHandler has run, and two guards stop loops, one for a sink that logs and
 * one for printing that makes Qt warn.
 */
#include "common/common_print.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

#include "common/timer_source.h"

QString CommonPrint::mask(const QString &text)
{
    // Any letter case: an upper-case "HTTPS://…?token=" must not slip through.
    static const QRegularExpression url(QStringLiteral(R"re(https?://[^\s<>")]+)re"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral(R"re((bearer\s+)[^\s"',]+)re"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression secretField(
        QStringLiteral(R"re(("?(?:auth_data|auth_token|token|password|passwd|secret)"?\s*[:=]\s*"?)[^"\s&,}]+)re"),
        QRegularExpression::CaseInsensitiveOption);
    // Each pattern's first group, where it has one, is put back by \1, so the line still shows
    // what was hidden: token="abc" becomes token="****", and "Bearer abc" becomes "Bearer ****".
    // An address has no group and goes whole, its query included.
    QString out = text;
    out.replace(url, QStringLiteral("****"));
    out.replace(bearer, QStringLiteral("\\1****"));
    out.replace(secretField, QStringLiteral("\\1****"));
    return out;
}

QString CommonPrint::format(const QString &text)
{
    return QStringLiteral("[APP] ") + mask(text);
}

void CommonPrint::setSink(Sink sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

void CommonPrint::setPrinter(std::function<void(const QString &)> printer)
{
    // Waits while another thread prints a line, which is why the old printer cannot be called
    // after this returns.
    std::lock_guard lock(m_mutex);
    m_printer = std::move(printer);
}

void CommonPrint::log(const QString &text, LogLevel level)
{
    const QString line = format(text);
    {
        std::lock_guard lock(m_mutex);
        if (m_printer) {
            m_printer(line);
        } else {
            std::fputs(line.toLocal8Bit().constData(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
        if (!m_sink) return;
    }
    // Taken before any hop between threads, so a queued line carries the time it was logged, not
    // the time it was delivered.
    const QDateTime time = TimerSource::current().now();
    QCoreApplication *app = QCoreApplication::instance();
    // The log list lives on the interface's thread; lines from workers hop there.
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [this, level, line, time] { deliver(level, line, time); }, Qt::QueuedConnection);
        return;
    }
    deliver(level, line, time);
}

void CommonPrint::deliver(LogLevel level, const QString &line, const QDateTime &time)
{
    // A watcher of the log list that logs itself only prints.
    if (m_delivering) return;
    // A copy, so the sink runs without the lock: other threads can go on printing, and a sink
    // replaced during its own call stays alive until it returns.
    Sink sink;
    {
        std::lock_guard lock(m_mutex);
        sink = m_sink;
    }
    if (!sink) return;
    m_delivering = true;
    sink(level, line, time);
    m_delivering = false;
}

CommonPrint &commonPrint()
{
    static CommonPrint instance;
    return instance;
}

namespace {

QtMessageHandler g_previousHandler = nullptr;

void forwardQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Qt's own debug and info chatter stays where it was going.
    if (type == QtDebugMsg || type == QtInfoMsg) {
        if (g_previousHandler) g_previousHandler(type, context, message);
        return;
    }
    // Printing may itself warn (a bad encoding, a queued call): no loops.
    static thread_local bool inside = false;
    // The flag is per thread, so a nested message is dropped only on the thread that is already
    // forwarding one.
    if (inside) return;
    inside = true;
    const LogLevel level = type == QtWarningMsg ? LogLevel::warning : LogLevel::error;
    const QString category = context.category && qstrcmp(context.category, "default") != 0
                                 ? QLatin1String(context.category) + QLatin1String(": ")
                                 : QString();
    commonPrint().log(QStringLiteral("Qt ") + category + message, level);
    inside = false;
    // A fatal message still ends the process, as Qt's own handler would.
    if (type == QtFatalMsg && g_previousHandler) g_previousHandler(type, context, message);
}

} // namespace

QtMessageHandler installQtMessageHandler()
{
    QtMessageHandler previous = qInstallMessageHandler(forwardQtMessage);
    // A second installation gets forwardQtMessage itself back; storing that would make the handler
    // call itself without end.
    if (previous != forwardQtMessage) g_previousHandler = previous;
    return previous;
}
