#pragma once
// Stand-ins for outside programs (the desktop's settings tools, sudo), first
// on PATH while the recorder lives. Every run leaves "run.N" in the log
// folder (the tool's name, then one argument per line) and "env.N" (its
// environment); a tool told to read its input keeps it in "stdin.N". A
// tool can be told to fail (exit 1 with a line on standard error, or the
// words given), to hang until it is released or killed, each every run or
// only runs with a given argument, or be removed. Runs told neither pass
// the call on to the real tool when pass-through is on, so a real settings
// store can be checked as well.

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

// What sudo says on standard error after a wrong password: its prompt,
// then its words.
inline constexpr char kSudoRefusal[] = "[sudo] password for tester: sudo: 1 incorrect password attempt\n";

class ToolRecorder {
public:
    // `ownPath`: this process meets the stand-ins too; without it only the
    // children given addTo() do. Each recorder's stand-ins know their own
    // log folder, so two recorders (the desktop's tools and sudo) can be
    // alive at once.
    explicit ToolRecorder(const QStringList &tools = {"gsettings", "kwriteconfig5", "kwriteconfig6", "dbus-send"},
                          bool ownPath = true)
        : m_ownPath(ownPath)
    {
        QDir root(m_dir.path());
        root.mkpath("bin");
        root.mkpath("log");
        QByteArray log = QFile::encodeName(logDir());
        log.replace('\'', "'\\''");
        for (const QString &tool : tools) {
            QFile file(root.filePath("bin/" + tool));
            if (!file.open(QIODevice::WriteOnly)) continue;
            file.write("#!/bin/sh\nlog='" + log + "'\n" + kHangLines + kScript);
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_savedPath = qgetenv("PATH");
        m_path = root.filePath("bin").toLocal8Bit() + ':' + m_savedPath;
        if (m_ownPath) qputenv("PATH", m_path);
    }
    ~ToolRecorder()
    {
        releaseHung(logDir());
        if (m_ownPath) qputenv("PATH", m_savedPath);
    }
    ToolRecorder(const ToolRecorder &) = delete;
    ToolRecorder &operator=(const ToolRecorder &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString logDir() const { return m_dir.filePath("log"); }

    // Runs not told to fail or hang go on to the real tools.
    void passThrough() { write("pass-through", m_savedPath); }
    // What a child program needs to meet the stand-ins: the PATH with them first.
    void addTo(QProcessEnvironment &env) const { env.insert("PATH", QString::fromLocal8Bit(m_path)); }

    // Every run of the tool fails, or only its runs with `argument`; with
    // `words` on standard error when given (sudo's, say), else a line of its own.
    void failOn(const QString &tool, const QString &argument = {}, const QByteArray &words = {})
    {
        write("fail-" + tool, argument.toUtf8());
        if (!words.isEmpty()) write("says-" + tool, words);
    }
    // The tool's runs no longer fail or hang.
    void mend(const QString &tool)
    {
        QFile::remove(m_dir.filePath("log/fail-" + tool));
        QFile::remove(m_dir.filePath("log/hang-" + tool));
    }
    // Every run of the tool hangs, or only its runs with `argument`, after
    // reading its input when it reads it.
    void hangOn(const QString &tool, const QString &argument = {}) { write("hang-" + tool, argument.toUtf8()); }
    // The tool reads its standard input to the end (sudo a password); the
    // others leave it unread.
    void readsInput(const QString &tool) { write("input-" + tool, {}); }
    // The PATH holds only the stand-ins then: the real tool is not found either.
    void remove(const QString &tool)
    {
        QFile::remove(m_dir.filePath("bin/" + tool));
        m_path = m_dir.filePath("bin").toLocal8Bit();
        if (m_ownPath) qputenv("PATH", m_path);
    }

    // Each run's tool name and arguments, in the order they ran.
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
        for (const QString &name : log.entryList({"run.*", "env.*", "stdin.*"}, QDir::Files)) log.remove(name);
    }
    QList<qint64> hung() const { return hungPids(logDir()); }
    // What run N (from 1) read on its standard input, and its environment.
    QString standardInput(int run) const { return read(QStringLiteral("stdin.%1").arg(run)); }
    QString environment(int run) const { return read(QStringLiteral("env.%1").arg(run)); }

private:
    QString read(const QString &name) const
    {
        QFile file(m_dir.filePath("log/" + name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void write(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath("log/" + name));
        if (file.open(QIODevice::WriteOnly)) file.write(content);
    }

    static constexpr char kScript[] = R"SH(tool=$(basename "$0")
n=$(ls "$log" | grep -c '^run\.')
n=$((n + 1))
# Told: the file of that name exists and names no argument, or one of this run's.
told() {
    [ -e "$log/$1-$tool" ] || return 1
    word=$(cat "$log/$1-$tool"); shift
    [ -z "$word" ] && return 0
    for a in "$@"; do [ "$a" = "$word" ] && return 0; done
    return 1
}
{ echo "$tool"; for a in "$@"; do printf '%s\n' "$a"; done; } > "$log/run.$n"
env > "$log/env.$n"
[ -e "$log/input-$tool" ] && cat > "$log/stdin.$n"
told hang "$@" && hang_here
if told fail "$@"; then
    if [ -e "$log/says-$tool" ]; then cat "$log/says-$tool" >&2; else echo "$tool: told to fail" >&2; fi
    exit 1
fi
[ -e "$log/pass-through" ] && PATH=$(cat "$log/pass-through") exec "$tool" "$@"
exit 0
)SH";

    QTemporaryDir m_dir;
    QByteArray m_savedPath;
    QByteArray m_path;
    bool m_ownPath = true;
};

} // namespace testsupport
