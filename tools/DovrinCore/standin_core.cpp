/*
 * Plays the proxy core's side of the local socket: it connects to the application, reads one JSON
 * request per line and writes answers and events back in the same form. handleRequest first
 * applies whatever behaviour a test has scripted (silence, failure, delay, freeze), then dispatch
 * works out the reply and answer decides when it leaves. Requests of the method "message" are
 * control commands that set up this behaviour. Files are read and large answers are written out on
 * worker threads, but their results come back to the object's own thread, so members and socket
 * are used there alone. m_config holds the current configuration, and the server and group tables
 * are derived from it.
 */
#include "standin_core.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrentRun>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include "common/config_scrambler.h"

namespace {

// Goes down the tree recursively. A key that is not a scalar makes as<std::string>() throw; the
// exception passes through readProfileFile and is turned into an error text in readOnWorker.
QJsonValue yamlToJson(const YAML::Node &node)
{
    switch (node.Type()) {
    case YAML::NodeType::Map: {
        QJsonObject o;
        for (const auto &kv : node) o.insert(QString::fromStdString(kv.first.as<std::string>()), yamlToJson(kv.second));
        return o;
    }
    case YAML::NodeType::Sequence: {
        QJsonArray a;
        for (const auto &item : node) a.append(yamlToJson(item));
        return a;
    }
    case YAML::NodeType::Scalar: {
        const std::string s = node.Scalar();
        // Quoted scalars stay text.
        if (node.Tag() == "!") return QString::fromStdString(s);
        if (s == "true" || s == "True" || s == "TRUE") return true;
        if (s == "false" || s == "False" || s == "FALSE") return false;
        if (s == "~" || s == "null" || s == "Null") return QJsonValue();
        // Whole numbers are tried before fractions, and what fits neither stays text: 7890 and 1.5
        // become numbers, while 1.2.3 remains a string.
        bool ok = false;
        const qlonglong n = QString::fromStdString(s).toLongLong(&ok);
        if (ok) return double(n);
        const double d = QString::fromStdString(s).toDouble(&ok);
        if (ok) return d;
        return QString::fromStdString(s);
    }
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined: break;
    }
    return QJsonValue();
}

// A type outside the table only gets its first letter raised, so "abc" gives "Abc"; an empty type
// stays empty.
QString coreProxyType(const QString &type)
{
    static const QHash<QString, QString> names = {
        {"ss", "Shadowsocks"}, {"ssr", "ShadowsocksR"}, {"vmess", "Vmess"},       {"vless", "Vless"},
        {"trojan", "Trojan"},  {"http", "Http"},        {"socks5", "Socks5"},     {"snell", "Snell"},
        {"tuic", "Tuic"},      {"hysteria", "Hysteria"}, {"hysteria2", "Hysteria2"}, {"wireguard", "WireGuard"},
        {"direct", "Direct"},  {"reject", "Reject"},
    };
    if (auto it = names.find(type); it != names.end()) return *it;
    return type.isEmpty() ? type : type.left(1).toUpper() + type.mid(1);
}

// nullopt marks a group type that the core does not list, and proxies() then leaves that group
// out.
std::optional<QString> coreGroupType(const QString &type)
{
    if (type == QLatin1String("select")) return QStringLiteral("Selector");
    if (type == QLatin1String("url-test")) return QStringLiteral("URLTest");
    if (type == QLatin1String("fallback")) return QStringLiteral("Fallback");
    if (type == QLatin1String("load-balance")) return QStringLiteral("LoadBalance");
    if (type == QLatin1String("relay")) return QStringLiteral("Relay");
    return std::nullopt;
}

QString compact(const QJsonValue &v)
{
    return QString::fromUtf8(jsonText(v));
}

} // namespace

// Runs on a worker thread, so it must not use any member of StandinCore. Each failure is a thrown
// std::runtime_error whose text ends up in the answer.
QJsonObject readProfileFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("open " + path.toStdString() + " failed");
    // The application writes the configuration scrambled; profiles come plain.
    const QString raw = QString::fromUtf8(file.readAll());
    // The scrambled form is tried first, without the surrounding white space. When that gives no
    // value, the text is taken as plain YAML and used just as it was read.
    const QString text = decryptConfig(raw.trimmed()).value_or(raw);
    YAML::Node root;
    try {
        root = YAML::Load(text.toStdString());
    } catch (const YAML::Exception &e) {
        throw std::runtime_error(std::string("yaml: ") + e.what());
    }
    const QJsonValue json = yamlToJson(root);
    // An empty file parses to a null node and is refused here, as is a file whose top level is a
    // list or a single word.
    if (!json.isObject()) throw std::runtime_error("yaml: the configuration is not a map");
    return json.toObject();
}

StandinCore::StandinCore(QString socketPath, QObject *parent) : QObject(parent), m_socketPath(std::move(socketPath))
{
    const QByteArray delays = qgetenv("DOVRIN_CORE_STANDIN_DELAYS");
    if (!delays.isEmpty()) {
        // Once the variable is set, the table is in force even if its text is no JSON object; it
        // is then empty and every delay test gives -1.
        m_fixedDelays = QJsonDocument::fromJson(delays).object();
        m_hasFixedDelays = true;
    }
    bool ok = false;
    const int flood = qEnvironmentVariableIntValue("DOVRIN_CORE_STANDIN_LOG_FLOOD", &ok);
    if (ok) setFlood(flood);
    // An unset variable leaves an empty string, which handleRequest takes as "no such request".
    m_busyOn = qEnvironmentVariable("DOVRIN_CORE_STANDIN_BUSY");
    m_freezeAt = qEnvironmentVariable("DOVRIN_CORE_STANDIN_FREEZE");
}

void StandinCore::freeze(const QString &at)
{
    // SIGSTOP halts the whole process, event loop included, so bytes still in the socket's buffer
    // would not leave until the process is continued.
    if (m_socket) m_socket->flush();
    // Tests read it in the application's log: the moment has come.
    std::fprintf(stderr, "stand-in core: frozen at %s\n", qPrintable(at));
    std::fflush(stderr);
    ::raise(SIGSTOP);
}

void StandinCore::setFlood(int linesPerSecond)
{
    // A negative rate counts as 0, and 0 stops the flood.
    m_floodRate = std::max(0, linesPerSecond);
    if (!m_floodTimer) {
        m_floodTimer = new QTimer(this);
        m_floodTimer->setInterval(10);
        connect(m_floodTimer, &QTimer::timeout, this, &StandinCore::floodTick);
    }
    // Both the remainder and the clock start afresh, so time that passed before this call is not
    // paid for in lines.
    m_floodDue = 0;
    m_floodLastMs = QDateTime::currentMSecsSinceEpoch();
    if (m_floodRate > 0) m_floodTimer->start();
    else m_floodTimer->stop();
}

void StandinCore::floodTick()
{
    // As many lines as the time since the last tick asks for, in one write.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The fraction is carried over to the next tick. At 250 lines a second a tick of 10 ms is
    // worth 2.5 lines: two are written and 0.5 stays, so the next tick writes three. A late tick
    // makes up for the time it missed.
    m_floodDue += double(now - m_floodLastMs) * m_floodRate / 1000.0;
    m_floodLastMs = now;
    // Without a log stream or a connection the debt is dropped, so turning logging on does not
    // release everything that piled up.
    if (!m_logging || !m_socket) {
        m_floodDue = 0;
        return;
    }
    const int count = int(m_floodDue);
    m_floodDue -= count;
    static const char *const levels[] = {"info", "info", "debug", "info", "warning"};
    const QString time = QDateTime::currentDateTime().toString(Qt::ISODate);
    QByteArray batch;
    // m_floodSeq runs on across ticks and selects both text and level, so the kinds of line
    // alternate evenly whatever the batch size is.
    for (int i = 0; i < count; ++i, ++m_floodSeq) {
        QString text;
        switch (m_floodSeq % 5) {
        case 0: text = QStringLiteral("[TCP] 192.168.1.%1:5%2 --> 203.0.113.%3:443 match RuleSet(proxy) using Out[p1]").arg(m_floodSeq % 250).arg(m_floodSeq % 9999).arg(m_floodSeq % 250); break;
        case 1: text = QStringLiteral("[DNS] resolve a%1b.node%2.top from cache").arg(m_floodSeq).arg(m_floodSeq % 97); break;
        case 2: text = QStringLiteral("[Provider] pull https://panel.example/api/v1/client/subscribe?token=standin-token-%1 done").arg(m_floodSeq % 7); break;
        case 3: text = QStringLiteral("[UDP] [2001:db8::%1]:53 --> dns.google:53 using DIRECT").arg(m_floodSeq % 9999, 0, 16); break;
        default: text = QStringLiteral("[Auth] password=standin-secret-%1 rejected for line %2").arg(m_floodSeq % 3).arg(m_floodSeq); break;
        }
        // The same envelope as emitEvent makes, built here by hand because emitEvent would write
        // and flush each line on its own.
        const QJsonObject line{{"method", "message"},
                               {"data", QJsonObject{{"type", enums::name(CoreEventType::log)},
                                                    {"data", QJsonObject{{"LogLevel", levels[m_floodSeq % 5]},
                                                                         {"Payload", text},
                                                                         {"dateTime", time}}}}},
                               {"id", ""}};
        batch += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    if (!batch.isEmpty()) writeRaw(batch);
}

void StandinCore::downloadGeo(const QString &id, const QString &url, const QString &fileName)
{
    if (!m_network) m_network = new QNetworkAccessManager(this);
    QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(url)));
    // The path is fixed when the download starts, so a later initClash with another directory does
    // not redirect a running one.
    const QString path = QDir(m_homeDir).filePath(fileName);
    connect(reply, &QNetworkReply::finished, this, [this, reply, id, path] {
        reply->deleteLater();
        // An empty text is the answer for success; it is left empty unless a step below fails.
        QString failure;
        if (reply->error() != QNetworkReply::NoError) {
            failure = QStringLiteral("download failed: ") + reply->errorString();
        } else {
            // QSaveFile writes to a temporary file and puts it in place on commit, so a failed
            // write leaves an existing file as it was.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(reply->readAll()) < 0 || !file.commit())
                failure = QStringLiteral("cannot write ") + path;
        }
        answer(ActionMethod::updateGeoData, id, failure);
    });
}

void StandinCore::connectToApp()
{
    auto *socket = new QLocalSocket(this);
    socket->connectToServer(m_socketPath);
    // Blocks for up to five seconds. On failure the event loop is told to end with status 2, which
    // needs a running loop; main therefore calls this from a zero timer.
    if (!socket->waitForConnected(5000)) {
        qCritical("stand-in core: cannot connect to %s", qPrintable(m_socketPath));
        QCoreApplication::exit(2);
        return;
    }
    attach(socket);
}

void StandinCore::attach(QLocalSocket *socket)
{
    if (m_socket) {
        // The old connection is the application's to close; stop listening to it.
        m_socket->disconnect(this);
    }
    m_socket = socket;
    // Half a line from the old connection must not be joined to the first bytes of the new one.
    m_buffer.clear();
    connect(socket, &QLocalSocket::readyRead, this, &StandinCore::readLines);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        // Losing the current connection ends the process, as nobody is left to serve. After
        // ignoreTerm it stays alive even then.
        if (socket == m_socket && !m_stubborn) QCoreApplication::exit(0);
    });
    // Bytes that came in before readyRead was connected may not raise the signal again, so they
    // are read right away.
    if (socket->bytesAvailable() > 0) readLines();
}

void StandinCore::readLines()
{
    // After the "close" command there is no socket any more.
    if (!m_socket) return;
    m_buffer += m_socket->readAll();
    qsizetype nl;
    // A read may hold several lines or part of one. From "A\nB\nC" the lines A and B are handled
    // now, while C waits in the buffer for its line end.
    while ((nl = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(nl).trimmed();
        // The line leaves the buffer before it is handled, because a "reconnect" command goes
        // through attach, which clears the buffer and may call this method again.
        m_buffer.remove(0, nl + 1);
        if (line.isEmpty()) continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        // Anything that is not a JSON object is dropped without an answer.
        if (doc.isObject()) handleRequest(doc.object());
    }
}

void StandinCore::sendLine(const QJsonObject &line)
{
    writeRaw(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

void StandinCore::writeRaw(const QByteArray &bytes)
{
    // Nothing is queued for later: what is written while there is no connection is lost.
    if (m_socket && m_socket->state() == QLocalSocket::ConnectedState) {
        m_socket->write(bytes);
        m_socket->flush();
    }
}

// Every answer to a request goes through here, or through answerOnWorker when no script applies to
// it. The checks run from the narrowest to the widest: the one request being held, a method that
// is late, a number of answers to be reversed, and then the plain case.
void StandinCore::answer(ActionMethod method, const QString &id, const QJsonValue &data, ResultType code)
{
    QJsonObject line{{"method", enums::name(method)}, {"data", data}, {"id", id}};
    // The code is written for errors only; an answer without it means success.
    if (code == ResultType::error) line.insert("code", -1);
    // The request has been carried out as usual and only its answer is kept back, until "release"
    // sends it.
    if (!m_holdingId.isEmpty() && id == m_holdingId) {
        m_heldAnswer = line;
        return;
    }
    const QString name = enums::name(method);
    if (m_late.contains(name)) {
        // Only this line waits. Answers to other requests, and later events, overtake it.
        QTimer::singleShot(m_late.value(name), this, [this, line] { sendLine(line); });
        return;
    }
    // With a count of 3 the answers A, B and C are collected, and when the third arrives they
    // leave as C, B, A. Events do not pass through here, so they are neither held nor counted.
    if (m_holdCount > 0) {
        m_held.append(line);
        if (--m_holdCount == 0) {
            const QList<QJsonObject> held = std::exchange(m_held, {});
            for (auto it = held.rbegin(); it != held.rend(); ++it) sendLine(*it);
        }
        return;
    }
    sendLine(line);
}

// A whole configuration takes seconds to write out on a loaded machine; a
// real core answers other requests meanwhile, so the line is made on a
// worker. Scripted answers (held, late, in reverse) keep their course.
void StandinCore::answerOnWorker(ActionMethod method, const QString &id, const QJsonObject &data)
{
    if (id == m_holdingId || m_late.contains(enums::name(method)) || m_holdCount > 0) {
        answer(method, id, data);
        return;
    }
    auto *watcher = new QFutureWatcher<QByteArray>(this);
    // With this object as the context the handler runs on its thread, so the socket is not touched
    // from the worker.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const QByteArray line = watcher->result();
        watcher->deleteLater();
        writeRaw(line);
    });
    // The worker gets its own copy of the line and no access to members.
    const QJsonObject line{{"method", enums::name(method)}, {"data", data}, {"id", id}};
    watcher->setFuture(
        QtConcurrent::run([line] { return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n'; }));
}

// The empty id sets an event apart from an answer. Events go straight to sendLine, so the scripted
// delays and holds of answer() do not affect them.
void StandinCore::emitEvent(CoreEventType type, const QJsonValue &data)
{
    sendLine(QJsonObject{{"method", "message"},
                         {"data", QJsonObject{{"type", enums::name(type)}, {"data", data}}},
                         {"id", ""}});
}

void StandinCore::log(const QString &text, const QString &level)
{
    if (!m_logging) return;
    emitEvent(CoreEventType::log,
              QJsonObject{{"LogLevel", level},
                          {"Payload", text},
                          {"dateTime", QDateTime::currentDateTime().toString(Qt::ISODate)}});
}

// Log events numbered 1..lines at about perSecond, in bursts every 10 ms,
// whether or not the log stream was asked for; the last one says "flood end".
void StandinCore::flood(int lines, int perSecond)
{
    // There are about 100 ticks a second, so 2000 a second means bursts of 20. Rates below 100
    // still send one line per tick, which makes about 100 a second the slowest.
    const int burst = qMax(1, perSecond / 100);
    // The count is shared with the timer's handler because it has to outlive this call.
    auto sent = std::make_shared<int>(0);
    auto *timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [this, timer, sent, lines, burst] {
        for (int i = 0; i < burst && *sent < lines; ++i) {
            ++*sent;
            const QString text = *sent == lines ? QStringLiteral("flood end %1").arg(*sent)
                                                : QStringLiteral("flood line %1").arg(*sent);
            emitEvent(CoreEventType::log, QJsonObject{{"LogLevel", "info"}, {"Payload", text},
                                                      {"dateTime", QDateTime::currentDateTime().toString(Qt::ISODate)}});
        }
        // With no lines to send, the first tick ends the timer without an event.
        if (*sent >= lines) timer->deleteLater();
    });
    timer->start();
}

void StandinCore::handleRequest(const QJsonObject &request)
{
    const QString name = request.value("method").toString();
    const QString id = request.value("id").toString();
    const auto method = enums::fromName<ActionMethod>(name);
    // A name that is no known method gets no answer at all, unlike a known one that dispatch does
    // not support.
    if (!method) return;
    if (*method == ActionMethod::message) {
        // The command is JSON inside a JSON string, so it is parsed a second time. Control
        // requests return before the scripted behaviour below, so a test can still reach a core
        // that it has silenced.
        handleControl(id, QJsonDocument::fromJson(request.value("data").toString().toUtf8()).object());
        return;
    }
    if (!m_freezeAt.isEmpty() && name == m_freezeAt) {
        // Cleared before stopping, so that only the first such request freezes the core and it
        // works normally once continued.
        m_freezeAt.clear();
        freeze(name);
    }
    if (!m_busyOn.isEmpty() && name == m_busyOn) {
        m_busyOn.clear();
        // The request is still carried out; from here on answer() recognises its id and keeps the
        // result.
        m_holdingId = id;
        // Tests read it in the application's log: the request has arrived.
        std::fprintf(stderr, "stand-in core: busy with %s\n", qPrintable(name));
        std::fflush(stderr);
    }
    log(QStringLiteral("[standin] ") + name);
    // A silenced request is logged but not carried out, so it changes no state either.
    if (m_silenced.contains(name)) return;
    // An empty list is not the same as none: with "except" given as [] every method falls silent.
    if (m_answersOnly && !m_answersOnly->contains(name)) return;
    if (m_failures.contains(name)) {
        answer(*method, id, m_failures.value(name), ResultType::error);
        // A failure for a number of times only ends after them.
        if (m_failTimes.contains(name) && --m_failTimes[name] <= 0) {
            m_failTimes.remove(name);
            m_failures.remove(name);
        }
        return;
    }
    if (m_wrong.contains(name)) {
        answer(*method, id, m_wrong.value(name));
        return;
    }
    ResultType code = ResultType::success;
    // dispatch sets this when the answer comes later from a callback. Sending one here as well
    // would answer the same id twice.
    bool deferred = false;
    const QJsonValue data = dispatch(*method, request.value("data"), code, deferred, id);
    if (!deferred) answer(*method, id, data, code);
}

void StandinCore::handleControl(const QString &id, const QJsonObject &command)
{
    const QString cmd = command.value("cmd").toString();
    const QString method = command.value("method").toString();
    // The form with an extra key is tested before the plain one of the same name, here as for
    // "flood" and "freeze"; the other way round it would not be reached.
    if (cmd == QLatin1String("silence") && command.contains(QLatin1String("except"))) {
        QSet<QString> answered;
        for (const QJsonValue &m : command.value("except").toArray()) answered.insert(m.toString());
        // A new list of exceptions replaces the old one, whereas the methods named below are added
        // to those already silent.
        m_answersOnly = answered;
    } else if (cmd == QLatin1String("silence")) {
        for (const QJsonValue &m : command.value("methods").toArray()) m_silenced.insert(m.toString());
    } else if (cmd == QLatin1String("hold")) {
        // The confirmation leaves before the count is set, otherwise it would itself be the first
        // answer held. The early return keeps a second one from being sent.
        answer(ActionMethod::message, id, QStringLiteral("ok"));
        m_holdCount = command.value("count").toInt();
        return;
    } else if (cmd == QLatin1String("fail")) {
        m_failures.insert(method, command.value("data"));
        // A count left from an earlier command would otherwise end a failure that is meant to
        // last.
        m_failTimes.remove(method);
        if (command.contains(QLatin1String("times"))) m_failTimes.insert(method, command.value("times").toInt());
    } else if (cmd == QLatin1String("wrong")) {
        m_wrong.insert(method, command.value("data"));
    } else if (cmd == QLatin1String("clear")) {
        // This lifts the rules that go by method. A hold, a busy request, a pending freeze, held
        // reads and fixed delays stay in force.
        m_silenced.clear();
        m_answersOnly.reset();
        m_failures.clear();
        m_failTimes.clear();
        m_wrong.clear();
        m_late.clear();
    } else if (cmd == QLatin1String("busy")) {
        m_busyOn = method;
    } else if (cmd == QLatin1String("release")) {
        // The held answer goes first; one still being worked on goes when done.
        m_holdingId.clear();
        if (m_heldAnswer) sendLine(*std::exchange(m_heldAnswer, std::nullopt));
    } else if (cmd == QLatin1String("freeze") && command.contains(QLatin1String("method"))) {
        m_freezeAt = method;
    } else if (cmd == QLatin1String("freeze")) {
        // Confirmed before the stop, since nothing can be sent afterwards; freeze() flushes it
        // out.
        answer(ActionMethod::message, id, QStringLiteral("ok"));
        freeze(QStringLiteral("once told"));
        return;
    } else if (cmd == QLatin1String("ignoreTerm")) {
        // The signal is ignored for the whole process, and m_stubborn also keeps a lost connection
        // from ending it, so it has to be ended in another way.
        std::signal(SIGTERM, SIG_IGN);
        m_stubborn = true;
    } else if (cmd == QLatin1String("late")) {
        m_late.insert(method, command.value("ms").toInt());
    } else if (cmd == QLatin1String("emit")) {
        const QJsonObject event = command.value("event").toObject();
        sendLine(QJsonObject{{"method", "message"}, {"data", event}, {"id", ""}});
    } else if (cmd == QLatin1String("flood") && command.contains(QLatin1String("lines"))) {
        flood(command.value("lines").toInt(), qMax(1, command.value("perSecond").toInt()));
    } else if (cmd == QLatin1String("raw")) {
        // The bytes go out as they are, with no line end added, so a test can send broken or
        // partial lines.
        writeRaw(QByteArray::fromBase64(command.value("base64").toString().toLatin1()));
    } else if (cmd == QLatin1String("delays")) {
        m_fixedDelays = command.value("table").toObject();
        m_hasFixedDelays = true;
    } else if (cmd == QLatin1String("flood")) {
        setFlood(command.value("rate").toInt());
    } else if (cmd == QLatin1String("config")) {
        // What the core holds now: the configuration file's content with
        // every later update merged in.
        answer(ActionMethod::message, id, compact(m_config));
        return;
    } else if (cmd == QLatin1String("reads")) {
        // How often each method has read a configuration or profile file.
        QJsonObject counts;
        for (auto it = m_reads.constBegin(); it != m_reads.constEnd(); ++it) counts.insert(it.key(), it.value());
        answer(ActionMethod::message, id, compact(counts));
        return;
    } else if (cmd == QLatin1String("holdReads")) {
        m_readsHeld = true;
    } else if (cmd == QLatin1String("releaseReads")) {
        m_readsHeld = false;
        // The list is emptied first and the reads then start in the order in which they were asked
        // for.
        for (const auto &start : std::exchange(m_heldReads, {})) start();
    } else if (cmd == QLatin1String("crash")) {
        // _exit ends the process on the spot, without destructors or an event loop, so pending
        // bytes are pushed out first.
        if (m_socket) m_socket->flush();
        ::_exit(134);
    } else if (cmd == QLatin1String("close")) {
        QLocalSocket *socket = m_socket;
        // The member is cleared and the signals are cut before disconnecting, so the lost
        // connection does not end the process at once; the timer does so after two seconds.
        m_socket = nullptr;
        if (socket) {
            socket->disconnect(this);
            socket->disconnectFromServer();
        }
        QTimer::singleShot(2000, qApp, [] { QCoreApplication::exit(0); });
        return;
    } else if (cmd == QLatin1String("reconnect")) {
        // The answer goes over the new connection: the old one is dropped
        // by the application as soon as the new one arrives.
        auto *second = new QLocalSocket(this);
        second->connectToServer(m_socketPath);
        // attach makes the new socket the current one. If the connection fails, the answer still
        // goes over the old one.
        if (second->waitForConnected(5000)) attach(second);
        answer(ActionMethod::message, id, QStringLiteral("ok"));
        return;
    }
    // Reached by each command that did not return above, and by an unknown command too, so "ok"
    // does not prove that a command exists.
    answer(ActionMethod::message, id, QStringLiteral("ok"));
}

// Returns the data of the answer. Cases that finish later set deferred and answer with the id
// themselves; their return value is then ignored. Most failures are reported as a text with the
// code left at success.
QJsonValue StandinCore::dispatch(ActionMethod method, const QJsonValue &data, ResultType &code, bool &deferred,
                                 const QString &id)
{
    // The parameters arrive as JSON inside a string. Text that does not parse gives an empty
    // object, so each value falls back to its default.
    const auto params = [&] { return QJsonDocument::fromJson(data.toString().toUtf8()).object(); };
    switch (method) {
    case ActionMethod::initClash: {
        m_homeDir = params().value("home-dir").toString();
        m_init = !m_homeDir.isEmpty();
        return m_init;
    }
    case ActionMethod::getIsInit: return m_init;
    case ActionMethod::setupConfig:
        deferred = true;
        setupConfig(id, params());
        return QJsonValue();
    case ActionMethod::updateConfig: {
        const QJsonObject p = params();
        // The merge works on the top level only: a key such as "dns" is replaced as a whole, and
        // fields missing from the new value are lost.
        for (auto it = p.begin(); it != p.end(); ++it) m_config.insert(it.key(), it.value());
        indexConfig();
        return QString();
    }
    case ActionMethod::getConfig:
        deferred = true;
        // Reads the file at the given path and hands it back; m_config is not touched.
        readOnWorker(QStringLiteral("getConfig"), data.toString(), [this, id](QJsonObject config, const QString &error) {
            if (!error.isEmpty()) {
                answer(ActionMethod::getConfig, id, error, ResultType::error);
                return;
            }
            // The answer carries the list under "rule", where the file has "rules". If the file
            // has none, the value is undefined and insert adds no key.
            config.insert("rule", config.value("rules"));
            config.remove("rules");
            answerOnWorker(ActionMethod::getConfig, id, config);
        });
        return QJsonValue();
    case ActionMethod::validateConfig:
        deferred = true;
        readOnWorker(QStringLiteral("validateConfig"), data.toString(),
                     [this, id](const QJsonObject &config, const QString &error) {
                         QString text = error;
                         // Only the presence of either key is checked, so an empty list passes. An
                         // empty text in the answer means valid.
                         if (text.isEmpty() && !config.contains("proxies") && !config.contains("proxy-providers"))
                             text = QStringLiteral("configuration has no proxies");
                         answer(ActionMethod::validateConfig, id, text);
                     });
        return QJsonValue();
    case ActionMethod::getProxies: return proxies();
    case ActionMethod::changeProxy: {
        const QJsonObject p = params();
        // The choice is stored unchecked; groupNow ignores it if the group has no such member.
        m_selected.insert(p.value("group-name").toString(), p.value("proxy-name").toString());
        return QString();
    }
    case ActionMethod::getTraffic:
    case ActionMethod::getTotalTraffic: {
        // Made-up traffic moves on only when the current rate is asked for while listening, so
        // asking for totals changes nothing. With m_tick at 1 the rates are 1024 × 2 = 2048 up and
        // 4096 × 2 = 8192 down.
        if (method == ActionMethod::getTraffic && m_listening) {
            ++m_tick;
            m_up = 1024.0 * (m_tick % 7 + 1);
            m_down = 4096.0 * (m_tick % 5 + 1);
            m_totalUp += m_up;
            m_totalDown += m_down;
        }
        const bool total = method == ActionMethod::getTotalTraffic;
        return compact(QJsonObject{{"up", total ? m_totalUp : (m_listening ? m_up : 0)},
                                   {"down", total ? m_totalDown : (m_listening ? m_down : 0)}});
    }
    case ActionMethod::resetTraffic:
        m_up = m_down = m_totalUp = m_totalDown = 0;
        return QJsonValue();
    case ActionMethod::asyncTestDelay:
        deferred = true;
        testDelay(id, params());
        return QJsonValue();
    case ActionMethod::closeConnections: return true;
    case ActionMethod::getExternalProviders: {
        QJsonArray list;
        const QJsonObject providers = m_config.value("proxy-providers").toObject();
        for (auto it = providers.begin(); it != providers.end(); ++it) {
            QJsonObject p = it.value().toObject();
            // The configuration keys providers by name and does not repeat it inside, so it is
            // added for providerJson.
            p.insert("name", it.key());
            list.append(providerJson(p));
        }
        return compact(list);
    }
    case ActionMethod::getExternalProvider: {
        const QJsonObject providers = m_config.value("proxy-providers").toObject();
        if (!providers.contains(data.toString())) return QString();
        QJsonObject p = providers.value(data.toString()).toObject();
        p.insert("name", data.toString());
        return compact(providerJson(p));
    }
    case ActionMethod::updateGeoData: {
        const QString file = params().value("geo-name").toString();
        if (m_homeDir.isEmpty()) return QString(QStringLiteral("core is not initialised"));
        // From the address the configuration names for this kind when it is
        // on this machine (a stand-in reaches nothing else); otherwise the
        // file must already be there.
        const QString key = params().value("geo-type").toString().toLower();
        const QUrl url(m_config.value("geox-url").toObject().value(key).toString());
        const QString host = url.host();
        const bool local = host == QLatin1String("localhost") || host == QLatin1String("::1") ||
                           host.startsWith(QLatin1String("127."));
        // Only a bare file name is fetched, one without a directory part, so that it lands
        // directly in the home directory.
        if (local && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
            QFileInfo(file).fileName() == file) {
            deferred = true;
            downloadGeo(id, url.toString(), file);
            return QJsonValue();
        }
        if (!QFileInfo::exists(QDir(m_homeDir).filePath(file)))
            return QString(QStringLiteral("geo file not found: ") + file);
        return QString();
    }
    case ActionMethod::startLog:
        // Switched on first, because log() drops its text while the stream is off.
        m_logging = true;
        log(QStringLiteral("[standin] log started"));
        return QJsonValue();
    case ActionMethod::stopLog: m_logging = false; return QJsonValue();
    case ActionMethod::startListener: m_listening = true; return true;
    case ActionMethod::stopListener: m_listening = false; return true;
    case ActionMethod::deleteFile: {
        const QString path = data.toString();
        const QFileInfo info(path);
        // A path that is already gone counts as deleted.
        if (!info.exists()) return QString();
        const bool ok = info.isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
        return ok ? QString() : QString(QStringLiteral("cannot delete ") + path);
    }
    default:
        code = ResultType::error;
        return QStringLiteral("unsupported method");
    }
}

void StandinCore::readOnWorker(const QString &method, const QString &path,
                               std::function<void(const QJsonObject &, const QString &)> done)
{
    // Counted when the read is asked for, so a held read is included before it has opened its
    // file.
    ++m_reads[method];
    const QPointer<StandinCore> self(this);
    // The whole start is wrapped up so that it can be kept for later. A held read opens the file
    // only on release and sees the content of that moment.
    auto start = [self, path, done] {
        auto *watcher = new QFutureWatcher<std::pair<QJsonObject, QString>>(self);
        // done runs on the object's own thread and so may change members and send answers. An
        // empty error text means that the read succeeded.
        QObject::connect(watcher, &QFutureWatcherBase::finished, self, [watcher, done] {
            const std::pair<QJsonObject, QString> read = watcher->result();
            watcher->deleteLater();
            done(read.first, read.second);
        });
        watcher->setFuture(QtConcurrent::run([path]() -> std::pair<QJsonObject, QString> {
            // Failures travel back as text in the pair, so done is called in either case and the
            // request is answered.
            try {
                return {readProfileFile(path), QString()};
            } catch (const std::exception &e) {
                return {QJsonObject(), QString::fromStdString(e.what())};
            }
        }));
    };
    if (m_readsHeld) m_heldReads.append(start);
    else start();
}

void StandinCore::setupConfig(const QString &id, const QJsonObject &params)
{
    if (m_homeDir.isEmpty()) {
        answer(ActionMethod::setupConfig, id, QStringLiteral("core is not initialised"));
        return;
    }
    readOnWorker(QStringLiteral("setupConfig"), QDir(m_homeDir).filePath("config.yaml"),
                 [this, id, params](const QJsonObject &config, const QString &error) {
                     // If the file cannot be read, the configuration, selections and tables of the
                     // last successful setup stay as they were.
                     if (!error.isEmpty()) {
                         answer(ActionMethod::setupConfig, id, error);
                         return;
                     }
                     m_config = config;
                     indexConfig();
                     // The new map replaces all earlier choices, including those made through
                     // changeProxy.
                     m_selected.clear();
                     const QJsonObject selected = params.value("selected-map").toObject();
                     for (auto it = selected.begin(); it != selected.end(); ++it)
                         m_selected.insert(it.key(), it.value().toString());
                     m_testUrl = params.value("test-url").toString();
                     // Each provider is reported as loaded before the answer goes out, so the
                     // application sees these events first.
                     const QJsonObject providers = m_config.value("proxy-providers").toObject();
                     for (auto it = providers.begin(); it != providers.end(); ++it)
                         emitEvent(CoreEventType::loaded, it.key());
                     answer(ActionMethod::setupConfig, id, QString());
                 });
}

// Has to run after each change to m_config, as serverOf looks only at these tables. Where a name
// occurs twice, the first entry counts.
void StandinCore::indexConfig()
{
    m_servers.clear();
    m_groups.clear();
    for (const QJsonValue &p : m_config.value("proxies").toArray()) {
        const QJsonObject proxy = p.toObject();
        const QString name = proxy.value("name").toString();
        if (!m_servers.contains(name))
            m_servers.insert(name, {proxy.value("server").toString(), proxy.value("port").toInt()});
    }
    for (const QJsonValue &g : m_config.value("proxy-groups").toArray()) {
        const QJsonObject group = g.toObject();
        const QString name = group.value("name").toString();
        if (!m_groups.contains(name)) m_groups.insert(name, group);
    }
}

// The time is that of the call, not of a real update, and the count is a fixed 0. The type is
// raised to capitals, so "http" is reported as "HTTP".
QJsonObject StandinCore::providerJson(const QJsonObject &provider) const
{
    return QJsonObject{{"name", provider.value("name")},
                       {"type", "Proxy"},
                       {"path", provider.value("path")},
                       {"count", 0},
                       {"isUpdating", false},
                       {"vehicle-type", provider.value("type").toString().toUpper()},
                       {"update-at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
}

// Gives the member a group uses now. Groups that choose for themselves take the lowest measured
// delay; the others take the stored choice.
QString StandinCore::groupNow(const QJsonObject &group) const
{
    const QJsonArray members = group.value("proxies").toArray();
    if (members.isEmpty()) return QString();
    const QString name = group.value("name").toString();
    const QString type = group.value("type").toString();
    if (type == QLatin1String("url-test") || type == QLatin1String("fallback")) {
        QString best = members.first().toString();
        int bestDelay = std::numeric_limits<int>::max();
        for (const QJsonValue &m : members) {
            // Untested and failed members both count as -1 and are passed over. With delays of
            // 120, -1 and 80 the third member wins; a tie keeps the earlier one, and with no
            // result at all the first member stays.
            const int d = m_lastDelay.value(m.toString(), -1);
            if (d > 0 && d < bestDelay) {
                bestDelay = d;
                best = m.toString();
            }
        }
        return best;
    }
    // A choice counts only while it is still a member; after a change of configuration the first
    // member takes its place.
    const QString chosen = m_selected.value(name);
    for (const QJsonValue &m : members)
        if (m.toString() == chosen) return chosen;
    return members.first().toString();
}

QJsonObject StandinCore::proxies() const
{
    QJsonObject out;
    out.insert("DIRECT", QJsonObject{{"name", "DIRECT"}, {"type", "Direct"}});
    out.insert("REJECT", QJsonObject{{"name", "REJECT"}, {"type", "Reject"}});
    // Collects the members of GLOBAL in order: groups, then proxies, then the two built-in
    // entries.
    QJsonArray globalAll;
    for (const QJsonValue &g : m_config.value("proxy-groups").toArray()) {
        const QJsonObject group = g.toObject();
        const auto type = coreGroupType(group.value("type").toString());
        if (!type) continue;
        const QString name = group.value("name").toString();
        QJsonObject record{{"name", name}, {"type", *type}, {"all", group.value("proxies").toArray()},
                           {"now", groupNow(group)}};
        if (group.contains("url")) record.insert("testUrl", group.value("url"));
        // The real core reports the flag of every group, false unless set.
        record.insert("hidden", group.value("hidden").toBool(false));
        if (group.contains("icon")) record.insert("icon", group.value("icon"));
        out.insert(name, record);
        globalAll.append(name);
    }
    for (const QJsonValue &p : m_config.value("proxies").toArray()) {
        const QJsonObject proxy = p.toObject();
        const QString name = proxy.value("name").toString();
        out.insert(name, QJsonObject{{"name", name}, {"type", coreProxyType(proxy.value("type").toString())}});
        globalAll.append(name);
    }
    globalAll.append("DIRECT");
    globalAll.append("REJECT");
    // Without a stored choice GLOBAL uses its first member. The two entries added above ensure
    // that there is one, even with an empty configuration.
    const QString globalChoice = m_selected.value("GLOBAL", globalAll.first().toString());
    out.insert("GLOBAL", QJsonObject{{"name", "GLOBAL"}, {"type", "Selector"}, {"all", globalAll}, {"now", globalChoice}, {"hidden", false}});
    return out;
}

std::optional<std::pair<QString, int>> StandinCore::serverOf(const QString &name, int depth) const
{
    // Groups may contain each other. If A points to B and B back to A, the limit ends the search
    // with no server instead of recursing for ever.
    if (depth > 16) return std::nullopt;
    if (const auto proxy = m_servers.constFind(name); proxy != m_servers.constEnd()) return *proxy;
    if (const auto group = m_groups.constFind(name); group != m_groups.constEnd())
        return serverOf(groupNow(*group), depth + 1);
    return std::nullopt;
}

void StandinCore::testDelay(const QString &id, const QJsonObject &request)
{
    const QString name = request.value("proxy-name").toString();
    const QString url = request.value("test-url").toString();
    const int timeout = request.value("timeout").toInt(5000);
    const auto finish = [this, id, name, url](int value) {
        // Stored before anything is sent, so that a request for the proxies made in response
        // already sees the new delay in groupNow. The event goes out before the answer.
        m_lastDelay.insert(name, value);
        const QJsonObject delay{{"name", name}, {"url", url}, {"value", value}};
        emitEvent(CoreEventType::delay, delay);
        answer(ActionMethod::asyncTestDelay, id, compact(delay));
    };
    // With a fixed table no connection is made, and a name missing from it counts as failed.
    if (m_hasFixedDelays) {
        finish(m_fixedDelays.contains(name) ? m_fixedDelays.value(name).toInt() : -1);
        return;
    }
    const auto server = serverOf(name);
    // A name that leads to no server, such as DIRECT when it is not among the configured proxies,
    // fails at once.
    if (!server || server->first.isEmpty() || server->second <= 0) {
        finish(-1);
        return;
    }
    auto *socket = new QTcpSocket(this);
    auto *clock = new QElapsedTimer;
    clock->start();
    // Connection, error and timeout all end in settle, and more than one of them can fire. The
    // shared flag lets only the first through, so clock and socket are released once and one
    // answer is sent.
    auto done = std::make_shared<bool>(false);
    const auto settle = [socket, clock, done, finish](bool ok) {
        if (*done) return;
        *done = true;
        // At least 1 ms is reported, because groupNow takes 0 for "no result". The clock has to be
        // read before it is deleted.
        const int ms = ok ? std::max<int>(1, int(clock->elapsed())) : -1;
        delete clock;
        socket->abort();
        socket->deleteLater();
        finish(ms);
    };
    connect(socket, &QTcpSocket::connected, this, [settle] { settle(true); });
    connect(socket, &QTcpSocket::errorOccurred, this, [settle] { settle(false); });
    // The timer is bound to the socket, so it no longer fires once the socket has been deleted.
    QTimer::singleShot(timeout, socket, [settle] { settle(false); });
    // Started last, with the handlers already connected, so an immediate result is not missed. The
    // time measured is that of reaching the server itself; test-url is only passed back.
    socket->connectToHost(server->first, quint16(server->second));
}
