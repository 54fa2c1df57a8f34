/*
 * Reads the program's own options in one left-to-right pass and supplies the usage text. Each
 * source value is checked as it is met; the first bad one sets the error and ends the pass, so the
 * result then holds only what came before it. Arguments that match no option are skipped without
 * an error.
 */
#include "common/command_line.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kConfigSource = QStringLiteral("--config-source");

// An http(s) address with a host, or a DNS name of at least two labels: the
// two kinds of source the remote-configuration client reads.
bool isConfigSource(const QString &value)
{
    if (value.startsWith(QLatin1String("http://")) || value.startsWith(QLatin1String("https://"))) {
        const QUrl url(value, QUrl::StrictMode);
        return url.isValid() && !url.host().isEmpty();
    }
    static const QRegularExpression dnsName(
        QStringLiteral("^(?=.{1,253}$)([A-Za-z0-9_]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)+[A-Za-z]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    return dnsName.match(value).hasMatch();
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            line.help = true;
        } else if (arg == QLatin1String("--version")) {
            line.version = true;
        } else if (arg == kConfigSource || arg.startsWith(kConfigSource + QLatin1Char('='))) {
            QString value;
            if (arg == kConfigSource) {
                if (i + 1 >= arguments.size()) {
                    line.error = kConfigSource + QStringLiteral(" needs an address");
                    return line;
                }
                // Stepping past the value keeps it from being read as an option: in
                // "--config-source --help" the second word is taken as a source and fails the
                // check.
                value = arguments[++i];
            } else {
                value = arg.mid(kConfigSource.size() + 1);
            }
            if (!isConfigSource(value)) {
                line.error = kConfigSource + QStringLiteral(": not an http(s) address or a DNS name: ") + value;
                return line;
            }
            line.configSources.append(value);
        }
    }
    return line;
}

QString commandLineUsage()
{
    return QStringLiteral(
        "Usage: dovrinvpn [options]\n"
        "\n"
        "  --config-source SOURCE  Read the remote configuration (the panel's addresses)\n"
        "                          from SOURCE instead of the service's own: an http(s)\n"
        "                          address of the file, or a DNS name whose TXT records\n"
        "                          carry it. May be given more than once; the sources\n"
        "                          are tried side by side.\n"
        "  --version               Print the version and exit.\n"
        "  --help                  Print this help and exit.\n");
}
