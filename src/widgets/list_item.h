#pragma once
// Settings rows and the selectable rows of editable lists. A row keeps no
// state of its own: its delegate decides what a tap does, and the outcome
// goes to the delegate's callback; the page stores it and rebuilds the row.

#include "widgets/accessible.h"
#include "widgets/icons.h"
#include "widgets/input_dialogs.h"
#include "widgets/overlay.h"

#include <QAbstractButton>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QHBoxLayout;

// A switch that shows its value and reports the position it was moved to.
// Inside a row the row takes the focus and speaks for it.
class ListSwitch : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit ListSwitch(bool value, QWidget *parent = nullptr);
    bool value() const { return m_value; }
    void setValue(bool value);
    QSize sizeHint() const override { return {52, 32}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QString accessibleText() const override;
    void addAccessibleState(QAccessible::State &s) const override;
    bool activate() override;

Q_SIGNALS:
    void toggled(bool requested);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_value;
};

// A radio circle; it reports taps and never changes itself.
class RadioMark : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit RadioMark(bool selected, QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {20, 20}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    QString accessibleText() const override;
    void addAccessibleState(QAccessible::State &s) const override;
    bool activate() override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_selected;
};

// A checkbox with a circular outline: a checkable button, so Tab, Space
// and screen readers reach it. onChanged gets the value the user asked for.
class CommonCheckBox : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    CommonCheckBox(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);
    bool value() const { return isChecked(); }
    QSize sizeHint() const override { return {24, 24}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QString accessibleText() const override;
    void addAccessibleState(QAccessible::State &s) const override;
    bool activate() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// ---- delegates ----

struct PlainDelegate {};

struct SwitchDelegate {
    bool value = false;
    std::function<void(bool)> onChanged;
};

struct InputDelegate {
    QString title;
    QString value;
    std::optional<QString> suffixText;
    std::function<void(std::optional<QString>)> onChanged; // none: dismissed
    Validator validator;
    std::optional<QString> resetValue;
};

// Options by index; `optionsDelegate` builds one from typed options.
struct OptionsDelegate {
    QStringList labels;
    QString title;
    std::optional<int> current;
    std::function<void(std::optional<int>)> onChanged; // none: no choice
};

template <class T>
OptionsDelegate optionsDelegate(QList<T> options, QString title, T value, std::function<QString(const T &)> textBuilder,
                                std::function<void(std::optional<T>)> onChanged)
{
    OptionsDelegate d;
    d.title = std::move(title);
    for (qsizetype i = 0; i < options.size(); ++i) {
        d.labels.append(textBuilder(options[i]));
        if (!d.current && options[i] == value) d.current = int(i);
    }
    d.onChanged = [options, onChanged](std::optional<int> index) {
        if (!onChanged) return;
        if (index && *index >= 0 && *index < options.size()) onChanged(options[*index]);
        else onChanged(std::nullopt);
    };
    return d;
}

struct OpenDelegate {
    std::function<QWidget *()> widget;
    double maxWidth = 400;
    bool blur = false;
    // Optional; called even when the row was built again while its page
    // was open, so it must not reach into the row.
    std::function<void(RouteValue)> onChanged;
};

struct RadioDelegate {
    bool selected = false;
    // To the enclosing group: true when the selected radio was chosen again
    // (a toggleable radio then reports no value).
    std::function<void(bool deselect)> onRadio;
    std::function<void()> onTap;
};

using Delegate = std::variant<PlainDelegate, SwitchDelegate, InputDelegate, OptionsDelegate, OpenDelegate, RadioDelegate>;

struct ListItemOptions {
    QWidget *leading = nullptr;
    // A leading glyph, drawn as a RowIcon when no leading widget is given.
    std::optional<IconGlyph> icon;
    QString title;
    std::optional<QString> subtitle;
    QMargins padding{16, 0, 16, 0};
    bool dense = false;
    // The title in the small title style rather than the large body style.
    bool smallTitle = false;
    QWidget *trailing = nullptr;
    Delegate delegate = PlainDelegate{};
    std::optional<double> horizontalTitleGap;
    double minVerticalPadding = 12;
    std::function<void()> onTap;
};

class ListItem : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit ListItem(ListItemOptions options, QWidget *parent = nullptr);
    const ListItemOptions &options() const { return m_options; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    ListSwitch *switchWidget() const { return m_switch; }
    RadioMark *radio() const { return m_radio; }
    // What a tap on the row does.
    void tap();
    // Opening the sub page of an open row (growing out of the row on narrow
    // windows); exposed so that tests can wait for its result.
    RouteResult lastRoute() const { return m_lastRoute; }

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override;
    QString accessibleText() const override { return m_options.title; }
    void addAccessibleState(QAccessible::State &s) const override;
    bool activate() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyStyle();
    bool isTappable() const;
    ListItemOptions m_options;
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
    ListSwitch *m_switch = nullptr;
    RadioMark *m_radio = nullptr;
    RouteResult m_lastRoute;
    bool m_pressed = false;
    bool m_hover = false;
};

// The leading icon of a row: a glyph drawn in the theme's colour, or an
// icon as it comes.
class RowIcon : public QWidget {
    Q_OBJECT
public:
    explicit RowIcon(IconGlyph glyph, QWidget *parent = nullptr);
    explicit RowIcon(QIcon icon, QWidget *parent = nullptr);
    std::optional<IconGlyph> glyph() const { return m_glyph; }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<IconGlyph> m_glyph;
    QIcon m_icon;
};

// The title line above a section.
class ListHeader : public QWidget {
    Q_OBJECT
public:
    ListHeader(const QString &title, QList<QWidget *> actions = {}, std::optional<QMargins> padding = std::nullopt,
               QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_title; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyStyle();
    QLabel *m_title;
};

// Left 16, top 24, right 8, bottom 8, through ap() at first use.
QMargins listHeaderPadding();

// Header (when there are items and a title), then the items with dividers.
QList<QWidget *> generateSection(const QList<QWidget *> &items, std::optional<QString> title = std::nullopt,
                                 bool isFirst = false);
// Header and a grouped block: outer corners 18, inner corners 4, gaps 2.
QWidget *generateSectionV2(const QList<QWidget *> &items, const QString &title);
// The scrolling body of a settings page, 16 of padding at the bottom.
QWidget *generateListView(const QList<QWidget *> &items);

// A divider of height 0 (one hairline) between rows.
QWidget *makeDivider(int indent = 0, int endIndent = 0, bool transparent = false, int height = 0);

// ---- selectable rows of editable lists ----

class CommonSelectedListItem : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    CommonSelectedListItem(bool isSelected, const QString &title, std::function<void(bool)> onSelected,
                           std::function<void()> onPressed, QWidget *parent = nullptr);
    CommonCheckBox *checkBox() const { return m_check; }
    QString title() const { return m_title; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override { return m_title; }
    bool activate() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_selected;
    QString m_title;
    std::function<void()> m_onPressed;
    CommonCheckBox *m_check;
};

struct InputListItemOptions {
    bool isDecorator = false;
    bool isFirst = false;
    bool isLast = false;
    QString title;
    std::optional<QString> subtitle;
    QWidget *trailing = nullptr;
    bool isSelected = false;
    std::function<void()> onTap;
    // The tap toggles the row's selection: the row is its entry's check box.
    bool tapSelects = false;
};

// One row of a grouped block: consecutive rows join into one card whose
// outer corners are rounded.
class CommonInputListItem : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit CommonInputListItem(InputListItemOptions options, QWidget *parent = nullptr);
    const InputListItemOptions &options() const { return m_options; }
    bool hasDivider() const { return !m_options.isDecorator && !m_options.isLast; }
    // The clip of the row: radius 24 at the outer corners of the block.
    QPainterPath shape() const;
    QLabel *titleLabel() const { return m_title; }

    QAccessible::Role accessibleRole() const override;
    QString accessibleText() const override { return m_options.title; }
    void addAccessibleState(QAccessible::State &s) const override;
    bool activate() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    InputListItemOptions m_options;
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
};

struct SelectedInputListItemOptions {
    bool isSelected = false;
    bool isSelecting = false;
    QString title;
    std::optional<QString> subtitle;
    std::function<void()> onSelected;
    std::function<void()> onPressed;
    bool isFirst = false;
    bool isLast = false;
    bool isDecorator = false;
};

CommonInputListItem *makeSelectedInputListItem(const SelectedInputListItemOptions &options, QWidget *parent = nullptr);
