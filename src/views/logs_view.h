#pragma once
// The logs page: the collected log lines, newest last, narrowed by level
// chips and a search text, following new lines at the end until the user
// scrolls away, one line in a detail dialog, and export of every line.
//
// Lines can arrive thousands of times a second. The page never copies the
// log list per line: a new line only arms a 300 ms throttle, and when it
// fires the newest list is copied once. Rows are painted by one delegate;
// each line's masked text and height are kept while the line is listed.

#include "common/color/scheme.h"
#include "models/runtime.h"
#include "widgets/input_dialogs.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class CommonScaffold;
class FadeRotationScaleBox;
class IconButton;
class NullStatus;
class QStackedLayout;
class ScrollToEndBox;

// The colour a line of this level is written in on the page: the level's
// own hue, at a tone that reads 4.5:1 on the surface; the text colour for
// a level without one.
QColor logLevelTextColor(LogLevel level, const color::ColorScheme &colors);

// The filtered lines, with their masked text (as the rows show it) kept
// per line while it is listed.
class LogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LogRole = Qt::UserRole + 1, MaskedRole };
    explicit LogListModel(QObject *parent = nullptr);
    void setLogs(const QList<Log> &logs);
    const QList<Log> &logs() const { return m_logs; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // The masked text of a line, worked out once.
    QString masked(int row) const;
    // Height of a row at a width, worked out once per line and width.
    int cachedHeight(int row, int width, const std::function<int(const QString &)> &measure) const;

private:
    struct Entry {
        QString payload; // holds the text, so its address is not reused
        QString masked;
        int width = -1;
        int height = 0;
    };
    Entry &entry(int row) const;
    QList<Log> m_logs;
    mutable QHash<quintptr, Entry> m_cache;
};

// One line: the masked text in the level's colour, under it the level as a
// chip and the time. Pressing the chip adds the level as a keyword.
class LogItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LogItemDelegate(QListView *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where the level chip of a row lies, in the row's coordinates.
    QRect chipRect(const QRect &row, const QString &level) const;

private:
    QListView *m_view;
};

class LogsView : public QWidget {
    Q_OBJECT
public:
    explicit LogsView(QWidget *parent = nullptr);

    const LogsState &state() const { return m_state; }
    CommonScaffold *scaffold() const { return m_scaffold; }
    QListView *list() const { return m_list; }
    LogListModel *model() const { return m_model; }
    NullStatus *emptyState() const { return m_empty; }
    IconButton *followButton() const { return m_follow; }
    IconButton *exportButton() const { return m_export; }
    // How often the list was copied in (the throttle at work).
    int updates() const { return m_updates; }

    void onSearch(const QString &query);
    void onKeywordsUpdate(const QStringList &keywords);
    void toggleFollow();
    // The row's level chip was pressed.
    void addKeyword(const QString &level);
    void openDetail(const Log &log);
    void handleExport();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setState(const LogsState &next);
    void updateLogsThrottler();
    // Every row measured now (the list measures a batch per turn otherwise).
    void layoutAllRows();
    void refresh();
    void applyTexts();
    void nameFollowButton();

    LogsState m_state;
    CommonScaffold *m_scaffold;
    QListView *m_list;
    LogListModel *m_model;
    LogItemDelegate *m_delegate;
    ScrollToEndBox *m_toEnd;
    NullStatus *m_empty;
    QStackedLayout *m_stack;
    FadeRotationScaleBox *m_fab;
    IconButton *m_follow = nullptr;
    IconButton *m_export;
    bool m_dirty = false;
    bool m_shownOnce = false;
    int m_updates = 0;
};

// One line in full: the level badge, the time and the masked text,
// selectable.
class LogDetailDialog : public DialogFrame {
    Q_OBJECT
public:
    explicit LogDetailDialog(const Log &log, QWidget *parent = nullptr);
};
