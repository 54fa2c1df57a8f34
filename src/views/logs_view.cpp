/*
 * Shows the collected log lines in a list that can follow its end, be narrowed by search text and
 * keywords, open a line in a dialog and start an export. New lines pass from logsProvider through
 * a throttle into m_state; search, keywords and the follow button change m_state as well. After
 * the constructor these changes go through setState(), which calls refresh() to bring model, stack
 * and button in line. The delegate measures and paints rows from the masked text and the heights
 * the model caches, so a row must be laid out and drawn with the same width, font and wrapping.
 */
#include "views/logs_view.h"

#include "common/color/contrast.h"
#include "common/color_ext.h"
#include "common/timer_source.h"
#include "common/utils.h"
#include "controller.h"
#include "manager/shell_box.h"
#include "models/result.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "providers/app.h"
#include "state.h"
#include "widgets/animated_boxes.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/message_dialog.h"
#include "widgets/null_status.h"
#include "widgets/overlay.h"
#include "widgets/scaffold.h"
#include "widgets/scroll_helpers.h"
#include "widgets/theme.h"
#include "widgets/theme_follow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kLogThrottleMs = 300;
// These sizes are shared by sizeHint(), paint() and chipRect(). As the click test uses chipRect()
// too, the area that reacts stays the one that is drawn.
constexpr int kLogPadH = 16;
constexpr int kLogPadV = 12;
constexpr int kLogGap = 6;
constexpr int kLogChipHeight = 28;
constexpr int kLogChipPad = 12;

// Height of text laid out in lines of `width`.
int logTextHeight(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // Long addresses or tokens without a space may break anywhere; with word wrapping alone they
    // would run past the row's edge. paint() must use the same mode.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetrics fm(font);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A very narrow view can make the text width zero or negative once the padding is taken
        // off.
        line.setLineWidth(std::max(1, width));
        height += line.height();
    }
    layout.endLayout();
    // Rounded up so that a fraction does not cut the last line: 47.2 becomes 48. The result is at
    // least one line of the font.
    return std::max(fm.height(), int(std::ceil(height)));
}

} // namespace

QColor logLevelTextColor(LogLevel level, const color::ColorScheme &colors)
{
    // The levels' own colours (the light grey of debug, the orange of
    // warnings) do not all read on the page: each is drawn at the nearest
    // tone of its hue that does.
    const std::optional<QColor> own = logLevelColor(level);
    // A level without a colour of its own takes the normal text colour.
    return own ? color::readableOn(*own, colors.surface) : colors.onSurface;
}

// ---- model ---------------------------------------------------------------------

LogListModel::LogListModel(QObject *parent) : QAbstractListModel(parent) {}

void LogListModel::setLogs(const QList<Log> &logs)
{
    beginResetModel();
    m_logs = logs;
    // Keep what was worked out for the lines still listed; the rest goes.
    QHash<quintptr, Entry> kept;
    kept.reserve(m_logs.size());
    for (const Log &log : m_logs) {
        // The key is the address of the text's buffer. Copies of a QString share their buffer, so
        // a line that is in both the old and the new list is found again without comparing or
        // hashing its text.
        const auto key = quintptr(log.payload.constData());
        auto it = m_cache.find(key);
        if (it != m_cache.end() && it->payload.constData() == log.payload.constData()) kept.insert(key, *it);
    }
    // The cache is thereby limited to the lines now listed and does not grow with the stream. A
    // line that a filter hides loses its entry and is worked out again when it returns.
    m_cache = std::move(kept);
    endResetModel();
}

int LogListModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_logs.size());
}

// Masks a line the first time its row is asked for and answers from the cache afterwards. The row
// must be in range, which masked() and cachedHeight() check. The reference points into a QHash and
// holds only until the next insertion.
LogListModel::Entry &LogListModel::entry(int row) const
{
    const QString &payload = m_logs[row].payload;
    const auto key = quintptr(payload.constData());
    auto it = m_cache.find(key);
    if (it == m_cache.end() || it->payload.constData() != payload.constData()) {
        Entry e;
        // Keeping the payload holds its buffer alive, so no other text can take over the address
        // used as key while this entry exists.
        e.payload = payload;
        e.masked = utils::filterSensitiveDomains(payload);
        it = m_cache.insert(key, e);
    }
    return *it;
}

QString LogListModel::masked(int row) const
{
    if (row < 0 || row >= m_logs.size()) return {};
    return entry(row).masked;
}

// Keeps one height per line, for the width last asked. After a resize each row is measured again
// at its next request. The measure function must not ask the model for another row, as an
// insertion could invalidate the entry held here.
int LogListModel::cachedHeight(int row, int width, const std::function<int(const QString &)> &measure) const
{
    if (row < 0 || row >= m_logs.size()) return 0;
    Entry &e = entry(row);
    if (e.width != width) {
        e.height = measure(e.masked);
        e.width = width;
    }
    return e.height;
}

QVariant LogListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_logs.size()) return {};
    const Log &log = m_logs[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case MaskedRole: return masked(index.row());
    case Qt::AccessibleTextRole:
        // Screen readers get level, time and the masked text, the same parts that paint() draws.
        return enums::name(log.logLevel) + QStringLiteral(", ") + log.dateTime + QStringLiteral(", ") + masked(index.row());
    // This role returns the row number, not the log itself; use it as an index into logs().
    case LogRole: return QVariant::fromValue(index.row());
    default: return {};
    }
}

// ---- delegate ------------------------------------------------------------------

LogItemDelegate::LogItemDelegate(QListView *view) : QStyledItemDelegate(view), m_view(view) {}

QRect LogItemDelegate::chipRect(const QRect &row, const QString &level) const
{
    const QFont font = Theme::text(m_view).labelLarge.font();
    const int w = QFontMetrics(font).horizontalAdvance(level) + 2 * kLogChipPad;
    // QRect::bottom() is top + height - 1, hence the + 1. In a row with top 0 and height 82,
    // bottom is 81 and the chip starts at 81 - 12 - 28 + 1 = 42, which is just below the padding
    // of 12, a text of 24 and the gap of 6.
    return QRect(row.left() + kLogPadH, row.bottom() - kLogPadV - kLogChipHeight + 1, w, kLogChipHeight);
}

QSize LogItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const LogListModel *>(index.model());
    // The option may come without a usable rectangle while the view is measuring; the viewport's
    // width then stands in.
    const int width = std::max(1, option.rect.width() > 0 ? option.rect.width() : m_view->viewport()->width());
    const QFont font = Theme::text(m_view).bodyLarge.font();
    const int textWidth = width - 2 * kLogPadH;
    const int text = model ? model->cachedHeight(index.row(), textWidth,
                                                 [&](const QString &s) { return logTextHeight(s, font, textWidth); })
                           : QFontMetrics(font).height();
    // With a text 24 high this gives 12 + 24 + 6 + 28 + 12 = 82. chipRect() counts up from the
    // bottom and paint() puts the text down from the top, so both depend on this sum.
    return {width, kLogPadV + text + kLogGap + kLogChipHeight + kLogPadV};
}

void LogItemDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const LogListModel *>(index.model());
    if (!model || index.row() >= model->logs().size()) return;
    const Log &log = model->logs()[index.row()];
    const auto &colors = Theme::colors(m_view);
    const auto &text = Theme::text(m_view);
    const QRect r = option.rect;
    // The view paints its rows with one painter, so pen, brush, font and hint are put back at the
    // end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver) p->fillRect(r, colorext::withAlpha(colors.onSurface, 20));
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(colors.primary, 2));
        // The pen is 2 wide and centred on the outline; drawing it further in keeps the ring
        // inside the row.
        p->drawRect(r.adjusted(1, 1, -2, -2));
    }

    const QFont body = text.bodyLarge.font();
    const int textWidth = r.width() - 2 * kLogPadH;
    const QString masked = model->masked(index.row());
    // Normally answered from the cache filled by sizeHint(). If the width differs from the one
    // measured there, the text is measured again.
    const int textHeight =
        model->cachedHeight(index.row(), textWidth, [&](const QString &s) { return logTextHeight(s, body, textWidth); });
    p->setFont(body);
    p->setPen(logLevelTextColor(log.logLevel, colors));
    QTextOption wrap;
    // Same wrap mode as in logTextHeight(); another one could break the text into more lines than
    // the row has room for.
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p->drawText(QRectF(r.left() + kLogPadH, r.top() + kLogPadV, textWidth, textHeight), masked, wrap);

    // The level as a chip, the time at the right.
    const QString level = enums::name(log.logLevel);
    const QRect chip = chipRect(r, level);
    p->setPen(QPen(colors.outlineVariant, 1));
    p->setBrush(Qt::NoBrush);
    // Half a pixel inwards puts the centre of the 1 wide pen on pixel centres, which keeps the
    // straight edges sharp.
    p->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p->setFont(text.labelLarge.font());
    p->setPen(colors.onSurfaceVariant);
    p->drawText(chip, Qt::AlignCenter, level);
    p->setFont(text.bodySmall.font());
    p->setPen(colorext::opacity80(colors.onSurface));
    // The time gets the space from 8 past the chip to the right padding. With a right edge of 399
    // and a chip ending at 90 that is 399 - 16 - 90 - 8 = 285.
    p->drawText(QRect(chip.right() + 8, chip.top(), r.right() - kLogPadH - chip.right() - 8, chip.height()),
                Qt::AlignRight | Qt::AlignVCenter, log.dateTime);

    // The zero-height divider under every row.
    p->setPen(QPen(colors.outlineVariant, 0));
    // A pen of width 0 is cosmetic, one pixel at any scale. The line lies on the row's last
    // pixels, so sizeHint() adds nothing for it.
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->restore();
}

// ---- view ----------------------------------------------------------------------

namespace {

// Clicks on a row: the level chip adds a keyword, the rest opens the line.
class LogListView : public QListView {
public:
    // The delegate needs the view as its parent, so it is made here and passed back through the
    // reference, which fills the owner's m_delegate.
    LogListView(LogsView *owner, LogItemDelegate *&delegate) : m_owner(owner)
    {
        delegate = new LogItemDelegate(this);
        m_delegate = delegate;
        setItemDelegate(delegate);
        // Rows differ in height with the wrapped text, so the view may not take one row's size for
        // the others.
        setUniformItemSizes(false);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionMode(QAbstractItemView::NoSelection);
        setFrameShape(QFrame::NoFrame);
        setMouseTracking(true);
        // Heights depend on the width, so a resize has to lay the rows out again.
        setResizeMode(QListView::Adjust);
        // Rows are measured a batch per event-loop turn while the list
        // follows its end: a flood replaces up to the whole list at each
        // update, and measuring it at once stalls.
        setLayoutMode(QListView::Batched);
        // A list of 1000 lines, for example, takes 20 batches. Until the last one is done the
        // scroll range covers only part of the list, which is why layoutAllRows() exists.
        setBatchSize(50);
        viewport()->setAutoFillBackground(false);
        // Room under the last line for the floating button.
        setViewportMargins(0, 0, 0, 88);
        // This is the keyboard's way to the dialog. A left release on a row is handled in
        // mouseReleaseEvent() and not passed to the base class.
        connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex &index) { open(index); });
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || !index.isValid()) return QListView::mouseReleaseEvent(event);
        const auto *model = static_cast<const LogListModel *>(this->model());
        // A copy, because adding a keyword can change the filter and so replace the model's list
        // while the click is still being handled.
        const Log log = model->logs()[index.row()];
        // The width depends on the level's name, so the same name must be used here as in paint().
        const QRect chip = m_delegate->chipRect(visualRect(index), enums::name(log.logLevel));
        if (chip.contains(event->position().toPoint())) m_owner->addKeyword(enums::name(log.logLevel));
        else m_owner->openDetail(log);
        event->accept();
    }

private:
    void open(const QModelIndex &index)
    {
        const auto *model = static_cast<const LogListModel *>(this->model());
        if (index.isValid() && index.row() < model->logs().size()) m_owner->openDetail(model->logs()[index.row()]);
    }
    LogsView *m_owner;
    LogItemDelegate *m_delegate;
};

// The floating button's container: 56 square, corners 16, in the
// primary container colour.
class LogsFabFrame : public QWidget {
public:
    explicit LogsFabFrame(QWidget *child)
    {
        setFixedSize(56, 56);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::colors(this).primaryContainer);
        p.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};

} // namespace

LogsView::LogsView(QWidget *parent) : QWidget(parent)
{
    m_model = new LogListModel(this);
    m_list = new LogListView(this, m_delegate);
    m_list->setModel(m_model);
    auto *bar = new CommonScrollBar(m_list);
    QPointer<LogsView> self(this);
    m_toEnd = new ScrollToEndBox(bar, [self] {
        // Ends following through setState(), so that refresh() changes the floating button too.
        if (self && self->m_state.autoScrollToEnd)
            self->setState(self->m_state.with(&LogsState::autoScrollToEnd, false));
    });
    m_empty = new NullStatus(QString(), EmptyIllustration::Kind::log);
    auto *body = new QWidget;
    m_stack = new QStackedLayout(body);
    m_stack->addWidget(m_toEnd);
    m_stack->addWidget(m_empty);

    m_export = new IconButton(IconGlyph::saveAs);
    connect(m_export, &QAbstractButton::clicked, this, &LogsView::handleExport);
    m_fab = new FadeRotationScaleBox;
    // The frame stays in place; refresh() swaps just the button inside m_fab.
    auto *fabFrame = new LogsFabFrame(m_fab);

    CommonScaffold::Config config;
    config.title = l10n::textOf(&AppLocalizations::logs);
    config.actions = {m_export};
    config.floatingActionButton = fabFrame;
    AppBarSearchState search;
    search.autoAddSearch = true;
    search.onSearch = AppBarSearchState::callback([self](const QString &q) {
        if (self) self->onSearch(q);
    });
    config.searchState = search;
    config.onKeywordsUpdate = [self](const QStringList &k) {
        if (self) self->onKeywordsUpdate(k);
    };
    m_scaffold = new CommonScaffold(body, config);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // The lines collected so far, then every change, copied in at most
    // once per throttle period.
    m_state = m_state.with(&LogsState::logs, logsProvider.read().list());
    // The first list was put into m_state directly, since the refresh() at the end of the
    // constructor shows it.
    logsProvider.listen(this, [this](const FixedList<Log> &) { updateLogsThrottler(); });
    // There is no follow button yet at this point: nameFollowButton() returns at once, and
    // refresh() names the button when it creates it.
    applyTexts();
    refresh();
}

void LogsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Just the first show scrolls to the end; when the page is shown again, the reader's place is
    // left alone.
    if (m_shownOnce) return;
    m_shownOnce = true;
    // The list opens at its newest line.
    QPointer<LogsView> self(this);
    // Waiting for the next event-loop turn lets the show finish, so the rows are measured at the
    // width the layouts gave the list.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_state.autoScrollToEnd) return;
        // In batched mode only the first rows may be laid out by now, and the bottom would be the
        // end of that batch.
        self->layoutAllRows();
        self->m_list->scrollToBottom();
    });
}

// Switches to a single pass for one layout, then back, so that later updates are batched again.
// Masked texts and heights already in the cache keep this cheaper than a first layout.
void LogsView::layoutAllRows()
{
    m_list->setLayoutMode(QListView::SinglePass);
    m_list->doItemsLayout();
    m_list->setLayoutMode(QListView::Batched);
}

void LogsView::applyTexts()
{
    m_export->setAccessibleName(appLocalizations().exportLogs());
    m_export->setToolTip(appLocalizations().exportLogs());
    m_list->setAccessibleName(appLocalizations().logs());
    m_empty->setMessage(appLocalizations().nullTip(appLocalizations().logs()));
    nameFollowButton();
}

// Named by what a press does: its icon alone says little.
void LogsView::nameFollowButton()
{
    if (!m_follow) return;
    m_follow->setAccessibleName(m_state.autoScrollToEnd ? appLocalizations().stopFollowingLogs()
                                                        : appLocalizations().followNewLogs());
}

void LogsView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) applyTexts();
    QWidget::changeEvent(event);
}

// The first change starts a period of 300 ms and later ones return early. Nothing is lost, because
// the timer reads the provider's list afresh: changes at 0, 100 and 250 ms lead to one copy soon
// after 300 ms.
void LogsView::updateLogsThrottler()
{
    // Each view has its own period: two views (the page and a side sheet)
    // must not swallow each other's updates.
    if (m_dirty) return;
    m_dirty = true;
    QPointer<LogsView> self(this);
    TimerSource::current().singleShot(kLogThrottleMs, this, [self] {
        if (!self) return;
        // Cleared before the list is copied, so a change that arrives in between starts a new
        // period.
        self->m_dirty = false;
        if (logsProvider.read().list() == self->m_state.logs) return;
        // After this frame, with the list as it is then.
        QTimer::singleShot(0, self, [self] {
            if (!self) return;
            const QList<Log> newest = logsProvider.read().list();
            // Compared once more, as the list or the state may have changed since the timer fired.
            if (newest == self->m_state.logs) return;
            ++self->m_updates;
            self->setState(self->m_state.with(&LogsState::logs, newest));
        });
    });
}

void LogsView::setState(const LogsState &next)
{
    // Equal states stop here, which spares the filtering and a rebuild of the rows.
    if (next == m_state) return;
    m_state = next;
    refresh();
}

void LogsView::refresh()
{
    const QList<Log> filtered = m_state.list();
    // Switching follow mode alone leaves the filtered list equal, so the rows are not reset for
    // it.
    if (filtered != m_model->logs()) {
        // A new list resets the rows; a reader who scrolled away stays put.
        QScrollBar *bar = m_list->verticalScrollBar();
        // Read before setLogs(), because the reset throws the layout and its scroll range away.
        const int at = bar->value();
        m_model->setLogs(filtered);
        if (!m_state.autoScrollToEnd) {
            // Keeping the reader's place needs every row measured at once.
            layoutAllRows();
            // Works only after the full layout above: a scroll bar cuts a value down to its
            // current range, so with part of the rows laid out the view would jump up.
            bar->setValue(at);
        }
    }
    // The empty page also appears when lines exist but none passes the filter.
    m_stack->setCurrentWidget(filtered.isEmpty() ? static_cast<QWidget *>(m_empty) : m_toEnd);
    m_toEnd->rebuild(filtered, m_state.autoScrollToEnd);

    const bool follow = m_state.autoScrollToEnd;
    const QString key = follow ? QStringLiteral("block") : QStringLiteral("top");
    // The button is replaced only when the mode changes. Without the key, each batch of new lines
    // would make a new button and take the focus or a half-done press from the old one.
    if (!m_follow || m_follow->property("logsKey").toString() != key) {
        m_follow = new IconButton(follow ? IconGlyph::block : IconGlyph::verticalAlignTop);
        followTheme(m_follow, [this, button = m_follow] {
            button->setColor(Theme::colors(this).onPrimaryContainer);
        });
        m_follow->setProperty("logsKey", key);
        nameFollowButton();
        connect(m_follow, &QAbstractButton::clicked, this, &LogsView::toggleFollow);
        m_fab->setChild(m_follow, key);
    }
}

void LogsView::onSearch(const QString &query)
{
    setState(m_state.with(&LogsState::query, query));
}

void LogsView::onKeywordsUpdate(const QStringList &keywords)
{
    setState(m_state.with(&LogsState::keywords, keywords));
}

void LogsView::toggleFollow()
{
    setState(m_state.with(&LogsState::autoScrollToEnd, !m_state.autoScrollToEnd));
}

void LogsView::addKeyword(const QString &level)
{
    // The keyword is given to the scaffold, not written into m_state. It comes back through
    // onKeywordsUpdate(), so the scaffold's keywords and the filter stay the same.
    if (CommonScaffold *scaffold = CommonScaffold::of(m_list)) scaffold->addKeyword(level);
}

void LogsView::openDetail(const Log &log)
{
    showCommonDialog(this, new LogDetailDialog(log));
}

void LogsView::handleExport()
{
    if (!globalState().hasAppController()) return;
    AppController *controller = globalState().appController();
    QPointer<LogsView> self(this);
    // The action returns a plain Unit, so the answer of exportLogs() travels through this shared
    // flag. It stays false if the export fails or returns no value.
    auto written = std::make_shared<bool>(false);
    const std::function<QCoro::Task<Result<Unit>>()> action = [controller, written]() -> QCoro::Task<Result<Unit>> {
        const Result<bool> exported = co_await controller->exportLogs();
        if (exported.isError()) co_return Result<Unit>::error(exported.message);
        *written = exported.data.value_or(false);
        co_return Result<Unit>::success(Unit{});
    };
    // This lambda captures nothing on purpose: captures live in the lambda object, which is gone
    // when handleExport() returns, while the coroutine still waits. Parameters are copied into the
    // coroutine's frame, which also keeps the action and its captures alive.
    auto run = [](QPointer<LogsView> view, AppController *c, std::function<QCoro::Task<Result<Unit>>()> act,
                  std::shared_ptr<bool> done) -> QCoro::Task<> {
        const QString title = appLocalizations().exportLogs();
        const bool ok = co_await c->safeRun(act, true, true, title);
        // Success is reported only if the run went well, the export answered true and the page
        // still exists.
        if (!ok || !*done || !view) co_return;
        showMessageDialog(view, appLocalizations().tip(), appLocalizations().exportSuccess());
    };
    detachTask(run(self, controller, action, written));
}

// ---- detail --------------------------------------------------------------------

namespace {

// The level's name in upper case on a tinted, rounded background.
class LogLevelBadge : public QWidget {
public:
    explicit LogLevelBadge(LogLevel level) : m_level(level)
    {
        const QFont font = badgeFont();
        const QFontMetrics fm(font);
        // Leaves 8 at each side and 4 above and below the text. The size is fixed here, so text()
        // and badgeFont() must give the same result when painting.
        setFixedSize(fm.horizontalAdvance(text()) + 16, fm.height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto &colors = Theme::colors(this);
        const std::optional<QColor> levelColor = logLevelColor(m_level);
        QColor background = levelColor.value_or(colors.primary);
        background.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(background);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        // A light level colour would be weak as text on its own pale tint, so above a lightness of
        // 0.5 the normal text colour is the starting point: 0.7 uses onSurface, 0.4 keeps the
        // level's colour.
        const bool plain = !levelColor || levelColor->lightnessF() > 0.5;
        // Read against the tint over the dialog's surface it sits on.
        const QColor under = colorext::over(background, colors.surfaceContainerHigh);
        // The tint is 15 percent opaque, so contrast is worked out against the mixed colour and
        // not the tint itself.
        p.setPen(color::readableOn(plain ? colors.onSurface : *levelColor, under));
        p.setFont(badgeFont());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QFont badgeFont() const
    {
        QFont f = Theme::text(this).labelSmall.font();
        f.setBold(true);
        return f;
    }
    QString text() const { return enums::name(m_level).toUpper(); }
    LogLevel m_level;
};

} // namespace

LogDetailDialog::LogDetailDialog(const Log &log, QWidget *parent)
    : DialogFrame(appLocalizations().details(appLocalizations().log()), parent)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new LogLevelBadge(log.logLevel));
    auto *time = new QLabel(log.dateTime);
    // QLabel guesses the format by default; plain text keeps a log line that contains tags from
    // being rendered as markup. The same goes for the payload below.
    time->setTextFormat(Qt::PlainText);
    time->setFont(Theme::text(this).bodySmall.font());
    head->addWidget(time, 1);
    layout->addLayout(head);
    // Masked again from the raw payload, since the dialog is given the log and not the model's
    // cached text.
    auto *payload = new QLabel(utils::filterSensitiveDomains(log.payload));
    payload->setTextFormat(Qt::PlainText);
    payload->setWordWrap(true);
    payload->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = Theme::text(this).bodyLarge.font();
    mono.setFamily(QStringLiteral("monospace"));
    // If no family has this name, the hint steers the font matching to a fixed-width one.
    mono.setStyleHint(QFont::Monospace);
    payload->setFont(mono);
    payload->setAccessibleName(appLocalizations().log());
    layout->addWidget(payload);
    setContent(content);
    auto *confirm = new MaterialButton(appLocalizations().confirm());
    connect(confirm, &QAbstractButton::clicked, this, [this] { OverlayRoute::closeFrom(this); });
    addAction(confirm);
    build();
}
