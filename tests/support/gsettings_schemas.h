#pragma once
// The real gsettings as a minimal install or a desktop other than GNOME has
// it: while this lives, gsettings in this process's children finds one
// schema of another program and not the desktop's proxy settings, or no
// schema at all. Pair it with a ToolRecorder's passThrough().

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/test_support.h"

namespace testsupport {

// What the real gsettings says (a key's value, as "'none'"), or does; on
// the private dconf store of scripts/with-dbus.sh.
inline QString gsettings(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("gsettings"), arguments);
    if (!tool.waitForFinished(testsupport::kWaitLimitMs)) return QStringLiteral("<no answer>");
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The desktop proxy's mode as the desktop reads it: 'manual' or 'none'.
inline QString desktopProxyMode()
{
    return gsettings({"get", "org.gnome.system.proxy", "mode"});
}

class SchemaLessGsettings {
public:
    enum class Kind { otherSchemaOnly, noSchemas };

    explicit SchemaLessGsettings(Kind kind)
        : m_savedDataDirs(qgetenv("XDG_DATA_DIRS")), m_hadDataDirs(qEnvironmentVariableIsSet("XDG_DATA_DIRS")),
          m_savedSchemaDir(qgetenv("GSETTINGS_SCHEMA_DIR")), m_hadSchemaDir(qEnvironmentVariableIsSet("GSETTINGS_SCHEMA_DIR"))
    {
        const QString compiler = QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
        if (compiler.isEmpty()) {
            m_why = QStringLiteral("glib-compile-schemas (libglib2.0-bin) is not installed");
            return;
        }
        const QString schemas = m_dir.filePath(QStringLiteral("share/glib-2.0/schemas"));
        QDir().mkpath(schemas);
        if (kind == Kind::otherSchemaOnly) {
            QFile file(schemas + QStringLiteral("/org.example.other.gschema.xml"));
            if (!file.open(QIODevice::WriteOnly)) {
                m_why = QStringLiteral("cannot write the schema");
                return;
            }
            file.write(R"(<schemalist>
  <schema id="org.example.other" path="/org/example/other/">
    <key name="flag" type="b"><default>false</default></key>
  </schema>
</schemalist>
)");
            file.close();
            QProcess compile;
            compile.start(compiler, {schemas});
            if (!compile.waitForFinished(kWaitLimitMs) || compile.exitCode() != 0) {
                m_why = QStringLiteral("glib-compile-schemas failed: ") + QString::fromLocal8Bit(compile.readAllStandardError());
                return;
            }
        }
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("share")).toLocal8Bit());
        qunsetenv("GSETTINGS_SCHEMA_DIR");
    }
    ~SchemaLessGsettings()
    {
        if (m_hadDataDirs)
            qputenv("XDG_DATA_DIRS", m_savedDataDirs);
        else
            qunsetenv("XDG_DATA_DIRS");
        if (m_hadSchemaDir) qputenv("GSETTINGS_SCHEMA_DIR", m_savedSchemaDir);
    }
    SchemaLessGsettings(const SchemaLessGsettings &) = delete;
    SchemaLessGsettings &operator=(const SchemaLessGsettings &) = delete;

    // Empty when in place, else why not (a reason to skip).
    QString why() const { return m_why; }

private:
    QTemporaryDir m_dir;
    QByteArray m_savedDataDirs;
    bool m_hadDataDirs;
    QByteArray m_savedSchemaDir;
    bool m_hadSchemaDir;
    QString m_why;
};

} // namespace testsupport
