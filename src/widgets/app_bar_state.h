#pragma once
// What a page frame's top bar shows: its search hooks and whether it is
// searching. Value types compared member by member; a callback compares
// by identity.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct AppBarSearchState {
    using OnSearch = std::shared_ptr<const std::function<void(const QString &)>>;
    OnSearch onSearch;
    bool autoAddSearch = true;
    // Absent: not searching; present (at first "") : searching.
    std::optional<QString> query;

    static OnSearch callback(std::function<void(const QString &)> fn)
    {
        return std::make_shared<const std::function<void(const QString &)>>(std::move(fn));
    }
    void search(const QString &text) const
    {
        if (onSearch && *onSearch) (*onSearch)(text);
    }
    AppBarSearchState withQuery(std::optional<QString> q) const
    {
        AppBarSearchState s = *this;
        s.query = std::move(q);
        return s;
    }
    bool operator==(const AppBarSearchState &) const = default;
};

struct AppBarState {
    std::optional<AppBarSearchState> searchState;
    bool operator==(const AppBarState &) const = default;
};
