#pragma once
// The page frame: a top bar with title, actions and an in-bar search, a
// row of removable keyword chips, the body and a floating button.

#include "widgets/app_bar_state.h"

#include <QColor>
#include <QLayout>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QHBoxLayout;
class QVBoxLayout;
class SystemBackBlock;
class CommonPopScope;

namespace scaffoldsize {
inline constexpr int kBarHeight = 56;
inline constexpr int kKeywordGap = 8;
inline constexpr int kKeywordPadding = 16;
inline constexpr int kActionSpace = 4;
inline constexpr int kActionTrailing = 8;
inline constexpr int kTitleSpacing = 16;
inline constexpr int kLeadingWidth = 56;
inline constexpr int kFabMargin = 16;
inline constexpr QRgb kSearchBarDark = 0xFF212121;
inline constexpr QRgb kSearchBarLight = 0xFFFFFFFF;
inline constexpr QRgb kSearchIcon = 0xFF9E9E9E;
} // namespace scaffoldsize

// The widgets with a gap of `space` between neighbours and one trailing
// gap of 8. Gaps are empty fixed-width widgets.
QList<QWidget *> genActions(const QList<QWidget *> &actions, std::optional<double> space = std::nullopt);

// A top bar: leading slot, title, actions.
class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(QWidget *parent = nullptr);
    void setLeading(QWidget *leading);
    void setTitle(QWidget *title, bool centred = false);
    void setActions(const QList<QWidget *> &actions);
    // Invalid: transparent.
    void setBackground(const QColor &c);
    QWidget *leading() const { return m_leading; }
    QWidget *titleWidget() const { return m_title; }
    QList<QWidget *> actions() const { return m_actions; }
    bool isTitleCentred() const { return m_centred; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void relayout();
    QPointer<QWidget> m_leading;
    QPointer<QWidget> m_title;
    QList<QWidget *> m_actions;
    QColor m_background;
    bool m_centred = false;
};

class CommonScaffold : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QWidget *appBar = nullptr;
        std::optional<QColor> backgroundColor;
        // Read again after every language change.
        std::function<QString()> title;
        QList<QWidget *> actions;
        QWidget *floatingActionButton = nullptr;
        std::optional<AppBarSearchState> searchState;
        std::function<void(const QStringList &)> onKeywordsUpdate;
        // Shown in place of the title text (an editable title, say).
        QWidget *titleWidget = nullptr;
    };

    CommonScaffold(QWidget *body, Config config, QWidget *parent = nullptr);

    // The nearest frame above w (commonScaffoldState), if any.
    static CommonScaffold *of(const QWidget *w);

    void addKeyword(const QString &keyword);
    QStringList keywords() const { return m_keywords; }
    void handleExitSearching();
    bool isSearch() const;
    const AppBarState &appBarState() const { return m_appBarState; }
    QString searchText() const;
    void setSearchText(const QString &text); // as typed by the user

    // The page rebuilt the frame with these members.
    void setSearchState(const std::optional<AppBarSearchState> &state);
    void setTitle(const QString &title);
    void setActions(const QList<QWidget *> &actions);
    void setBackgroundColor(const std::optional<QColor> &c);
    void setOnKeywordsUpdate(std::function<void(const QStringList &)> fn);
    // The hint of the search field: the "search" text of the current
    // language unless one is given here.
    void setSearchHint(const QString &hint);
    QString searchHint() const;

    AppBar *bar() const { return m_bar; }
    QWidget *keywordArea() const { return m_keywordArea; }
    QWidget *body() const { return m_body; }
    QLineEdit *searchField() const { return m_searchField; }
    QWidget *floatingActionButton() const { return m_fab; }

    // Bar buttons, for tests and callers that need them.
    QWidget *searchButton() const { return m_searchButton; }
    QWidget *clearButton() const { return m_clearButton; }
    QWidget *exitSearchButton() const { return m_exitButton; }
    // The back control the frame adds on a pushed page or in a route.
    QAbstractButton *backButton() const;

Q_SIGNALS:
    void appBarStateChanged();

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    bool hasBackControl() const;
    void updateBackControl();
    QString titleText() const;
    void publish(const AppBarState &s);
    void rebuildBar();
    void rebuildKeywords();
    void scheduleKeywordReport();
    void enterSearch();
    void handleClear();
    void clearInput();
    void deleteKeyword(const QString &keyword);
    void placeFab();

    Config m_config;
    AppBarState m_appBarState;
    QStringList m_keywords;
    QString m_searchHint;

    QVBoxLayout *m_layout;
    QWidget *m_barSlot;
    AppBar *m_bar = nullptr;
    SystemBackBlock *m_searchBlock = nullptr;
    CommonPopScope *m_searchScope = nullptr;
    AppBar *m_searchBar = nullptr;
    QLineEdit *m_searchField = nullptr;
    QWidget *m_keywordArea;
    QWidget *m_body;
    QPointer<QWidget> m_fab;
    QPointer<QWidget> m_searchButton;
    QPointer<QWidget> m_clearButton;
    QPointer<QWidget> m_exitButton;
    QList<QWidget *> m_pageActions;
    // The bar takes the title widget over and may replace it.
    QPointer<QLabel> m_titleLabel;
};

// A frame with just a title, actions and a body; the settings pages use it.
class BaseScaffold : public CommonScaffold {
    Q_OBJECT
public:
    BaseScaffold(const QString &title, QList<QWidget *> actions, QWidget *body, QWidget *parent = nullptr);
    // A title read again after every language change.
    BaseScaffold(std::function<QString()> title, QList<QWidget *> actions, QWidget *body, QWidget *parent = nullptr);
};

// Lays its items left to right, wrapping into rows.
class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget *parent, int spacing);
    ~FlowLayout() override;
    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return doLayout(QRect(0, 0, w, 0), true); }
    void setGeometry(const QRect &r) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    // Each row centred in the width rather than from the left.
    void setCentered(bool centered) { m_centered = centered; }

private:
    int doLayout(const QRect &r, bool testOnly) const;
    QList<QLayoutItem *> m_items;
    int m_spacing;
    bool m_centered = false;
};
