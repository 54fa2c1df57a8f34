/*
 * Supplies test data from fixture files and inline literals; a bad one aborts the process through
 * qFatal, so callers have no error to check.
 */
#include "support/fixtures.h"

#include <QFile>
#include <QJsonDocument>

#include "support/test_support.h"

namespace testsupport {

QByteArray coreFixture(const QString &name)
{
    QFile f(sourceDir() + QStringLiteral("/tests/core/fixtures/") + name);
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

QJsonObject jsonObject(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    // "[1]" parses without error, but object() would then return an empty object, hence the second
    // check.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) qFatal("bad fixture: %s", text);
    return doc.object();
}

} // namespace testsupport
