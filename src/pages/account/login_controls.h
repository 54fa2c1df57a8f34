#pragma once
// The row in the sign-in page's upper left corner: the language menu, the
// theme menu (mode, pure black, accent colour, colour scheme) and the
// customer-service button, shown once the configuration is ready and names
// a chat. Language and theme go straight into the settings.

#include <QAbstractButton>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

#include "common/account/account_rules.h"
#include "widgets/icons.h"

// A white glyph (and text) on a translucent rounded box, for the corners
// of the sign-in page over its coloured background.
class CornerButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CornerButton(IconGlyph glyph, QWidget *parent = nullptr);
    void setDot(const std::optional<QColor> &dot);
    // The box behind the glyph; white at 20 % unless set.
    void setBox(const std::optional<QColor> &box);
    // Off while something else (a spinner) stands in the glyph's place.
    void setGlyphShown(bool shown);
    // The glyph's and text's colour on a box of its own; white unless set.
    void setInk(const QColor &ink);
    QColor ink() const { return m_ink.value_or(QColor(Qt::white)); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    IconGlyph m_glyph;
    std::optional<QColor> m_dot;
    std::optional<QColor> m_box;
    bool m_glyphShown = true;
    std::optional<QColor> m_ink;
};

// Opens the chat page the target names (by route, in a side sheet titled
// "Online customer service"); records: "user" and "subscribe" when the
// caller has them.
void openChatPage(QWidget *context, const account::ChatTarget &target, const QVariantMap &records = {});

class LoginControls : public QWidget {
    Q_OBJECT
public:
    explicit LoginControls(QWidget *parent = nullptr);
    // The customer-service button shows while the configuration is ready
    // and its "crisp" is not empty.
    void setConfigReady(bool ready);

    CornerButton *languageButton() const { return m_language; }
    CornerButton *themeButton() const { return m_theme; }
    CornerButton *serviceButton() const { return m_service; }

    void showLanguageMenu();
    void showThemeMenu();
    void showColorPicker();
    void showSchemeVariantPicker();
    void handleCustomerServiceTap();

    // Opens a chat page in place of openChatPage (tests).
    using ChatOpener = std::function<void(QWidget *context, const account::ChatTarget &target)>;
    static void setChatOpener(ChatOpener opener);

private:
    void refresh();
    CornerButton *m_language;
    CornerButton *m_theme;
    CornerButton *m_service;
    bool m_configReady = false;
};
