/*
 * Edits the shared list of added rules: a page with one row per rule, and a dialog that turns a
 * type, a content, a target and two flags into one rule line. The page's handlers write to the
 * rule list or to the page's own selection, and the listeners on both then build actions and rows
 * anew, so no handler patches a row's text or mark itself. The dialog passes its rule back as JSON
 * through the route result. Dragging and Alt with the arrow keys both end in handleReorder. The
 * list as it was at opening is kept for the reset.
 */
#include "views/added_rules_view.h"

#include "common/setting_rules.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "providers/app.h"
#include "providers/config.h"
#include "widgets/back_guards.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/list_item.h"
#include "widgets/message_dialog.h"
#include "widgets/null_status.h"
#include "widgets/popup.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"
#include "widgets/layout_items.h"

#include "common/timer_source.h"
#include "widgets/scroll_behavior.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// A press held this long before the pointer moves starts a drag.
constexpr qint64 kRuleLongPressMs = 500;
// The target field keeps this width so that the button of its menu stands right beside it.
constexpr int kRuleTargetWidth = 200;
// Rows carry their rule's id under this name, which lets rebuild find the same rule again among
// the new rows.
constexpr const char *kRuleIdProperty = "ruleId";
} // namespace

// --- The dialog's values -----------------------------------------------------------

RuleDialogState ruleDialogInitialState(const std::optional<Rule> &rule)
{
    // Three cases: no rule gives the first offered type and the first target, a line that cannot
    // be parsed goes whole into the content field, and a parsed line is spread over the fields.
    RuleDialogState s;
    if (!rule) {
        s.action = addedRuleActions().first();
        s.target = ruleTargetEntries().first();
        return s;
    }
    const Result<ParsedRule> parsed = ParsedRule::parseString(rule->value);
    if (!parsed.isSuccess() || !parsed.data) {
        // A line too short to split: shown whole, to be mended.
        s.content = rule->value;
        return s;
    }
    const ParsedRule &p = *parsed.data;
    s.action = p.ruleAction;
    s.content = p.content.value_or(QString());
    s.target = p.ruleTarget.value_or(QString());
    s.noResolve = p.noResolve;
    s.src = p.src;
    return s;
}

QStringList ruleTargetEntries()
{
    // Listed in the order of the enum, whose first entry is also the target a new rule starts
    // with.
    QStringList out;
    for (RuleTarget t : enums::values<RuleTarget>()) out << enums::name(t);
    return out;
}

// These types hold whole conditions or rules in their middle part, as in
// AND,((DOMAIN,a.com),(NETWORK,UDP)),DIRECT. A comma there belongs to the content, while for the
// other types it would split the line in the wrong place.
bool ruleContentTakesCommas(RuleAction action)
{
    return action == RuleAction::AND || action == RuleAction::OR || action == RuleAction::NOT
           || action == RuleAction::SUB_RULE;
}

// Both fields are cleaned first, then put where the type keeps them. For RULE_SET the content
// becomes the provider and the target stays a target; for SUB_RULE the content stays and the
// target becomes the sub-rule. The other types use content and target as they are.
QString ruleDialogLine(const RuleDialogState &state)
{
    ParsedRule p;
    p.ruleAction = state.action;
    const QString content = settingrules::cleanRuleField(state.content);
    const QString target = settingrules::cleanRuleField(state.target);
    // The middle and last parts keep what was typed whatever the type
    // calls them.
    if (state.action == RuleAction::RULE_SET) p.ruleProvider = content;
    else p.content = content;
    if (state.action == RuleAction::SUB_RULE) p.subRule = target;
    else p.ruleTarget = target;
    p.noResolve = state.noResolve;
    p.src = state.src;
    return p.value();
}

// --- The dialog ------------------------------------------------------------------------

AddOrEditRuleDialog::AddOrEditRuleDialog(const std::optional<Rule> &rule, QWidget *parent)
    : DialogFrame(rule ? appLocalizations().editRule() : appLocalizations().addRule(), parent), m_rule(rule),
      m_state(ruleDialogInitialState(rule))
{
    auto &loc = appLocalizations();
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_type = new MaterialButton(ruleActionValue(m_state.action), MaterialButton::Kind::tonal);
    m_type->setObjectName(QStringLiteral("RuleType"));
    connect(m_type, &QAbstractButton::clicked, this, [this] { chooseType(); });
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(m_type);
    typeRow->addStretch(1);
    column->addLayout(typeRow);

    m_content = new TextField(loc.content(), m_state.content, 1);
    m_content->setSubmitOnEnter(true);
    // The type is read when the validator runs and not when it is set, so the check follows a
    // later change of type.
    m_content->setValidator([this](const QString &text) {
        return settingrules::ruleField(text, appLocalizations().content(), ruleContentTakesCommas(m_state.action));
    });
    connect(m_content, &TextField::submitted, this, &AddOrEditRuleDialog::submit);
    column->addWidget(m_content);

    m_target = new TextField(loc.ruleTarget(), m_state.target, 1);
    m_target->setSubmitOnEnter(true);
    // A comma is refused in the target whatever the type.
    m_target->setValidator(
        [](const QString &text) { return settingrules::ruleField(text, appLocalizations().ruleTarget(), false); });
    connect(m_target, &TextField::submitted, this, &AddOrEditRuleDialog::submit);
    QPointer<AddOrEditRuleDialog> self(this);
    // The menu just fills the text field, so a target that is not in the list can still be typed.
    // The guarded pointer covers a menu entry chosen after the dialog has gone.
    auto *drop = new CommonPopupBox(
        [](CommonPopupBox::Open open) -> QWidget * {
            auto *button = new IconButton(IconGlyph::expandMore);
            button->setAccessibleName(appLocalizations().ruleTarget());
            QObject::connect(button, &QAbstractButton::clicked, button, [open] { open({}); });
            return button;
        },
        [self]() -> QWidget * {
            std::vector<PopupMenuItemData> items;
            for (const QString &entry : ruleTargetEntries())
                items.push_back({entry, [self, entry] { if (self) self->m_target->setText(entry); }, std::nullopt, {}});
            return new CommonPopupMenu(items);
        });
    auto *targetRow = new QHBoxLayout;
    targetRow->setSpacing(4);
    m_target->setFixedWidth(kRuleTargetWidth);
    targetRow->addWidget(m_target);
    targetRow->addWidget(drop, 0, Qt::AlignTop);
    targetRow->addStretch(1);
    column->addLayout(targetRow);

    m_flags = new QWidget;
    auto *flagRow = new QHBoxLayout(m_flags);
    flagRow->setContentsMargins(0, 0, 0, 0);
    flagRow->setSpacing(16);
    // Makes one flag card and adds it to the row. It captures the row by reference and is used
    // within this constructor alone.
    auto card = [&](const QString &text, const char *name, std::function<void()> onPressed) {
        auto *label = new QLabel(text);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(12, 12, 12, 12);
        CommonCardOptions o;
        o.onPressed = std::move(onPressed);
        auto *c = new CommonCard(label, o);
        c->setObjectName(QString::fromLatin1(name));
        c->setAccessibleName(text);
        flagRow->addWidget(c, 1);
        return c;
    };
    m_srcCard = card(loc.sourceIp(), "SourceIp", [this] { toggleSrc(); });
    m_noResolveCard = card(loc.noResolve(), "NoResolve", [this] { toggleNoResolve(); });
    column->addWidget(m_flags);

    setContent(form);
    m_confirm = new MaterialButton(loc.confirm(), MaterialButton::Kind::text);
    connect(m_confirm, &QAbstractButton::clicked, this, &AddOrEditRuleDialog::submit);
    addAction(m_confirm);
    build();
    // Focus given to the dialog goes on to the content input, so typing can start at once.
    setFocusProxy(m_content->input());
    // Comes after the type button and both cards exist, because it writes to all of them.
    refresh();
}

// Brings the widgets in line with m_state after each change of type or flag. Content and target
// are not touched: while the dialog is open, the text fields hold those.
void AddOrEditRuleDialog::refresh()
{
    m_type->setText(ruleActionValue(m_state.action));
    m_type->setAccessibleName(appLocalizations().ruleName() + u' ' + ruleActionValue(m_state.action));
    m_type->updateGeometry();
    // Hiding the cards does not clear the flags, so going back to a type that takes them shows
    // them as they were.
    m_flags->setVisible(ruleActionHasParams(m_state.action));
    // The casts hold because both cards are made by the constructor's helper, which creates a
    // CommonCard.
    static_cast<CommonCard *>(m_srcCard)->setSelected(m_state.src);
    static_cast<CommonCard *>(m_noResolveCard)->setSelected(m_state.noResolve);
    // Showing or hiding the flags changes the height, so the dialog takes its new size before the
    // route places it again. There is no route yet when the constructor calls this.
    adjustSize();
    if (OverlayRoute *route = OverlayRoute::of(this)) route->relayout();
}

// Content with a comma may be refused for one type and allowed for AND, so a visible error is
// checked again. A field without an error is left alone, and choosing a type does not mark an
// empty field as wrong.
void AddOrEditRuleDialog::setAction(RuleAction action)
{
    m_state.action = action;
    // A shown error may no longer hold for the new type.
    if (!m_content->error().isEmpty()) m_content->validate();
    refresh();
}

void AddOrEditRuleDialog::toggleSrc()
{
    m_state.src = !m_state.src;
    refresh();
}

void AddOrEditRuleDialog::toggleNoResolve()
{
    m_state.noResolve = !m_state.noResolve;
    refresh();
}

void AddOrEditRuleDialog::chooseType()
{
    const QList<RuleAction> actions = addedRuleActions();
    QStringList labels;
    for (RuleAction a : actions) labels << ruleActionValue(a);
    // An edited rule may have a type that is not offered for new ones. The index is then -1 and
    // the list opens with nothing marked.
    const qsizetype current = actions.indexOf(m_state.action);
    DialogOptions options;
    options.filter = false;
    QPointer<AddOrEditRuleDialog> self(this);
    showOptionsDialog(this, appLocalizations().ruleName(), labels,
                      current >= 0 ? std::optional<int>(int(current)) : std::nullopt, options)
        .then(this, [self, actions](RouteValue v) {
            if (!self) return;
            // The labels were built in the order of the actions, so the chosen index fits both
            // lists. A dismissed list gives no index and the type stays.
            const std::optional<int> index = optionsResult(v);
            if (index && *index >= 0 && *index < actions.size()) self->setAction(actions[*index]);
            else self->refresh();
        });
}

void AddOrEditRuleDialog::submit()
{
    // Both results are taken before the test. Joining the two calls with && would skip the second
    // after a failure, and the target's error would not show until the content was mended.
    const bool contentOk = m_content->validate();
    const bool targetOk = m_target->validate();
    if (!contentOk || !targetOk) return;
    // Type and flags are current in m_state, but its texts are still those the dialog opened with,
    // so a copy takes the typed ones.
    RuleDialogState state = m_state;
    state.content = m_content->text();
    state.target = m_target->text();
    const QString line = ruleDialogLine(state);
    // Editing changes the value alone, so the rule keeps its id; a new rule is created from the
    // line.
    const Rule result = m_rule ? m_rule->with(&Rule::value, line) : Rule::create(line);
    Q_EMIT done(result);
    // The rule goes through the route as JSON, which showRuleDialog turns back into a rule.
    OverlayRoute::closeFrom(this, RouteValue(QVariant(result.toJson())));
}

// The parameters are taken by value because a coroutine may still need them after the caller's own
// have gone. A context that is already gone gives nullopt without a dialog.
QCoro::Task<std::optional<Rule>> showRuleDialog(QPointer<QWidget> context, std::optional<Rule> rule)
{
    if (!context) co_return std::nullopt;
    const RouteResult route = showCommonDialog(context, new AddOrEditRuleDialog(rule));
    const RouteValue v = co_await route;
    // A dialog that was dismissed leaves no JSON object, which counts as no change.
    if (!v || !v->canConvert<QJsonObject>()) co_return std::nullopt;
    const QJsonObject json = v->toJsonObject();
    co_return Rule::fromJson(json);
}

// --- The page ----------------------------------------------------------------------------

AddedRulesView::AddedRulesView(QWidget *parent)
    : QWidget(parent), m_key(utils::id()), m_origin(rulesProvider.read())
{
    auto *holder = new QWidget;
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    CommonScaffold::Config config;
    config.title = l10n::textOf(&AppLocalizations::addedRules);
    m_scaffold = new CommonScaffold(holder, config);
    QPointer<AddedRulesView> self(this);
    // A back step asks handleBack first. Once the page has gone there is nothing to hold back, so
    // the answer is yes.
    auto *scope = new CommonPopScope(
        [self](QWidget *) -> QCoro::Task<bool> { co_return !self || self->handleBack(); }, m_scaffold);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scope);

    // Both listeners rebuild the whole page, so setting either provider is enough to bring the
    // screen up to date.
    rulesProvider.listen(this, [this](const QList<Rule> &) { rebuild(); });
    selectedItemsProvider(m_key).listen(this, [this](const QSet<QString> &) { rebuild(); });
    // The frame reads its title again itself; the rows and actions are built anew.
    l10n::applyTexts(this, [this] { rebuild(); });
}

AddedRulesView::~AddedRulesView()
{
    // The selection lives in a family keyed per page; leave nothing behind
    // (without building this page again on the way out).
    m_closing = true;
    selectedItemsProvider(m_key).set({});
}

QSet<QString> AddedRulesView::selection() const
{
    return selectedItemsProvider(m_key).read();
}

// Toggles one id in a copy and stores the copy, since it is the set() that tells the listeners.
void AddedRulesView::handleSelected(const QString &id)
{
    QSet<QString> s = selection();
    if (s.contains(id)) s.remove(id);
    else s.insert(id);
    selectedItemsProvider(m_key).set(s);
}

void AddedRulesView::handleSelectAll()
{
    QSet<QString> all;
    for (const Rule &r : rulesProvider.read()) all.insert(r.id);
    // With rules a, b and c, a selection of a and b grows to all three, and a selection of all
    // three is cleared. Asking for containment instead of equality means that an id left over from
    // a removed rule does not get in the way.
    selectedItemsProvider(m_key).set(selection().contains(all) ? QSet<QString>{} : all);
}

void AddedRulesView::handleReset()
{
    auto &loc = appLocalizations();
    QPointer<AddedRulesView> self(this);
    // Puts back the list as it was when the page opened, undoing additions, edits, deletions and
    // moves together. The page may close before the answer comes, hence the guard.
    whenConfirmed(this, loc.tip(), loc.resetPageChangesTip(), [self] {
        if (self) rulesProvider.set(self->m_origin);
    });
}

void AddedRulesView::handleDelete()
{
    auto &loc = appLocalizations();
    QPointer<AddedRulesView> self(this);
    whenConfirmed(this, loc.tip(), loc.deleteMultipTip(loc.rule()), [self] {
        if (!self) return;
        // Read after the confirmation, so what is deleted is the selection at that moment.
        const QSet<QString> selected = self->selection();
        QList<Rule> kept;
        for (const Rule &r : rulesProvider.read())
            if (!selected.contains(r.id)) kept.append(r);
        rulesProvider.set(kept);
        // Ids of deleted rules would otherwise stay in the selection and keep the page in its
        // selecting state with no row marked.
        selectedItemsProvider(self->m_key).set({});
    });
}

// Without a rule the dialog adds one, with a rule it edits that one.
QCoro::Task<> AddedRulesView::handleAddOrUpdate(std::optional<Rule> rule)
{
    QPointer<AddedRulesView> self(this);
    const std::optional<Rule> result = co_await showRuleDialog(self.data(), rule);
    if (!self || !result) co_return;
    // The list is read after the wait, so changes made while the dialog was open are kept.
    rulesProvider.set(updateWith(rulesProvider.read(), *result));
}

// The target is a gap counted before the move, not a final index. In a, b, c, moving a below b is
// from 0 to 2 and gives b, a, c. A move into its own place gives an equal list, which is not
// stored and causes no rebuild.
void AddedRulesView::handleReorder(int from, int to)
{
    const QList<Rule> rules = rulesProvider.read();
    const QList<Rule> moved = settingrules::reorder(rules, from, to);
    if (moved != rules) rulesProvider.set(moved);
}

// The first back step clears a selection and stays on the page; without a selection the page may
// close.
bool AddedRulesView::handleBack()
{
    if (selection().isEmpty()) return true;
    selectedItemsProvider(m_key).set({});
    return false;
}

void AddedRulesView::rebuildActions()
{
    // While rules are selected the bar offers delete and select all. Otherwise it offers add, with
    // reset beside it as long as the list differs from the one at opening.
    auto &loc = appLocalizations();
    const bool selecting = !selection().isEmpty();
    QList<QWidget *> actions;
    // Both pointers are cleared first because at most one of the buttons is made again below.
    m_delete = nullptr;
    m_reset = nullptr;
    if (selecting) {
        m_delete = new IconButton(IconGlyph::delete_);
        m_delete->setTonal(true);
        m_delete->setAccessibleName(loc.delete_());
        m_delete->setToolTip(loc.delete_());
        connect(m_delete, &QAbstractButton::clicked, this, [this] { handleDelete(); });
        actions << m_delete;
    } else if (rulesProvider.read() != m_origin) {
        m_reset = new IconButton(IconGlyph::replay);
        m_reset->setAccessibleName(loc.reset());
        m_reset->setToolTip(loc.reset());
        connect(m_reset, &QAbstractButton::clicked, this, [this] { handleReset(); });
        actions << m_reset;
    }
    m_main = new MaterialButton(selecting ? loc.selectAll() : loc.add(),
                                selecting ? MaterialButton::Kind::filled : MaterialButton::Kind::tonal);
    m_main->setObjectName(QStringLiteral("MainAction"));
    m_main->setAccessibleName(m_main->text());
    if (selecting) connect(m_main, &QAbstractButton::clicked, this, [this] { handleSelectAll(); });
    else connect(m_main, &QAbstractButton::clicked, this, [this] { detachTask(handleAddOrUpdate(std::nullopt)); });
    actions << new CommonMinFilledButtonTheme(m_main);
    m_scaffold->setActions(actions);
}

void AddedRulesView::rebuild()
{
    if (m_closing) return;
    // The rows are built anew: the rule whose row or check box has the
    // keyboard focus gets it back, so selecting and moving go on by keyboard.
    QString focusedId;
    bool focusedBox = false;
    // Has to run before the old rows are discarded, since the focus is found by comparing with
    // them.
    if (QWidget *f = QApplication::focusWidget()) {
        for (CommonSelectedListItem *row : std::as_const(m_rows)) {
            if (f != row && f != row->checkBox()) continue;
            focusedId = row->property(kRuleIdProperty).toString();
            focusedBox = f == row->checkBox();
        }
    }
    rebuildActions();
    discardWidget(m_content);
    m_rows.clear();
    m_column = nullptr;
    m_dropLine = nullptr;
    // A rebuild in the middle of a drag ends it: m_dragFrom is an index into rows that no longer
    // exist.
    m_dragging = false;
    m_dragFrom = -1;
    auto &loc = appLocalizations();
    const QList<Rule> rules = rulesProvider.read();
    // With no rules the column and the drop line stay null. That is consistent, because the event
    // filter finds no row and returns before using them.
    if (rules.isEmpty()) {
        m_content = new NullStatus(loc.nullTip(loc.rule()), EmptyIllustration::Kind::rule);
        m_body->addWidget(m_content);
        return;
    }
    const QSet<QString> selected = selection();
    m_column = new QWidget;
    auto *rows = new QVBoxLayout(m_column);
    rows->setContentsMargins(16, 8, 16, 16);
    rows->setSpacing(8);
    QFont mono(QStringLiteral("JetBrainsMono"));
    mono.setStyleHint(QFont::Monospace);
    // The pixel size must be above zero for Qt to take it, so rounding is held at 1 or more.
    mono.setPixelSize(std::max(1, int(std::lround(ap(Theme::of(this).text.bodyMedium.size)))));
    QPointer<AddedRulesView> self(this);
    for (const Rule &rule : rules) {
        auto *row = new CommonSelectedListItem(
            selected.contains(rule.id), rule.value,
            [self, id = rule.id](bool) { if (self) self->handleSelected(id); },
            [self, rule] { if (self) detachTask(self->handleAddOrUpdate(rule)); });
        row->setObjectName(QStringLiteral("Rule:") + rule.id);
        row->setProperty(kRuleIdProperty, rule.id);
        // Each says what it does to which rule: the row edits it, the
        // mark selects it.
        row->setAccessibleName(loc.edit() + u' ' + rule.value);
        row->checkBox()->setAccessibleName(loc.select() + u' ' + rule.value);
        for (QLabel *label : row->findChildren<QLabel *>()) {
            // Plain text keeps a rule that contains angle brackets from being read as markup.
            label->setFont(mono);
            label->setTextFormat(Qt::PlainText);
        }
        // Row and check box are both watched, because Alt with an arrow key works on either.
        row->installEventFilter(this);
        row->checkBox()->installEventFilter(this);
        rows->addWidget(row);
        m_rows.append(row);
    }
    rows->addStretch(1);
    // A child of the column but outside its layout, so the drag code can place it freely. The fill
    // comes from the palette's window colour.
    m_dropLine = new QWidget(m_column);
    m_dropLine->setAutoFillBackground(true);
    QPalette pal = m_dropLine->palette();
    pal.setColor(QPalette::Window, Theme::colors(this).primary);
    m_dropLine->setPalette(pal);
    m_dropLine->hide();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    scroll->setWidget(m_column);
    scroll->setAccessibleName(loc.addedRules());
    m_content = scroll;
    m_body->addWidget(m_content);
    if (focusedId.isEmpty()) return;
    for (CommonSelectedListItem *row : std::as_const(m_rows)) {
        if (row->property(kRuleIdProperty).toString() != focusedId) continue;
        // A widget inside a hidden parent cannot take the focus yet, so the new content is shown
        // first.
        m_content->show();
        QWidget *target = focusedBox ? static_cast<QWidget *>(row->checkBox()) : row;
        target->setFocus(Qt::OtherFocusReason);
        // The new scroll area starts at the top, and the focused row may lie further down.
        scroll->ensureWidgetVisible(row);
    }
}

// Rows move by dragging after a long press, or with Alt+Up and Alt+Down on
// a row or its check box.
bool AddedRulesView::eventFilter(QObject *watched, QEvent *event)
{
    // Finds the row that the event belongs to, either directly or through its check box. Anything
    // else goes to the base class.
    int index = -1;
    bool onBox = false;
    for (int i = 0; i < m_rows.size() && index < 0; ++i) {
        if (watched != m_rows[i] && watched != m_rows[i]->checkBox()) continue;
        index = i;
        onBox = watched != m_rows[i];
    }
    if (index < 0) return QWidget::eventFilter(watched, event);
    // The check box takes its own clicks; only the row starts a drag.
    if (onBox && event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            // Notes time, place and row, and then lets the press through, since it may still turn
            // out to be a tap.
            m_pressAt = TimerSource::current().nowMs();
            m_pressPos = e->globalPosition().toPoint();
            m_dragFrom = index;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_dragFrom < 0 || !(e->buttons() & Qt::LeftButton)) break;
        const QPoint global = e->globalPosition().toPoint();
        if (!m_dragging) {
            // A hand's small tremble, under 4 px in both directions together, neither starts nor
            // cancels a drag. A move of 6 px after 200 ms gives up the drag until the next press;
            // the same move after 600 ms starts it.
            if ((global - m_pressPos).manhattanLength() < 4) break;
            if (TimerSource::current().nowMs() - m_pressAt < kRuleLongPressMs) {
                m_dragFrom = -1; // a quick move is a scroll or nothing, not a drag
                break;
            }
            m_dragging = true;
            m_rows[m_dragFrom]->setCursor(Qt::ClosedHandCursor);
        }
        // The line shows where the rule would land.
        const QPoint local = m_column->mapFromGlobal(global);
        // The rule lands before the first row whose middle is below the pointer, or at the end
        // when there is none.
        int to = int(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i) {
            if (local.y() < m_rows[i]->geometry().center().y()) {
                to = i;
                break;
            }
        }
        // Places the line in the gap between rows. With tops at 8 and 56 and a height of 40, the
        // gap runs from 48 to 55, and 56 - 5 puts the 2 px line on 51 and 52, its middle.
        const int y = to < m_rows.size() ? m_rows[to]->geometry().top() - 5 : m_rows.last()->geometry().bottom() + 3;
        // The 16 and 32 match the column's side margins, so the line is as wide as the rows.
        m_dropLine->setGeometry(16, y, m_column->width() - 32, 2);
        m_dropLine->show();
        m_dropLine->raise();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            finishDrag(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true; // a drop is not a tap
        }
        m_dragFrom = -1;
        break;
    case QEvent::KeyPress: {
        auto *e = static_cast<QKeyEvent *>(event);
        // At the first row going up, or the last going down, nothing matches and the key goes on
        // to the widget.
        if (e->modifiers() & Qt::AltModifier) {
            if (e->key() == Qt::Key_Up && index > 0) {
                handleReorder(index, index - 1);
                return true;
            }
            if (e->key() == Qt::Key_Down && index + 1 < m_rows.size()) {
                // One step down means the gap after the next row, hence 2: row 0 goes to gap 2,
                // while gap 1 is where it already is.
                handleReorder(index, index + 2);
                return true;
            }
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void AddedRulesView::finishDrag(QPoint globalPos)
{
    // The drag state is copied and cleared first, because the move at the end can rebuild the
    // rows.
    const int from = m_dragFrom;
    m_dragging = false;
    m_dragFrom = -1;
    if (m_dropLine) m_dropLine->hide();
    if (from < 0 || from >= m_rows.size()) return;
    // A drop into the rule's own place causes no rebuild, so the cursor, like the line above, has
    // to be put back by hand.
    m_rows[from]->unsetCursor();
    const QPoint local = m_column->mapFromGlobal(globalPos);
    // The same search as for the line during the drag, so the rule lands where the line last
    // showed it for that position.
    int to = int(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (local.y() < m_rows[i]->geometry().center().y()) {
            to = i;
            break;
        }
    }
    handleReorder(from, to);
}
