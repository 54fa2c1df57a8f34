#pragma once
// The application's own command-line options. Qt's options (-platform,
// -style, ...) are left to QApplication, so unknown arguments are not ours
// to refuse.

#include <QString>
#include <QStringList>

struct CommandLine {
    bool help = false;
    bool version = false;
    // Replace the built-in remote-configuration sources: each an http(s)
    // address of the file or a DNS name whose TXT records carry it.
    QStringList configSources;
    // Set when an option of ours is malformed; the process should not start.
    QString error;
};

// `arguments` without the program name.
CommandLine parseCommandLine(const QStringList &arguments);
QString commandLineUsage();
