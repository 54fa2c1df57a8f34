// The override-script engine, built as a module beside the executable and
// loaded the first time a script runs (common/on_demand.h): the JavaScript
// engine's library then costs nothing at start-up.
#include <QJSEngine>
#include <algorithm>
#include <QJSValueIterator>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/yaml_writer.h"
#include "models/result.h"

namespace {

QJSValue toScript(QJSEngine &engine, const yaml::Node &node)
{
    switch (node.type()) {
    case yaml::Node::Type::Null: return QJSValue(QJSValue::NullValue);
    case yaml::Node::Type::Bool: return QJSValue(node.toBool());
    case yaml::Node::Type::Int: return QJSValue(double(node.toInt()));
    case yaml::Node::Type::Double: return QJSValue(node.toDouble());
    case yaml::Node::Type::String: return QJSValue(node.toString());
    case yaml::Node::Type::List: {
        const yaml::List *list = node.list();
        QJSValue array = engine.newArray(quint32(list->size()));
        for (qsizetype i = 0; i < list->size(); ++i) array.setProperty(quint32(i), toScript(engine, list->at(i)));
        return array;
    }
    case yaml::Node::Type::Map: {
        QJSValue object = engine.newObject();
        for (const auto &[key, value] : node.map()->entries()) object.setProperty(key, toScript(engine, value));
        return object;
    }
    }
    return QJSValue(QJSValue::UndefinedValue);
}

// Interrupts the engine when the time limit passes before stop().
class Watchdog {
public:
    Watchdog(QJSEngine &engine, int ms)
        : m_thread([this, &engine, ms] {
              std::unique_lock lock(m_mutex);
              if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopped; })) {
                  m_fired = true;
                  engine.setInterrupted(true);
              }
          })
    {
    }
    ~Watchdog() { stop(); }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    bool fired() const { return m_fired; }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stopped = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};

// A script's result is converted under the same time limit as the script
// (a getter runs script code) and within a size far above any
// configuration's and far below the memory: a list may claim a length of
// 2^32 - 1 without holding anything.
constexpr qint64 kMaxResultValues = 8 * 1024 * 1024;
constexpr qint64 kMaxResultCharacters = 64 * 1024 * 1024;

struct TimeLimitPassed {};

class ResultConversion {
public:
    // lengthOf: a script function that gives a text's length, made before
    // the script ran.
    ResultConversion(const Watchdog &watchdog, QJSValue lengthOf) : m_watchdog(watchdog), m_lengthOf(std::move(lengthOf)) {}

    yaml::Node convert(const QJSValue &value, int depth = 0)
    {
        if (m_watchdog.fired()) throw TimeLimitPassed{};
        if (depth > 64) throw std::runtime_error("the script result is nested too deeply");
        take(1, 0);
        if (value.isBool()) return value.toBool();
        if (value.isNumber()) {
            const double d = value.toNumber();
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0) return qint64(d);
            return d;
        }
        if (value.isString()) {
            // Counted by its length before it is copied out: a text built
            // by concatenation is held in pieces until it is read whole.
            const QJSValue length = m_lengthOf.call({value});
            if (m_watchdog.fired()) throw TimeLimitPassed{};
            take(0, length.isNumber() ? qint64(length.toNumber()) : kMaxResultCharacters + 1);
            return value.toString();
        }
        if (value.isArray()) {
            const quint32 n = value.property(QStringLiteral("length")).toUInt();
            // Its elements are values too: a list claiming more than the
            // room left is refused before anything is read.
            checkRoom(n, 0);
            yaml::List out;
            for (quint32 i = 0; i < n; ++i) out.append(convert(value.property(i), depth + 1));
            return out;
        }
        if (value.isObject() && !value.isCallable()) {
            yaml::Map out;
            QJSValueIterator it(value);
            while (it.hasNext()) {
                if (m_watchdog.fired()) throw TimeLimitPassed{};
                it.next();
                // Keys are text of the result too (held whole by the engine).
                const QString key = it.name();
                take(0, key.size());
                out.set(key, convert(it.value(), depth + 1));
            }
            return out;
        }
        return yaml::Node();
    }

private:
    void checkRoom(qint64 values, qint64 characters) const
    {
        if (values > kMaxResultValues - m_values)
            throw std::runtime_error("override script main() returned more than " +
                                     std::to_string(kMaxResultValues) + " values");
        if (characters > kMaxResultCharacters - m_characters)
            throw std::runtime_error("override script main() returned more than " +
                                     std::to_string(kMaxResultCharacters) + " characters of text");
    }
    void take(qint64 values, qint64 characters)
    {
        checkRoom(values, characters);
        m_values += values;
        m_characters += characters;
    }

    const Watchdog &m_watchdog;
    QJSValue m_lengthOf;
    qint64 m_values = 0;
    qint64 m_characters = 0;
};

Result<yaml::Map> evaluate(const QString &script, yaml::Map config, int timeLimitMs)
{
    if (!config.contains(QStringLiteral("proxy-providers")) || config.value(QStringLiteral("proxy-providers")).isNull())
        config.set(QStringLiteral("proxy-providers"), yaml::Map());

    QJSEngine engine; // no extensions: the script sees no host objects
    Watchdog watchdog(engine, timeLimitMs);
    auto failure = [&](const QJSValue &error) {
        if (watchdog.fired())
            return Result<yaml::Map>::error(QStringLiteral("override script stopped: it ran longer than %1 s")
                                                .arg(timeLimitMs / 1000.0));
        return Result<yaml::Map>::error(error.toString());
    };

    const QJSValue lengthOf = engine.evaluate(QStringLiteral("(function (s) { return s.length; })"));
    const QJSValue defined = engine.evaluate(script, QStringLiteral("override.js"));
    if (defined.isError()) return failure(defined);
    const QJSValue main = engine.globalObject().property(QStringLiteral("main"));
    if (!main.isCallable()) return Result<yaml::Map>::error(QStringLiteral("override script defines no main(config) function"));
    const QJSValue result = main.call({toScript(engine, config)});
    if (result.isError()) return failure(result);

    // The engine settles no promises here, so a promise is refused plainly.
    if (result.isObject() && result.property(QStringLiteral("then")).isCallable())
        return Result<yaml::Map>::error(QStringLiteral("override script main() must return an object, not a promise"));
    if (!result.isObject() || result.isArray() || result.isCallable())
        return Result<yaml::Map>::error(QStringLiteral("override script main() must return an object, not %1")
                                            .arg(result.isArray() ? QStringLiteral("a list")
                                                                  : result.isUndefined() ? QStringLiteral("undefined")
                                                                                         : result.toString()));
    try {
        ResultConversion conversion(watchdog, lengthOf);
        yaml::Map converted = conversion.convert(result).toMap();
        watchdog.stop();
        // A getter stopped half-way read as nothing: the result is not whole.
        if (watchdog.fired()) throw TimeLimitPassed{};
        return Result<yaml::Map>::success(std::move(converted));
    } catch (const TimeLimitPassed &) {
        return failure(QJSValue());
    } catch (const std::exception &e) {
        return Result<yaml::Map>::error(QString::fromUtf8(e.what()));
    }
}

} // namespace

// The one entry point the library resolves.
extern "C" Q_DECL_EXPORT void dovrinEvaluateScript(const QString *script, yaml::Map *config, int timeLimitMs,
                                                   Result<yaml::Map> *out)
{
    *out = evaluate(*script, std::move(*config), timeLimitMs);
}

// Parses a script without running any of it: the Function constructor
// compiles its argument as a function body. A throwaway engine, no host
// objects. error: empty when the script parses, else the engine's message
// with the line it names.
//
// The constructor names neither the fault nor its line. Evaluating the
// script inside a function expression that is never called does, and runs
// nothing as long as that text does not parse either; a script that closes
// the wrapper early would parse there and run, so the wrapper is first
// checked the safe way and, when it parses, the plain message is all.
extern "C" Q_DECL_EXPORT void dovrinCheckScriptSyntax(const QString *script, QString *error)
{
    QJSEngine engine;
    const QJSValue constructor = engine.globalObject().property(QStringLiteral("Function"));
    const QJSValue made = constructor.callAsConstructor({QJSValue(*script)});
    if (!made.isError()) {
        error->clear();
        return;
    }
    *error = made.toString();
    const QString wrapped = QStringLiteral("(function () {\n") + *script + QStringLiteral("\n})");
    if (!constructor.callAsConstructor({QJSValue(wrapped)}).isError()) return;
    const QJSValue parsed = engine.evaluate(wrapped);
    if (!parsed.isError()) return;
    *error = parsed.toString();
    const int lines = int(script->count(u'\n')) + 1;
    const int line = std::clamp(parsed.property(QStringLiteral("lineNumber")).toInt() - 1, 0, lines);
    if (line > 0) *error += QStringLiteral(" (line %1)").arg(line);
}
