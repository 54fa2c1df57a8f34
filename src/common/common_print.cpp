#include "common/common_print.h"

#include <QRegularExpression>
#include <cstdio>

QString CommonPrint::mask(const QString &text)
{
    // Any letter case: an upper-case "HTTPS://…?token=" must not slip through.
    static const QRegularExpression url(QStringLiteral(R"re(https?://[^\s<>")]+)re"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral(R"re((bearer\s+)[^\s"',]+)re"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression secretField(
        QStringLiteral(R"re(("?(?:auth_data|auth_token|token|password|passwd|secret)"?\s*[:=]\s*"?)[^"\s&,}]+)re"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(url, QStringLiteral("****"));
    out.replace(bearer, QStringLiteral("\\1****"));
    out.replace(secretField, QStringLiteral("\\1****"));
    return out;
}

QString CommonPrint::format(const QString &text)
{
    return QStringLiteral("[APP] ") + mask(text);
}

void CommonPrint::log(const QString &text, LogLevel level)
{
    const QString line = format(text);
    if (m_printer) {
        m_printer(line);
    } else {
        std::fputs(line.toLocal8Bit().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    if (m_sink) m_sink(level, line, QDateTime::currentDateTime());
}

CommonPrint &commonPrint()
{
    static CommonPrint instance;
    return instance;
}
