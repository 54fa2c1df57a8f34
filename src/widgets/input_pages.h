#pragma once
// Pages that edit a setting that is a list of texts or a map of texts: add,
// edit, reorder by dragging, select, delete and reset. The page works on its
// own copy and hands the whole list or map back when it closes.

#include "common/input_list_model.h"
#include "widgets/overlay.h"

#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class CommonPopScope;
class QAbstractButton;
class CommonScaffold;
class CommonInputListItem;
class CommonProxyDecorator;
class TimerHandle;

using StringPairs = QList<QPair<QString, QString>>;
Q_DECLARE_METATYPE(StringPairs)

class InputListPage : public QWidget {
    Q_OBJECT
public:
    static InputListPage *forList(const QString &title, const QStringList &items, QWidget *parent = nullptr);
    static InputListPage *forMap(const QString &title, const StringPairs &items, QWidget *parent = nullptr);

    const InputListModel &model() const { return m_model; }
    QList<CommonInputListItem *> rows() const { return m_rows; }
    QWidget *emptyState() const { return m_empty; }
    // The lifted copy of the row being dragged; none between drags.
    CommonProxyDecorator *dragDecorator() const;
    // Which of the top-bar actions are offered now.
    bool offersDelete() const;
    bool offersReset() const;
    bool offersSelectAll() const;
    bool offersAdd() const;

    // The actions; the dialogs they show hand their answer back later.
    void handleAdd();
    void handleEdit(quint64 id);
    void handleSelected(quint64 id);
    void handleSelectAll();
    void handleReorder(int from, int to);
    void handleReset();
    void handleDelete();
    // The back action: clears a selection, else closes with the result.
    void handleBack();
    // The value the page closes with.
    QVariant result() const;

    QSize sizeHint() const override { return {400, 600}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    InputListPage(const QString &title, InputListModel model, QWidget *parent);
    void rebuild();
    void rebuildActions();
    void addOrEdit(std::optional<quint64> id);
    // Gives the focus to the row at index (the last when past the end), or
    // to Add when the list is empty; at once, or once the loop turns.
    void focusRowAt(int index);
    void focusRowLater(int index);
    void startDrag(int index);
    void moveDrag(int y);
    void endDrag();

    InputListModel m_model;
    CommonScaffold *m_scaffold = nullptr;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QWidget *m_empty = nullptr;
    QList<CommonInputListItem *> m_rows;
    CommonPopScope *m_guard;
    QPointer<QAbstractButton> m_main;
    // Long press, then drag.
    std::shared_ptr<TimerHandle> m_pressTimer;
    int m_pressIndex = -1;
    int m_dragIndex = -1;
    int m_dropIndex = -1;
    int m_grabOffset = 0;
    QPointer<CommonProxyDecorator> m_decorator;
};

// The result of a page as a list of texts, or as key-value pairs in order.
QStringList listPageResult(const RouteValue &v);
StringPairs mapPageResult(const RouteValue &v);
