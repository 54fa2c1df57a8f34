/*
 * Edits the lists of profiles and scripts, whose entries are matched by id: a known id is replaced
 * in its place, a new one goes to the end. Each edit changes a fresh copy and passes it to set().
 * A profile also gets a label that no other profile holds.
 */
#include "providers/config.h"

#include "common/utils.h"

namespace {
// Every list operation builds a list of its own, so the change test sees a
// new list even when the content came out the same.
template <class T>
QList<T> freshCopy(const QList<T> &list)
{
    QList<T> out;
    // Leaves room for the one entry a setter may append.
    out.reserve(list.size() + 1);
    out.append(list.begin(), list.end());
    return out;
}
} // namespace

void ProfilesSetting::setProfile(const Profile &profile)
{
    Profiles next = freshCopy(state());
    Profile stored = profile;
    stored.label = uniqueLabel(profile.label, profile.id);
    stored.isUpdating = false;
    const auto it = std::find_if(next.begin(), next.end(), [&](const Profile &p) { return p.id == profile.id; });
    if (it == next.end())
        next.append(stored);
    else
        *it = stored;
    set(next);
}

// The profile's own id is skipped, so saving it again keeps its label. Without a label the id is
// tested instead; if that is free, the label stays empty.
std::optional<QString> ProfilesSetting::uniqueLabel(const std::optional<QString> &label, const QString &id) const
{
    std::optional<QString> current = label;
    for (;;) {
        const QString test = current.value_or(id);
        const bool taken = std::any_of(state().begin(), state().end(), [&](const Profile &p) {
            return p.id != id && p.label == test;
        });
        if (!taken) return current;
        // The rewritten label may be taken too, so it goes round again.
        current = utils::getOverwriteLabel(test);
    }
}

void ProfilesSetting::deleteProfileById(const QString &id)
{
    Profiles next = freshCopy(state());
    next.removeIf([&](const Profile &p) { return p.id == id; });
    set(next);
}

void ScriptsSetting::setScript(const Script &script)
{
    Scripts next = freshCopy(state());
    const auto it = std::find_if(next.begin(), next.end(), [&](const Script &s) { return s.id == script.id; });
    if (it == next.end())
        next.append(script);
    else
        *it = script;
    set(next);
}

void ScriptsSetting::del(const QString &id)
{
    Scripts next = freshCopy(state());
    const auto it = std::find_if(next.begin(), next.end(), [&](const Script &s) { return s.id == id; });
    // Erasing at end() is undefined, so an unknown id must skip it.
    if (it != next.end()) next.erase(it);
    set(next);
}

bool ScriptsSetting::isExits(const QString &label) const
{
    // No id is excluded, so a script's own label counts as present.
    return std::any_of(state().begin(), state().end(), [&](const Script &s) { return s.label == label; });
}
