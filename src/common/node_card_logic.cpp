/*
 * Small stateless choices for a node card: mainGroup picks a group name, hasNodes looks that name
 * up, and its answer feeds labelKind.
 */
#include "common/node_card_logic.h"

namespace nodecard {

std::optional<QString> mainGroup(const QStringList &groupNames)
{
    // List order decides: "My-Global" placed before "GLOBAL" is the one returned.
    for (const QString &name : groupNames)
        if (name == QLatin1String("GLOBAL") || name.toUpper().contains(QLatin1String("GLOBAL"))) return name;
    if (groupNames.isEmpty()) return std::nullopt;
    return groupNames.first();
}

bool hasNodes(const std::optional<QString> &main, const GroupList &allGroups)
{
    if (!main) return false;
    for (const Group &g : allGroups)
        if (g.name == *main) return !g.all.isEmpty();
    return false;
}

LabelKind labelKind(bool hasNodes, bool available)
{
    if (!available) return LabelKind::statusMessage;
    return hasNodes ? LabelKind::chosenNode : LabelKind::clickToUpdate;
}

std::optional<QColor> delayColor(int delay)
{
    // Zero and negative delays have no colour; the bounds are exclusive, so 99 gets the first
    // colour, 100 the second and 200 the third.
    if (delay <= 0) return std::nullopt;
    if (delay < 100) return QColor(0xFF4CAF50);
    if (delay < 200) return QColor(0xFFFF9800);
    return QColor(0xFFF44336);
}

} // namespace nodecard
