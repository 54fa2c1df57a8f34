#pragma once
// Checks that a page follows a live switch of the theme.

#include <QWidget>
#include <QtTest>
#include <memory>

namespace testsupport {

// Puts the default application theme in light or dark, as a live switch
// does, and lets the switch reach every widget.
void setLiveTheme(bool dark);

// How a page that lived through a theme switch differs from one built
// fresh in the theme now in force: the widgets whose palette, style sheet
// or drawn pixels differ (the deepest ones), described by class, name and
// text. Both must have been built by the same code and shown at one size.
QStringList themeDifferences(QWidget *live, QWidget *fresh);

// The shown texts below root that do not read on what is drawn behind
// them: a label whose text colour reaches less than 4.5:1 (3:1 for large
// text: 24 px, or 18.66 px bold) against the colour that covers most of its
// box in root's drawing. Disabled labels are left out, as are labels in a
// widget whose object name is in `allowed` (colours a page is told to use
// as they are). Each is described with its ratio.
QStringList unreadableTexts(QWidget *root, const QStringList &allowed = {});

// The shown one-line texts below root cut by their own box: a label that
// does not wrap and is narrower than its text (one that ends in "…" on
// purpose, `ThemedLabel::setElided`, is left out), a button narrower
// than its label needs (its size hint; tabs, which elide, are left out),
// and the hint of an empty text box that its box cuts (a form field's,
// which wraps, by its height).
// Each is described with the width its text needs and the width it has.
QStringList cutTexts(QWidget *root);

// The controls below root whose focus does not show: for each shown,
// enabled Tab stop (wholly in view), its drawing with the focus against
// its drawing without, around its box (a ring may be drawn just outside
// it): the pixels that changed by 3:1 or more must cover at least the
// box's outline. The window must be active. Each is described with what
// it reached.
// Classes in `ringedInside` draw their ring round a part of themselves
// (the navigation's focused entry), so the outline rule does not fit them;
// they are only checked to change at all.
QStringList unseenFocus(QWidget *root, const QStringList &ringedInside = {});

} // namespace testsupport

// Fails the test with the texts below root that do not read on their
// background.
#define DOVRIN_VERIFY_READABLE(root, ...)                                       \
    do {                                                                        \
        const QStringList unreadable_ = testsupport::unreadableTexts(root, ##__VA_ARGS__); \
        QVERIFY2(unreadable_.isEmpty(),                                         \
                 qPrintable(QStringLiteral("texts that do not read: ") + unreadable_.join(QStringLiteral(" | ")))); \
    } while (false)

// Fails the test with the texts below root that their box cuts.
#define DOVRIN_VERIFY_UNCUT(root)                                               \
    do {                                                                        \
        const QStringList cut_ = testsupport::cutTexts(root);                   \
        QVERIFY2(cut_.isEmpty(), qPrintable(QStringLiteral("cut texts: ") + cut_.join(QStringLiteral(" | ")))); \
    } while (false)

// Builds a page with `build` (a callable returning a new top-level
// QWidget *, already sized) in the light theme, switches to dark and back
// to light, and after each switch compares it with a page built fresh in
// that theme: a widget that took its colours once, at construction, fails,
// and so does a text that does not read in either theme.
#define DOVRIN_VERIFY_FOLLOWS_THEME(...)                                      \
    do {                                                                        \
        testsupport::setLiveTheme(false);                                       \
        std::unique_ptr<QWidget> live_((__VA_ARGS__)());                               \
        /* Neither window takes the focus: a focused field draws otherwise. */ \
        live_->setAttribute(Qt::WA_ShowWithoutActivating);                      \
        live_->show();                                                          \
        QCoreApplication::processEvents();                                      \
        for (bool dark_ : {true, false}) {                                      \
            testsupport::setLiveTheme(dark_);                                   \
            std::unique_ptr<QWidget> fresh_((__VA_ARGS__)());                          \
            fresh_->resize(live_->size());                                      \
            fresh_->setAttribute(Qt::WA_ShowWithoutActivating);                 \
            fresh_->show();                                                     \
            QCoreApplication::processEvents();                                  \
            const QStringList differ_ = testsupport::themeDifferences(live_.get(), fresh_.get()); \
            QVERIFY2(differ_.isEmpty(),                                         \
                     qPrintable(QString::fromLatin1(dark_ ? "after light to dark: " : "after dark to light: ") \
                                + differ_.join(QStringLiteral(" | "))));        \
            const QStringList unreadable_ = testsupport::unreadableTexts(live_.get()); \
            QVERIFY2(unreadable_.isEmpty(),                                     \
                     qPrintable(QString::fromLatin1(dark_ ? "unreadable in dark: " : "unreadable in light: ") \
                                + unreadable_.join(QStringLiteral(" | "))));    \
        }                                                                       \
    } while (false)

// Fails the test with the controls below root whose focus does not show.
#define DOVRIN_VERIFY_FOCUS_VISIBLE(root)                                       \
    do {                                                                        \
        const QStringList unseen_ = testsupport::unseenFocus(root);             \
        QVERIFY2(unseen_.isEmpty(),                                             \
                 qPrintable(QStringLiteral("focus not shown: ") + unseen_.join(QStringLiteral(" | ")))); \
    } while (false)
