#pragma once
// Puts a fresh settings document and runtime state in place, as start-up
// does, after discarding every container left from an earlier case.

#include "providers/derived.h"
#include "providers/store.h"
#include "state.h"

inline void resetState(Config config = {}, AppState app = {})
{
    store::Store::instance().flush();
    globalState().setConfig(std::move(config));
    globalState().setAppState(std::move(app));
}

// Counts the notifications of one handle while the counter lives.
class NoticeCounter : public QObject {
public:
    template <class H>
    explicit NoticeCounter(const H &handle)
    {
        handle.listen(this, [this](const auto &) { ++count; });
    }
    int count = 0;
};
