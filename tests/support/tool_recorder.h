#pragma once
// Stand-ins for the desktop's settings tools, first on PATH while the
// recorder lives. Every run leaves "run.N" in the log folder: the tool's
// name, then one argument per line. A tool can be told to fail (exit 1 with
// a line on standard error), to hang until it is released or killed (every
// run, or only runs with a given argument), or be removed. Runs told neither
// pass the call on to the real tool when pass-through is on, so a real
// settings store can be checked as well.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

// Whether the process has ended (gone, or a zombie no one reaped yet).
inline bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// The pids in the "hung.N" files of a log folder; a stand-in writes one when
// it starts to hang.
inline QList<qint64> hungPids(const QString &logDir)
{
    QList<qint64> pids;
    const QDir log(logDir);
    for (const QString &name : log.entryList({"hung.*"}, QDir::Files)) {
        if (name.endsWith(QLatin1String(".tmp"))) continue;
        QFile file(log.filePath(name));
        if (file.open(QIODevice::ReadOnly)) pids << file.readAll().trimmed().toLongLong();
    }
    return pids;
}

// Lets every stand-in still hanging in a log folder end by itself.
inline void releaseHung(const QString &logDir)
{
    const QDir log(logDir);
    for (const QString &name : log.entryList({"release.*"}, QDir::System)) {
        const int fd = ::open(QFile::encodeName(log.filePath(name)).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
}

// The shell lines a stand-in runs to hang: it names its pid in "hung.N" and
// waits on a pipe that only releaseHung() opens.
inline constexpr char kHangLines[] = R"SH(hang_here() {
    mkfifo "$log/release.$n"
    echo $$ > "$log/hung.$n.tmp" && mv "$log/hung.$n.tmp" "$log/hung.$n"
    read line < "$log/release.$n"
    exit 0
}
)SH";

class ToolRecorder {
public:
    // `ownPath`: this process meets the stand-ins too; without it only the
    // children given addTo() do.
    explicit ToolRecorder(const QStringList &tools = {"gsettings", "kwriteconfig5", "kwriteconfig6", "dbus-send"},
                          bool ownPath = true)
        : m_ownPath(ownPath)
    {
        QDir root(m_dir.path());
        root.mkpath("bin");
        root.mkpath("log");
        for (const QString &tool : tools) {
            QFile file(root.filePath("bin/" + tool));
            if (!file.open(QIODevice::WriteOnly)) continue;
            file.write(QByteArray("#!/bin/sh\n") + kHangLines + kScript);
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qunsetenv("FAKE_TOOL_PATH");
        m_savedPath = qgetenv("PATH");
        m_path = root.filePath("bin").toLocal8Bit() + ':' + m_savedPath;
        if (m_ownPath) qputenv("PATH", m_path);
        qputenv("FAKE_TOOL_LOG", logDir().toLocal8Bit());
    }
    ~ToolRecorder()
    {
        releaseHung(logDir());
        if (m_ownPath) qputenv("PATH", m_savedPath);
        qunsetenv("FAKE_TOOL_LOG");
        qunsetenv("FAKE_TOOL_PATH");
    }
    ToolRecorder(const ToolRecorder &) = delete;
    ToolRecorder &operator=(const ToolRecorder &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString logDir() const { return m_dir.filePath("log"); }

    // Runs not told to fail or hang go on to the real tools.
    void passThrough()
    {
        m_passThrough = true;
        if (m_ownPath) qputenv("FAKE_TOOL_PATH", m_savedPath);
    }
    // What a child program needs to meet the stand-ins: the PATH with them
    // first, the log folder, and the pass-through when it is on.
    void addTo(QProcessEnvironment &env) const
    {
        env.insert("PATH", QString::fromLocal8Bit(m_path));
        env.insert("FAKE_TOOL_LOG", logDir());
        if (m_passThrough) env.insert("FAKE_TOOL_PATH", QString::fromLocal8Bit(m_savedPath));
    }

    void failOn(const QString &tool) { write("fail-" + tool, {}); }
    // Every run of the tool hangs, or only its runs with `argument`.
    void hangOn(const QString &tool, const QString &argument = {}) { write("hang-" + tool, argument.toUtf8()); }
    // The PATH holds only the stand-ins then: the real tool is not found either.
    void remove(const QString &tool)
    {
        QFile::remove(m_dir.filePath("bin/" + tool));
        m_path = m_dir.filePath("bin").toLocal8Bit();
        if (m_ownPath) qputenv("PATH", m_path);
    }

    QList<QStringList> runs() const
    {
        QList<QStringList> runs;
        for (int n = 1;; ++n) {
            QFile file(m_dir.filePath(QStringLiteral("log/run.%1").arg(n)));
            if (!file.open(QIODevice::ReadOnly)) break;
            QString text = QString::fromUtf8(file.readAll());
            text.chop(1);
            runs << text.split('\n');
        }
        return runs;
    }
    void clearRuns()
    {
        QDir log(logDir());
        for (const QString &name : log.entryList({"run.*"}, QDir::Files)) log.remove(name);
    }
    QList<qint64> hung() const { return hungPids(logDir()); }

private:
    void write(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath("log/" + name));
        if (file.open(QIODevice::WriteOnly)) file.write(content);
    }

    static constexpr char kScript[] = R"SH(log="$FAKE_TOOL_LOG"
tool=$(basename "$0")
n=$(ls "$log" | grep -c '^run\.')
n=$((n + 1))
{ echo "$tool"; for a in "$@"; do printf '%s\n' "$a"; done; } > "$log/run.$n"
if [ -e "$log/hang-$tool" ]; then
    word=$(cat "$log/hang-$tool")
    [ -z "$word" ] && hang_here
    for a in "$@"; do [ "$a" = "$word" ] && hang_here; done
fi
if [ -e "$log/fail-$tool" ]; then
    echo "$tool: told to fail" >&2
    exit 1
fi
[ -n "$FAKE_TOOL_PATH" ] && PATH="$FAKE_TOOL_PATH" exec "$tool" "$@"
exit 0
)SH";

    QTemporaryDir m_dir;
    QByteArray m_savedPath;
    QByteArray m_path;
    bool m_ownPath = true;
    bool m_passThrough = false;
};

} // namespace testsupport
