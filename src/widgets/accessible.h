#pragma once
// How painted controls speak to assistive technology. A widget that draws
// its own control implements AccessibleControl; one interface factory,
// installed when the library loads, turns it into a QAccessibleWidget with
// that role, name, state and action, the way Qt's own widgets get theirs.
// Pages then get it for free.

#include <QAccessible>
#include <QColor>
#include <QString>

class QAbstractButton;
class QLineEdit;
class QPainter;
class QRectF;
class QWidget;

class AccessibleControl {
public:
    virtual ~AccessibleControl() = default;
    virtual QAccessible::Role accessibleRole() const = 0;
    // The name when the widget has no accessible name of its own.
    virtual QString accessibleText() const { return {}; }
    // What a control that is set rather than pressed (a colour chooser)
    // holds now.
    virtual QString accessibleValue() const { return {}; }
    // Checked, selected and the like, on top of what the widget's own
    // state (focus, visibility, enabled) gives.
    virtual void addAccessibleState(QAccessible::State &) const {}
    // What a press, Enter or Space does; false when nothing happened.
    virtual bool activate() = 0;
};

namespace accessible {

// A checkable button that is one option of a choice: announced as a radio
// button (or a page tab) whose action chooses it, rather than as a check
// box whose "Toggle" flips it without choosing. The button's class needs
// Q_OBJECT: Qt's own factory answers for the class names it knows, before
// ours, and a class without it goes by the name of QAbstractButton. Call it
// first in the constructor: an interface made before it (by a state change
// event) would be kept.
void setChoice(QAbstractButton *button, QAccessible::Role role = QAccessible::RadioButton);
// A checkable button that opens and closes a part of the page: a button
// whose state is expanded or collapsed, and whose action presses it.
void setExpander(QAbstractButton *button);

// The widget that shows the title of a dialog, a sheet or a page. The
// dialog or sheet that holds it is named by it.
void markTitle(QWidget *title);
// What the first marked title below root that root shows says; empty when
// there is none. The outermost wins: a page's title over a card's.
QString titleWithin(const QWidget *root);

// Tells assistive technology that w's checked or selected state changed.
void notifyStateChanged(QWidget *w, bool checked = true);

// A status message (a notice, a snack bar, the error above a form or under
// one of its fields) is a notification named by its whole text: screen
// readers speak one when it is shown, and Qt tells them when a widget is
// shown. A message whose text changes while it stays on screen is told
// again with announce.
void announce(QWidget *message);

// An outcome shown in answer to the user's action that is not a message of
// its own (an applied coupon, an order's state after "I have paid", a
// page's load failure): a notification as they are, named by what it says
// (its accessible name, else a label's text), heard when it is shown; one
// whose text changes on screen is told again with announce. Call it before
// the widget is shown: an interface made before it would be kept.
void setOutcome(QWidget *w);
bool isOutcome(const QWidget *w);

// Shows the line edit's clear button, named "Clear" in the user's
// language (Qt's own has no name).
void setClearButton(QLineEdit *edit);

// Enter, Space and Return: the keys that activate a focused control.
// Buttons (QAbstractButton) need nothing of their own: the library hands
// them Return and Enter as Space, once, for the whole application.
bool isActivationKey(int key);

// The focus ring of painted controls: 2 px just inside r, in the theme's
// primary colour or in `color` (on a control filled with the primary).
void paintFocusRing(QPainter &p, const QWidget *w, const QRectF &r, double radius, const QColor &color = {});

// A short name for a colour ("dark blue"), for swatches, in the user's
// language.
QString colorName(const QColor &color);

} // namespace accessible
