#pragma once
// The added rules: the user's own rule lines, put in front of every
// profile's rules. The page lists, orders, selects, deletes and resets them;
// the rule dialog adds or edits one line.

#include "enum/enums.h"
#include "models/rule.h"
#include "widgets/buttons.h"
#include "widgets/input_dialogs.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class CommonSelectedListItem;
class QVBoxLayout;

// What the rule dialog holds: the type, the two fields and the two flags.
struct RuleDialogState {
    RuleAction action = RuleAction::DOMAIN;
    QString content;
    QString target;
    bool noResolve = false;
    bool src = false;
    bool operator==(const RuleDialogState &) const = default;
};

// The dialog's start: defaults for a new rule (DOMAIN, DIRECT), else the
// parts of the rule's line. A RULE-SET line opens with its content empty
// (its middle part names the provider), a SUB-RULE line with its target
// empty (its last part names the sub-rule).
RuleDialogState ruleDialogInitialState(const std::optional<Rule> &rule);
// The target entries of the drop-down: DIRECT, REJECT, MATCH.
QStringList ruleTargetEntries();
// Whether the content of a rule of this type may hold commas (the
// payload of AND, OR and NOT, and of a sub-rule's condition).
bool ruleContentTakesCommas(RuleAction action);
// The rule line of the dialog's fields, trimmed; flags only for the types
// that take them.
QString ruleDialogLine(const RuleDialogState &state);

class AddOrEditRuleDialog : public DialogFrame {
    Q_OBJECT
public:
    explicit AddOrEditRuleDialog(const std::optional<Rule> &rule, QWidget *parent = nullptr);
    const RuleDialogState &state() const { return m_state; }
    MaterialButton *typeButton() const { return m_type; }
    TextField *contentField() const { return m_content; }
    TextField *targetField() const { return m_target; }
    QWidget *flags() const { return m_flags; }
    MaterialButton *confirmButton() const { return m_confirm; }

    void setAction(RuleAction action);
    void toggleSrc();
    void toggleNoResolve();
    // Validates; when the fields pass closes with the rule.
    void submit();

Q_SIGNALS:
    void done(std::optional<Rule> rule);

private:
    void chooseType();
    void refresh();
    std::optional<Rule> m_rule;
    RuleDialogState m_state;
    MaterialButton *m_type;
    TextField *m_content;
    TextField *m_target;
    QWidget *m_flags;
    QWidget *m_srcCard = nullptr;
    QWidget *m_noResolveCard = nullptr;
    MaterialButton *m_confirm;
};

// Shows the dialog; the new or changed rule, or none when dismissed.
QCoro::Task<std::optional<Rule>> showRuleDialog(QPointer<QWidget> context, std::optional<Rule> rule);

class AddedRulesView : public QWidget {
    Q_OBJECT
public:
    explicit AddedRulesView(QWidget *parent = nullptr);
    ~AddedRulesView() override;

    QString selectionKey() const { return m_key; }
    QSet<QString> selection() const;
    const QList<Rule> &originRules() const { return m_origin; }

    void handleSelected(const QString &id);
    void handleSelectAll();
    void handleReset();
    void handleDelete();
    QCoro::Task<> handleAddOrUpdate(std::optional<Rule> rule);
    // Moves the rule at `from` to `to` as a list reports a drop.
    void handleReorder(int from, int to);
    // The back action: empties a selection, else lets the page close.
    bool handleBack();

    // For tests: the action buttons now shown and the rows.
    IconButton *deleteButton() const { return m_delete; }
    IconButton *resetButton() const { return m_reset; }
    MaterialButton *mainButton() const { return m_main; }
    QList<CommonSelectedListItem *> rows() const { return m_rows; }
    QWidget *content() const { return m_content; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void rebuildActions();
    void finishDrag(QPoint globalPos);
    QString m_key;
    QList<Rule> m_origin;
    class CommonScaffold *m_scaffold;
    QVBoxLayout *m_body;
    QPointer<QWidget> m_content;
    QWidget *m_column = nullptr;
    QWidget *m_dropLine = nullptr;
    QPointer<IconButton> m_delete;
    QPointer<IconButton> m_reset;
    QPointer<MaterialButton> m_main;
    QList<CommonSelectedListItem *> m_rows;
    int m_dragFrom = -1;
    bool m_dragging = false;
    bool m_closing = false;
    qint64 m_pressAt = 0;
    QPoint m_pressPos;
};
