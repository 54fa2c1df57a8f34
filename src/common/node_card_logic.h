#pragma once
// What the node card shows: the main group, whether it has nodes, whether
// anything can be offered, the label, and the colour of a delay.

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/app_state.h"

namespace nodecard {

// The first name that is, or in upper case contains, "GLOBAL"; else the
// first name; none without groups.
std::optional<QString> mainGroup(const QStringList &groupNames);
// The main group exists among all groups and has a proxy.
bool hasNodes(const std::optional<QString> &main, const GroupList &allGroups);

enum class LabelKind { statusMessage, chosenNode, clickToUpdate };
LabelKind labelKind(bool hasNodes, bool available);

// Green below 100, orange below 200, red from 200; none for 0 or less.
std::optional<QColor> delayColor(int delay);

// In a window narrower than this the card and its sheet are compact: their
// icons, type and insets a little smaller.
inline constexpr int kCompactBelowWidth = 400;

} // namespace nodecard
