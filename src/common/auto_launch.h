#pragma once
// Starts the application when the user logs in, through a desktop entry
// "DovrinVPN.desktop" in the XDG autostart directory.

#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

#include "common/app_identity.h"

namespace platform {

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when it is unset or
// not absolute.
QString xdgAutostartDir(const QProcessEnvironment &env);

// One Exec argument quoted for a desktop entry, so blanks and the reserved
// characters reach the program unchanged.
QString desktopEntryExecArgument(const QString &argument);

class AutoLaunch {
public:
    static inline const QString appName = QString::fromLatin1(appidentity::kName);

    // `executablePath`: the program to start at login; the running
    // executable (links resolved) when empty.
    explicit AutoLaunch(QString executablePath = {},
                        std::function<QProcessEnvironment()> environment = {});

    QString entryPath() const;
    QString executablePath() const { return m_executablePath; }

    QCoro::Task<bool> isEnable();
    QCoro::Task<bool> enable();
    QCoro::Task<bool> disable();
    // Brings the entry in line with `wanted`; does nothing when it already is.
    QCoro::Task<> updateStatus(bool wanted);

private:
    QString m_executablePath;
    std::function<QProcessEnvironment()> m_environment;
};

AutoLaunch &autoLaunch();

} // namespace platform
