#pragma once
// Small readers shared by the tests' fixtures.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "common/json.h"


namespace testsupport {

// A file below tests/core/fixtures/.
QByteArray coreFixture(const QString &name);

// A JSON object written in the test; a typo in it stops the test at once.
QJsonObject jsonObject(const char *text);

// The message a strict record reader gives for o, or empty when it reads.
template <class R>
QString readError(const QJsonObject &o)
{
    try {
        R::fromJson(o);
        return {};
    } catch (const json::JsonError &e) {
        return e.message();
    }
}

} // namespace testsupport
