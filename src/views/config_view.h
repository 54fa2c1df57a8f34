#pragma once
// The rows of the basic configuration page (generalItems) and the port
// dialog: the core's general options, the delay-test address, the ports and
// one network option.

#include "common/setting_rules.h"
#include "widgets/input_dialogs.h"

#include <QList>
#include <QWidget>

class AnimationController;
class ExpandButton;
class MaterialButton;
class SettingsListView;
class WatchedRow;

// The rows in page order, each named after its item (UaItem, ...).
QList<QWidget *> generalItems();
// The rows with zero-height dividers, as the page shows them.
SettingsListView *buildGeneralListView();
// The basic configuration page: title and the rows.
QWidget *buildConfigPage();

// The port row: the mixed port; a tap opens the port dialog.
WatchedRow *buildPortItem();

// Edits the core's five listening ports together; Submit writes all five in
// one update, Reset (after a confirmation) puts the defaults back.
class PortDialog : public DialogFrame {
    Q_OBJECT
public:
    explicit PortDialog(QWidget *parent = nullptr);
    // Mixed port, port, socks, redir, tproxy.
    QList<TextField *> fields() const { return m_fields; }
    QWidget *moreFields() const { return m_more; }
    ExpandButton *expandButton() const { return m_expand; }
    MaterialButton *submitButton() const { return m_submit; }
    MaterialButton *resetButton() const { return m_resetButton; }
    bool isExpanded() const;
    void toggleExpanded();
    // Writes and closes when every field, the hidden ones too, is valid;
    // else shows the messages (and the hidden fields when one of them is
    // wrong).
    bool submit();
    void reset();

private:
    QList<settingrules::PortText> portTexts() const;
    QList<TextField *> m_fields;
    QStringList m_labels;
    QWidget *m_content;
    QWidget *m_more;
    ExpandButton *m_expand;
    MaterialButton *m_submit;
    MaterialButton *m_resetButton;
    AnimationController *m_animation;
};
