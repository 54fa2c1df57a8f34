#pragma once
// A stand-in for sudo, first on PATH while it lives: each run leaves its
// arguments (one per line), its standard input and its environment in a log
// folder. A run fails as sudo does after a wrong password (its prompt and
// its words on standard error, exit 1) when its command was told to fail,
// and hangs, as sudo waiting on a slow authentication does, when it was
// told to hang.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/tool_recorder.h"

namespace testsupport {

class FakeSudo {
public:
    FakeSudo()
    {
        QDir root(m_dir.path());
        root.mkpath("bin");
        root.mkpath("log");
        QFile sudo(root.filePath("bin/sudo"));
        if (sudo.open(QIODevice::WriteOnly)) sudo.write(QByteArray("#!/bin/sh\n") + kHangLines + kScript);
        sudo.close();
        sudo.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", root.filePath("bin").toLocal8Bit() + ':' + m_savedPath);
        qputenv("FAKE_SUDO_LOG", root.filePath("log").toLocal8Bit());
    }
    ~FakeSudo()
    {
        releaseHung(m_dir.filePath("log"));
        qputenv("PATH", m_savedPath);
    }
    FakeSudo(const FakeSudo &) = delete;
    FakeSudo &operator=(const FakeSudo &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // "chown" or "chmod": that command fails from now on.
    void failOn(const QString &command)
    {
        QFile file(m_dir.filePath("log/fail-" + command));
        file.open(QIODevice::WriteOnly);
    }
    // "chown" or "chmod": that command hangs from now on, after reading its
    // standard input.
    void hangOn(const QString &command)
    {
        QFile file(m_dir.filePath("log/hang-" + command));
        file.open(QIODevice::WriteOnly);
    }
    QList<qint64> hung() const { return hungPids(m_dir.filePath("log")); }
    // The PATH without the stand-in: sudo cannot be found at all.
    void remove()
    {
        QFile::remove(m_dir.filePath("bin/sudo"));
        qputenv("PATH", m_dir.filePath("bin").toLocal8Bit());
    }
    int runs() const { return QDir(m_dir.filePath("log")).entryList({"argv.*"}, QDir::Files).size(); }
    QStringList argv(int run) const
    {
        QString text = read(QStringLiteral("argv.%1").arg(run));
        text.chop(1);
        return text.split('\n');
    }
    QString standardInput(int run) const { return read(QStringLiteral("stdin.%1").arg(run)); }
    QString environment(int run) const { return read(QStringLiteral("env.%1").arg(run)); }

private:
    QString read(const QString &name) const
    {
        QFile file(m_dir.filePath("log/" + name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static constexpr char kScript[] = R"SH(log="$FAKE_SUDO_LOG"
n=$(ls "$log" | grep -c '^argv\.')
n=$((n + 1))
for a in "$@"; do printf '%s\n' "$a"; done > "$log/argv.$n"
cat > "$log/stdin.$n"
env > "$log/env.$n"
[ -e "$log/hang-$2" ] && hang_here
if [ -e "$log/fail-$2" ]; then
    printf '[sudo] password for tester: ' >&2
    echo 'sudo: 1 incorrect password attempt' >&2
    exit 1
fi
exit 0
)SH";

    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};

} // namespace testsupport
