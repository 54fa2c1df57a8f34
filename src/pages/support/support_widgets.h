#pragma once
// Small pieces the support pages share: boxes that take their colours from
// the theme in force (and follow it when it changes) and the page frame.
// Their labels are ThemedLabels.

#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>

#include "enum/enums.h"
#include "models/common_message.h"
#include "widgets/accessible.h"
#include "widgets/icons.h"
#include "widgets/theme.h"
#include "widgets/layout_items.h"
#include "widgets/themed_label.h"

class QScrollArea;
class QTextBrowser;
class QVBoxLayout;
class AdaptiveSheetScaffold;

namespace supportui {

using ColorOf = ThemeColor;

// A box painted in a colour of the theme with rounded corners; lay its
// contents out with contentLayout().
class TintedBox : public QWidget {
    Q_OBJECT
public:
    enum class Corners { all, top, bottom, none };
    TintedBox(ColorOf fill, double radius, Corners corners = Corners::all, QWidget *parent = nullptr);
    QVBoxLayout *contentLayout() const { return m_layout; }
    void setFill(ColorOf fill);
    // A thin border in this colour; none by default.
    void setBorder(ColorOf border);
    // A soft shadow under the box for this elevation, drawn in room the box
    // keeps around itself (its content stays inside the box).
    void setElevation(int elevation);
    // The box as drawn, inside the shadow's room.
    QRect boxRect() const;

protected:
    void paintEvent(QPaintEvent *) override;
    // The fill as drawn over the page's surface.
    QColor drawnFill(const ThemeData &theme) const;

private:
    ColorOf m_fill;
    ColorOf m_border;
    double m_radius;
    Corners m_corners;
    QVBoxLayout *m_layout;
    int m_elevation = 0;
};

// A box that acts as one button: a click, Enter, Space or a screen
// reader's press activates it; it takes keyboard focus and shows it with a
// ring.
class ClickableBox : public TintedBox, public AccessibleControl {
    Q_OBJECT
public:
    ClickableBox(ColorOf fill, double radius, QWidget *parent = nullptr);
    // A box that opens and closes a part below it says which it is now.
    void setExpanded(std::optional<bool> expanded) { m_expanded = expanded; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void addAccessibleState(QAccessible::State &s) const override;
    bool activate() override;

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    bool m_pressed = false;
    std::optional<bool> m_expanded;
};

// A picture from an outside address through the token-free image cache,
// scaled to cover its box and clipped to rounded corners. While it loads
// the box stays empty or shows a small spinner; when it fails, a glyph.
class NetworkPicture : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };
    NetworkPicture(const QString &address, double radius, int failGlyphSize, bool spinner, QWidget *parent = nullptr);
    State state() const { return m_state; }
    QString address() const { return m_address; }
    // The colour the failure glyph is drawn in (onSurfaceVariant by default).
    void setFailColor(ColorOf color) { m_failColor = std::move(color); }
    // The failure box's fill (surfaceContainer by default; none: nothing).
    void setFailFill(ColorOf fill) { m_failFill = std::move(fill); }

Q_SIGNALS:
    void settled();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_address;
    double m_radius;
    int m_failGlyph;
    State m_state = State::loading;
    QImage m_image;
    QWidget *m_spinner = nullptr;
    ColorOf m_failColor;
    ColorOf m_failFill;
};

// The frame of a support page in the presentation it was opened in; the
// title is read again after every language change.
AdaptiveSheetScaffold *pageFrame(SheetType type, QWidget *body, std::function<QString()> title, QList<QWidget *> actions);

// A notice at the top of the window (the status manager's card).
void notify(const QWidget *context, const QString &text, NoticeKind kind = NoticeKind::ordinary);

// Runs `refresh` on F5 / Ctrl+R inside `page` (what pulling a list down
// does on a touch screen).
void addRefreshShortcut(QWidget *page, std::function<void()> refresh);

// A vertical scroll area around a page's content; `name` is what a screen
// reader says for it, read again after every language change.
QScrollArea *scrollArea(QWidget *content, std::function<QString()> name);

// Makes a text browser as tall as its document (it sits in a scrolling list).
void fitToContent(QTextBrowser *view);

// A rounded chip of a text on a tinted box.
QWidget *chip(const QString &text, ColorOf fill, ColorOf textColor, std::optional<IconGlyph> glyph = std::nullopt);

} // namespace supportui
