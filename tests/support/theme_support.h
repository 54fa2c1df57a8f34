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

} // namespace testsupport

// Builds a page with `build` (a callable returning a new top-level
// QWidget *, already sized) in the light theme, switches to dark and back
// to light, and after each switch compares it with a page built fresh in
// that theme: a widget that took its colours once, at construction, fails.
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
        }                                                                       \
    } while (false)
