#pragma once
// The interface texts that the rows, dialogs and input pages show: from the
// current language once one is loaded, English before that.

#include <QString>
#include <functional>

struct WidgetTexts {
    QString submit = QStringLiteral("Submit");
    QString reset = QStringLiteral("Reset");
    QString confirm = QStringLiteral("Confirm");
    QString cancel = QStringLiteral("Cancel");
    QString tip = QStringLiteral("Tips");
    QString key = QStringLiteral("Key");
    QString value = QStringLiteral("Value");
    QString add = QStringLiteral("Add");
    QString edit = QStringLiteral("Edit");
    QString selectAll = QStringLiteral("Select all");
    // What a list editor's entry controls do, said before the entry.
    QString select = QStringLiteral("Select");
    QString delete_ = QStringLiteral("Delete");
    QString noData = QStringLiteral("No data");
    // The names screen readers give the icon-only buttons: close, back and
    // clear, and the title bar's.
    QString close = QStringLiteral("Close");
    QString back = QStringLiteral("Back");
    QString clear = QStringLiteral("Clear");
    QString pin = QStringLiteral("Keep on top");
    QString minimize = QStringLiteral("Minimize");
    QString maximize = QStringLiteral("Maximize");
    QString restore = QStringLiteral("Restore");
    QString resetPageChangesTip = QStringLiteral("The current page has changes, confirm reset?");
    std::function<QString(const QString &)> emptyTip = [](const QString &name) {
        return name + QStringLiteral(" cannot be empty");
    };
    std::function<QString(const QString &)> existsTip = [](const QString &name) {
        return QStringLiteral("Current ") + name + QStringLiteral(" already exists");
    };

    // Read at each use, so a change of language shows in the next dialog.
    static WidgetTexts current();
};

class QWidget;

// Names w with one of the texts, in the language in force now and after
// every change; the tooltip too when asked.
void nameWithWidgetText(QWidget *w, QString WidgetTexts::*text, bool tooltip = false);
