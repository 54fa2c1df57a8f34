/*
 * A page for editing a list of texts or of key and value pairs: entries are added, changed,
 * selected, deleted, dragged to another place and reset. The model holds the entries and the
 * selection; the handlers change it and then call rebuild, which throws the rows away and makes
 * new ones, so m_rows has the order of the model's rows. Callbacks refer to entries by id, while
 * dragging works with positions. Leaving goes through handleBack, which closes the route with the
 * edited entries, and the two functions at the end read them back.
 */
#include "widgets/input_pages.h"

#include "common/timer_source.h"
#include "widgets/animated_boxes.h"
#include "l10n/locale_notifier.h"
#include "widgets/back_guards.h"
#include "widgets/buttons.h"
#include "widgets/input_dialogs.h"
#include "widgets/layout_items.h"
#include "widgets/list_item.h"
#include "widgets/null_status.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"
#include "widgets/widget_texts.h"
#include "widgets/scroll_behavior.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// How long a row must be held before it is lifted for dragging.
constexpr int kRowLongPressMs = 500;

// Rebuild keys: a row, its check box and the bar's actions keep the
// keyboard user's place when the page is built again.
QVariant rowKey(quint64 id)
{
    // The prefix keeps a row apart from its check box: entry 7 gives "row:7" here and "check:7"
    // below.
    return QStringLiteral("row:%1").arg(id);
}

QVariant checkKey(quint64 id)
{
    return QStringLiteral("check:%1").arg(id);
}

bool focusInside(const QWidget *w)
{
    const QWidget *f = QApplication::focusWidget();
    // The widget itself is compared separately, since isAncestorOf does not count a widget as its
    // own ancestor.
    return f && (f == w || w->isAncestorOf(f));
}

// The tonal icon button with a replay arrow that undoes the visit's changes.
class ReplayButton : public QAbstractButton {
public:
    explicit ReplayButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(WidgetTexts::current().reset);
        setToolTip(WidgetTexts::current().reset);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.secondaryContainer);
        p.drawEllipse(QRectF(rect()));
        p.setPen(QPen(c.onSecondaryContainer, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QRectF arc(9, 9, 14, 14);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc
        // starts at the top and runs 270 degrees over the left and the bottom to the right,
        // leaving the upper right quarter open. Its top is at (16, 9), where the arrow head drawn
        // next has its corner.
        p.drawArc(arc, 90 * 16, 270 * 16);
        p.drawPolyline(QList<QPointF>{{16, 5}, {16, 9}, {20, 9}});
    }
};

// A confirmation with Cancel and Confirm; true only for Confirm.
RouteResult confirm(QWidget *context, const QString &message)
{
    const auto &texts = WidgetTexts::current();
    auto *frame = new DialogFrame(texts.tip);
    auto *label = new QLabel(message);
    // The message is shown as it is, with no markup read into it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    frame->setContent(label);
    auto *cancel = new MaterialButton(texts.cancel, MaterialButton::Kind::text);
    auto *ok = new MaterialButton(texts.confirm, MaterialButton::Kind::text);
    // Cancel gives an engaged false, whereas a dismissed dialog may give no value at all, so the
    // caller checks for both.
    QObject::connect(cancel, &QAbstractButton::clicked, frame, [frame] { OverlayRoute::closeFrom(frame, QVariant(false)); });
    QObject::connect(ok, &QAbstractButton::clicked, frame, [frame] { OverlayRoute::closeFrom(frame, QVariant(true)); });
    frame->addAction(cancel);
    frame->addAction(ok);
    frame->build();
    return showCommonDialog(context, frame);
}

} // namespace

InputListPage *InputListPage::forList(const QString &title, const QStringList &items, QWidget *parent)
{
    return new InputListPage(title, InputListModel::forList(items), parent);
}

InputListPage *InputListPage::forMap(const QString &title, const StringPairs &items, QWidget *parent)
{
    return new InputListPage(title, InputListModel::forMap(items), parent);
}

InputListPage::InputListPage(const QString &title, InputListModel model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_scroll(new QScrollArea), m_list(new QWidget),
      m_listLayout(new QVBoxLayout(m_list))
{
    qRegisterMetaType<StringPairs>();
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(m_scroll);
    // Holding only the empty state, the area keeps the focus: it reads as
    // the page.
    m_scroll->setAccessibleName(title);
    m_listLayout->setContentsMargins(16, 16, 16, 80);
    m_listLayout->setSpacing(0);
    m_scroll->setWidget(m_list);
    // setWidget switches the background fill on, so it can be switched off only after that call.
    m_list->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    CommonScaffold::Config config;
    config.title = l10n::fixedText(title);
    auto *content = m_scaffold = new CommonScaffold(m_scroll, config);
    // The back guard: a selection is cleared first; the page closes itself
    // with its result, so the guard never pops it.
    m_guard = new CommonPopScope(
        [self = QPointer<InputListPage>(this)](QWidget *) -> QCoro::Task<bool> {
            // The task may outlive the page, hence the guarded pointer.
            if (self) self->handleBack();
            co_return false;
        },
        content, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_guard);
    // Needs the scaffold made above, as the actions are put into its bar.
    rebuild();
    // The actions and the names of the rows are the language's.
    l10n::onLanguageChange(this, [this] { rebuild(); });
}

void InputListPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::colors(this).surface);
}

bool InputListPage::offersDelete() const
{
    return m_model.isSelecting();
}

bool InputListPage::offersReset() const
{
    // Delete and Reset never stand in the bar together: one needs selection mode, the other needs
    // it off and something changed.
    return !m_model.isSelecting() && m_model.hasChanges();
}

bool InputListPage::offersSelectAll() const
{
    return m_model.isSelecting();
}

bool InputListPage::offersAdd() const
{
    return !m_model.isSelecting();
}

void InputListPage::rebuildActions()
{
    // Lives until the end of the function, so it spans the change from the old buttons to the new
    // ones with their keys.
    const RebuildFocus keepFocus(m_scaffold->bar());
    QList<QWidget *> actions;
    const auto &texts = WidgetTexts::current();
    if (offersDelete()) {
        auto *del = new IconButton(IconGlyph::delete_);
        del->setAccessibleName(texts.delete_);
        del->setToolTip(texts.delete_);
        setRebuildKey(del, QStringLiteral("delete"));
        connect(del, &QAbstractButton::clicked, this, &InputListPage::handleDelete);
        actions.append(new CommonMinIconButtonTheme(del));
    } else if (offersReset()) {
        auto *reset = new ReplayButton;
        setRebuildKey(reset, QStringLiteral("reset"));
        connect(reset, &QAbstractButton::clicked, this, &InputListPage::handleReset);
        actions.append(reset);
    }
    // Add and Select all take one place: the focus stays there when one
    // replaces the other.
    if (offersSelectAll()) {
        auto *all = new MaterialButton(texts.selectAll, MaterialButton::Kind::filled);
        connect(all, &QAbstractButton::clicked, this, &InputListPage::handleSelectAll);
        actions.append(new CommonMinFilledButtonTheme(all));
        m_main = all;
    } else {
        auto *add = new MaterialButton(texts.add, MaterialButton::Kind::tonal);
        connect(add, &QAbstractButton::clicked, this, &InputListPage::handleAdd);
        actions.append(new CommonMinFilledButtonTheme(add));
        m_main = add;
    }
    // The button is also remembered for focusRowAt, which goes to it when no row is left.
    setRebuildKey(m_main, QStringLiteral("main"));
    m_scaffold->setActions(actions);
}

void InputListPage::rebuild()
{
    rebuildActions();
    const RebuildFocus keepFocus(m_list);
    // A row's own callback can lead here through handleSelected, so deleting the rows outright
    // would destroy one that is still in use.
    for (auto *row : std::as_const(m_rows)) discardWidget(row);
    // The layout still has its items and the stretch. They are deleted next; a layout item does
    // not own its widget, so this leaves the discarded rows alone.
    m_rows.clear();
    while (QLayoutItem *item = m_listLayout->takeAt(0)) delete item;
    if (m_empty) {
        discardWidget(m_empty);
        m_empty = nullptr;
    }
    if (m_model.isEmpty()) {
        m_empty = new NullStatus(WidgetTexts::current().noData, EmptyIllustration::Kind::data);
        // The stretch lets the empty state fill the page. The early return leaves m_rows empty,
        // which focusRowAt and the drag code allow for.
        m_listLayout->addWidget(m_empty, 1);
        return;
    }
    const auto &texts = WidgetTexts::current();
    const auto &rows = m_model.rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto &r = rows[i];
        SelectedInputListItemOptions o;
        o.isSelected = m_model.isSelected(r.id);
        o.isSelecting = m_model.isSelecting();
        o.title = r.key;
        // In a list the entry's text is the key, so only a map has a second line.
        if (m_model.kind() == InputListModel::Kind::map) o.subtitle = r.value;
        // Copied out because r refers into the model, whose rows may have changed by the time a
        // callback runs.
        const quint64 id = r.id;
        o.onSelected = [this, id] { handleSelected(id); };
        o.onPressed = [this, id] { handleEdit(id); };
        o.isFirst = i == 0;
        o.isLast = i == rows.size() - 1;
        auto *row = makeSelectedInputListItem(o, m_list);
        // Each control says what it does and to which entry: the row edits
        // it (in selection mode it is the entry's own check box), the mark
        // selects it.
        row->setAccessibleName(o.isSelecting ? r.key : texts.edit + u' ' + r.key);
        if (o.subtitle) row->setAccessibleDescription(*o.subtitle);
        setRebuildKey(row, rowKey(id));
        if (QWidget *check = row->options().trailing) {
            check->setAccessibleName(texts.select + u' ' + r.key);
            setRebuildKey(check, checkKey(id));
        }
        // Long presses and drags are noticed through this filter.
        row->installEventFilter(this);
        m_rows.append(row);
        m_listLayout->addWidget(row);
    }
    // Takes up the spare height, so that few rows stay together at the top.
    m_listLayout->addStretch(1);
}

void InputListPage::focusRowAt(int index)
{
    // Only where the keyboard user is: in this page, or given back to the
    // sheet or window that holds it.
    const QWidget *f = QApplication::focusWidget();
    if (f && !focusInside(this) && !f->isAncestorOf(this)) return;
    if (m_rows.isEmpty()) {
        if (m_main) m_main->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The index may lie past the end after a deletion: index 4 with three rows left gives the last
    // one, 2.
    CommonInputListItem *row = m_rows[std::clamp(index, 0, int(m_rows.size()) - 1)];
    // New rows wait for their layout to show them.
    if (row->isHidden() && m_list->isVisible()) row->show();
    row->setFocus(Qt::OtherFocusReason);
    m_scroll->ensureWidgetVisible(row);
}

// The index is judged against the rows as they are when the call runs, and focusRowAt brings it
// into range.
void InputListPage::focusRowLater(int index)
{
    // After the dialog that asked for the change has given the focus back.
    QPointer<InputListPage> self(this);
    QMetaObject::invokeMethod(
        this, [self, index] {
            if (self) self->focusRowAt(index);
        },
        Qt::QueuedConnection);
}

void InputListPage::handleAdd()
{
    addOrEdit(std::nullopt);
}

void InputListPage::handleEdit(quint64 id)
{
    addOrEdit(id);
}

void InputListPage::addOrEdit(std::optional<quint64> id)
{
    const auto &texts = WidgetTexts::current();
    const InputListModel::Row *row = id ? m_model.row(*id) : nullptr;
    // The entry may be gone by now; then no dialog opens.
    if (id && !row) return;
    QPointer<InputListPage> self(this);
    // Makes the check for duplicates. The model is asked when the text is validated, not when the
    // dialog opens, and gets the id of the edited entry, or none for a new one. The closures hold
    // the id and not the row pointer, which a change of the model could leave dangling.
    auto unique = [self, id](const QString &name) -> Validator {
        return [self, id, name](const QString &text) -> std::optional<QString> {
            if (self && self->m_model.conflict(text, id)) return WidgetTexts::current().existsTip(name);
            return std::nullopt;
        };
    };
    const QString title = id ? texts.edit : texts.add;
    RouteResult result;
    if (m_model.kind() == InputListModel::Kind::list) {
        // A list entry is kept as a key, so the single value field starts with the row's key and
        // carries the check for duplicates.
        result = showAddDialog(this, title, std::nullopt,
                               Field{texts.value, row ? row->key : QString(), unique(texts.value)});
    } else {
        // Only the key is checked for duplicates, so two keys may have the same value. The value
        // still may not be empty, which AddDialog checks on its own.
        result = showAddDialog(this, title, Field{texts.key, row ? row->key : QString(), unique(texts.key)},
                               Field{texts.value, row ? row->value : QString(), {}});
    }
    result.then(this, [self, id](RouteValue v) {
        const auto pair = addResult(v);
        if (!self || !pair) return; // dismissed: nothing changes
        const bool map = self->m_model.kind() == InputListModel::Kind::map;
        // Without a key field the dialog hands back an empty key and the text as value. For a list
        // the text is moved into the key, so ("", "a") is stored under the key "a" with an empty
        // value.
        const QString key = map ? pair->first : pair->second;
        const QString value = map ? pair->second : QString();
        if (id) self->m_model.edit(*id, key, value);
        else self->m_model.add(key, value);
        self->rebuild();
        // A new entry takes the focus, so the keyboard user hears it; an
        // edited row gets it back as the dialog closes.
        if (!id) self->focusRowLater(int(self->m_rows.size()) - 1);
    });
}

void InputListPage::handleSelected(quint64 id)
{
    m_model.toggleSelected(id);
    // The whole page is built again, since entering or leaving selection mode changes the bar's
    // actions and every row.
    rebuild();
}

void InputListPage::handleSelectAll()
{
    m_model.toggleSelectAll();
    rebuild();
}

// Both positions count the rows as they stood before the move, as moveDrag finds them.
void InputListPage::handleReorder(int from, int to)
{
    m_model.reorder(from, to);
    rebuild();
}

void InputListPage::handleReset()
{
    QPointer<InputListPage> self(this);
    confirm(this, WidgetTexts::current().resetPageChangesTip).then(this, [self](RouteValue v) {
        if (!self || !v || !v->toBool()) return; // Cancel or dismissed
        self->m_model.reset();
        self->rebuild();
        // Reset may bring back a different set of rows, so the focus starts again at the first.
        self->focusRowLater(0);
    });
}

void InputListPage::handleDelete()
{
    // The focus goes to the entry now where the first deleted one was.
    int first = 0;
    const auto &rows = m_model.rows();
    // Has to run before the deletion, while the selection is still there. If rows 1 and 3 of five
    // are deleted, first is 1, and the old row 2 stands there afterwards.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!m_model.isSelected(rows[i].id)) continue;
        first = int(i);
        break;
    }
    // Asked before rebuild replaces the widgets, one of which may hold the focus.
    const bool hadFocus = focusInside(this);
    m_model.deleteSelected();
    rebuild();
    if (hadFocus || !QApplication::focusWidget()) focusRowAt(first);
}

void InputListPage::handleBack()
{
    // False means that the page stays open, and it is built again to show the model's new state.
    if (!m_model.back()) {
        rebuild();
        return;
    }
    OverlayRoute::closeFrom(this, result());
}

// The type has to match the reader at the caller: a string list for listPageResult, StringPairs
// for mapPageResult.
QVariant InputListPage::result() const
{
    if (m_model.kind() == InputListModel::Kind::list) return QVariant(m_model.resultList());
    return QVariant::fromValue(m_model.resultMap());
}

// ---- dragging: a long press on a row lifts it --------------------------------

bool InputListPage::eventFilter(QObject *watched, QEvent *event)
{
    auto *row = qobject_cast<CommonInputListItem *>(watched);
    const int index = row ? int(m_rows.indexOf(row)) : -1;
    // Events of anything but a present row pass through, including those of a row that rebuild has
    // already discarded.
    if (index < 0) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton) break;
        m_pressIndex = index;
        // Where in the row the pointer took hold, so that the floating copy does not jump to the
        // pointer.
        m_grabOffset = int(e->position().y());
        QPointer<InputListPage> self(this);
        // Lifts the row only if the same press is still going on: a release cancels the timer and
        // also sets m_pressIndex to -1.
        m_pressTimer = TimerSource::current().singleShot(kRowLongPressMs, this, [self, index] {
            if (self && self->m_pressIndex == index) self->startDrag(index);
        });
        break;
    }
    case QEvent::MouseMove:
        if (m_dragIndex >= 0) {
            // The position comes in the row's own coordinates and is turned into the list's, where
            // the copy and the rows are placed.
            moveDrag(row->mapTo(m_list, static_cast<QMouseEvent *>(event)->position().toPoint()).y());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_pressTimer) m_pressTimer->cancel();
        m_pressIndex = -1;
        if (m_dragIndex >= 0) {
            endDrag();
            return true; // a drop is not a tap
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

CommonProxyDecorator *InputListPage::dragDecorator() const
{
    return m_decorator;
}

void InputListPage::startDrag(int index)
{
    if (index < 0 || index >= m_rows.size()) return;
    m_dragIndex = index;
    // With no movement the drop place stays the row's own, so letting go at once changes nothing.
    m_dropIndex = index;
    const auto &r = m_model.rows()[index];
    SelectedInputListItemOptions o;
    o.isDecorator = true;
    o.title = r.key;
    if (m_model.kind() == InputListModel::Kind::map) o.subtitle = r.value;
    o.isSelected = m_model.isSelected(r.id);
    // The floating copy, lifted by the list's drag decorator.
    if (m_decorator) m_decorator->deleteLater();
    m_decorator = new CommonProxyDecorator(makeSelectedInputListItem(o), m_list);
    // The geometry is read while the row is still shown, because the layout passes over hidden
    // widgets.
    m_decorator->placeOver(m_rows[index]->geometry());
    m_decorator->raise();
    m_decorator->show();
    m_decorator->lift();
    m_rows[index]->setVisible(false);
}

void InputListPage::moveDrag(int y)
{
    if (!m_decorator) return;
    QRect g = m_decorator->rowGeometry();
    // With the pointer at y 210 and a hold 10 below the row's top, the copy's top goes to 200.
    g.moveTop(y - m_grabOffset);
    m_decorator->placeOver(g);
    // The drop place, counted with the dragged row still in its old place.
    const int centre = g.center().y();
    // The target is a place to insert before, so it runs from 0 to the number of rows. The number
    // itself means after the last row, and it stays when the copy's centre is not above the centre
    // of any row.
    int target = int(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (centre < m_rows[i]->geometry().center().y()) {
            target = int(i);
            break;
        }
    }
    m_dropIndex = target;
}

void InputListPage::endDrag()
{
    const int from = m_dragIndex;
    const int to = m_dropIndex;
    // Cleared before the reorder builds new rows, so that no drag state points at positions of the
    // old ones.
    m_dragIndex = -1;
    m_dropIndex = -1;
    if (from >= 0 && from < m_rows.size()) m_rows[from]->setVisible(true);
    // Inserting before the row itself or before the one after it leaves the order as it is: row 2
    // dropped at 2 or 3 does not move.
    const bool moves = from >= 0 && to >= 0 && to != from && to != from + 1;
    if (moves) handleReorder(from, to);
    if (!m_decorator) return;
    // The copy settles back over the row where it landed, then goes.
    const int landed = !moves ? from : from < to ? to - 1 : to;
    if (landed >= 0 && landed < m_rows.size()) {
        // Rows built again wait for their layout to show them.
        if (m_list->isVisible())
            for (auto *row : std::as_const(m_rows)) row->setVisible(true);
        // New rows have no place until the layout has run, and the next line reads the geometry.
        m_listLayout->activate();
        m_decorator->placeOver(m_rows[landed]->geometry());
        m_decorator->raise();
    }
    m_decorator->drop();
    // The page lets go of the copy here, so that a later move has nothing to carry and the next
    // drag makes its own.
    m_decorator = nullptr;
}

// A dismissed page and one left without entries both give an empty list, so a caller who needs to
// tell them apart must look at the route value.
QStringList listPageResult(const RouteValue &v)
{
    return v ? v->toStringList() : QStringList();
}

StringPairs mapPageResult(const RouteValue &v)
{
    return v ? v->value<StringPairs>() : StringPairs();
}
