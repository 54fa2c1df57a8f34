#pragma once
// sudo's stand-in as the tool recorder (support/tool_recorder.h) makes it,
// under the name tests have used: it reads the password on its standard
// input, and a command told to fail fails with sudo's words after a wrong
// password. New tests use ToolRecorder({"sudo"}) directly.

#include "support/tool_recorder.h"

namespace testsupport {

class FakeSudo {
public:
    FakeSudo() : m_tools({"sudo"}) { m_tools.readsInput("sudo"); }

    bool isValid() const { return m_tools.isValid(); }
    // "chown" or "chmod": that command fails, or hangs after reading its
    // input, from now on.
    void failOn(const QString &command) { m_tools.failOn("sudo", command, kSudoRefusal); }
    void hangOn(const QString &command) { m_tools.hangOn("sudo", command); }
    QList<qint64> hung() const { return m_tools.hung(); }
    // The PATH without the stand-in: sudo cannot be found at all.
    void remove() { m_tools.remove("sudo"); }
    int runs() const { return int(m_tools.runs().size()); }
    // Run N's arguments (from 1), its input and its environment.
    QStringList argv(int run) const { return m_tools.runs().value(run - 1).mid(1); }
    QString standardInput(int run) const { return m_tools.standardInput(run); }
    QString environment(int run) const { return m_tools.environment(run); }

private:
    ToolRecorder m_tools;
};

} // namespace testsupport
