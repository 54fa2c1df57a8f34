#pragma once
// Where a proxy or group name leads once every group's choice is followed.

#include <QString>
#include <optional>

#include "common/json.h"

struct SelectedProxyState {
#define SELECTED_PROXY_STATE_FIELDS(F)                                          \
    F(QString, proxyName, "proxyName", {})                                      \
    F(bool, group, "group", false)                                              \
    F(std::optional<QString>, testUrl, "testUrl", std::nullopt)
    DOVRIN_VALUE(SelectedProxyState, SELECTED_PROXY_STATE_FIELDS)
#undef SELECTED_PROXY_STATE_FIELDS
};
