#pragma once
// Every file and folder the application reads or writes.

#include <QString>

class AppPath {
public:
    // The per-user application-support folder (created on first use).
    QString homeDirPath() const;
    QString configFilePath() const;          // config.yaml
    QString profilesPath() const;            // profiles/
    QString getProfilePath(const QString &id) const;  // profiles/<id>.yaml
    QString getProvidersRootPath() const;    // profiles/providers/
    QString getProvidersDirPath(const QString &id) const;
    QString validateFilePath() const;        // temp/validate<id>.yaml, new name each call
    QString lockFilePath() const;            // Dovrin.lock
    QString showRequestPath() const;         // the running copy's socket for a second start
    QString sharedPreferencesPath() const;   // the preference store's file
    // There while the desktop's proxy holds this application's setting.
    QString systemProxyRecordPath() const;   // system_proxy_set
    QString downloadDirPath() const;
    QString executableDirPath() const;
    QString executableExtension() const { return QString(); }
    QString corePath() const;                // DovrinCore beside the executable

    // Tests and tools point the support folder elsewhere.
    void setHomeDirOverride(const QString &path) { m_homeOverride = path; }

private:
    QString m_homeOverride;
};

AppPath &appPath();
