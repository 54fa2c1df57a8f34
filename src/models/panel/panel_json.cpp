#include "models/panel/panel_json.h"

#include <QVariant>

namespace paneljson {

int lenientInt(const QJsonValue &v)
{
    if (v.isBool()) return v.toBool() ? 1 : 0;
    if (v.isDouble()) {
        // Qt keeps integer literals as integers; a fractional value is a real.
        const QVariant n = v.toVariant();
        return n.metaType().id() == QMetaType::LongLong ? int(n.toLongLong()) : 0;
    }
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().toInt(&ok);
        return ok ? n : 0;
    }
    return 0;
}

} // namespace paneljson
