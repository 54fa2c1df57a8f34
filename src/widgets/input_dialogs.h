#pragma once
// Small modal dialogs that ask for one value: a text, a key and value, or one
// of a list of options. They are shown as overlays in the window and hand
// their value back asynchronously; a dismissed dialog yields no value.

#include "models/common.h"
#include "widgets/overlay.h"

#include <QList>
#include <QPair>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class StatusText;
class MaterialButton;

using Validator = std::function<std::optional<QString>(const QString &)>;

class CommonDialog;

// Collects a dialog's content and actions, then frames them in the common
// dialog (title, scrolling body at most 300 wide, action row).
class DialogFrame : public QWidget {
    Q_OBJECT
public:
    explicit DialogFrame(const QString &title, QWidget *parent = nullptr);
    // None: the common dialog's own insets.
    void setContent(QWidget *content, std::optional<QMargins> insets = std::nullopt);
    void addAction(QWidget *action);
    // Frames what was collected; called once, at the end of construction.
    void build();
    QScrollArea *scrollArea() const;
    CommonDialog *dialog() const { return m_dialog; }
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_title;
    QWidget *m_content = nullptr;
    std::optional<QMargins> m_insets;
    QList<QWidget *> m_actions;
    CommonDialog *m_dialog = nullptr;
};

// An outlined text field of one line or more, with its error line under it.
class TextField : public QWidget {
    Q_OBJECT
public:
    TextField(const QString &label, const QString &value, int maxLines, QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &text);
    void setValidator(Validator v) { m_validator = std::move(v); }
    void setObscured(bool on);
    void setHint(const QString &hint);
    void setSuffix(const QString &suffix);
    // Enter submits instead of starting a new line.
    void setSubmitOnEnter(bool on) { m_submitOnEnter = on; }
    // As high as this many lines even while it holds fewer (at most the
    // most it grows to).
    void setMinLines(int lines);
    // Shows the validator's message; true when valid.
    bool validate();
    QString error() const { return m_error; }
    bool isInteracted() const { return m_interacted; }
    QPlainTextEdit *editor() const { return m_edit; }
    // What takes the typing: the editor, or the password field when hidden.
    QWidget *input() const;
    bool isObscured() const { return m_secret != nullptr; }

Q_SIGNALS:
    void submitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitHeight();
    void showError(const QString &error);
    QLabel *m_label;
    QPlainTextEdit *m_edit;
    QLabel *m_suffix;
    StatusText *m_errorLabel;
    Validator m_validator;
    QString m_error;
    QLineEdit *m_secret = nullptr;
    QHBoxLayout *m_row = nullptr;
    int m_maxLines;
    int m_minLines = 1;
    bool m_submitOnEnter = false;
    bool m_interacted = false;
};

struct InputDialogOptions {
    QString title;
    QString value;
    std::optional<QString> suffixText;
    std::optional<QString> labelText;
    std::optional<QString> resetValue;
    std::optional<QString> hintText;
    Validator validator;
    bool obscureText = false;
};

class InputDialog : public DialogFrame {
    Q_OBJECT
public:
    explicit InputDialog(InputDialogOptions options, QWidget *parent = nullptr);
    TextField *field() const { return m_field; }
    // Shown when a reset value is given and the text differed from it when
    // the dialog was built.
    MaterialButton *resetButton() const { return m_reset; }
    MaterialButton *submitButton() const { return m_submit; }

    void handleUpdate();
    void handleReset();

Q_SIGNALS:
    // For a dialog shown outside an overlay.
    void done(std::optional<QString> value);

private:
    void finish(std::optional<QString> value);
    InputDialogOptions m_options;
    TextField *m_field;
    MaterialButton *m_reset = nullptr;
    MaterialButton *m_submit;
};

class AddDialog : public DialogFrame {
    Q_OBJECT
public:
    AddDialog(const QString &title, std::optional<Field> keyField, Field valueField, QWidget *parent = nullptr);
    TextField *keyInput() const { return m_key; }
    TextField *valueInput() const { return m_value; }
    MaterialButton *confirmButton() const { return m_confirm; }
    void submit();

Q_SIGNALS:
    // Key (when there is a key field) and value.
    void done(std::optional<QPair<QString, QString>> value);

private:
    TextField *m_key = nullptr;
    TextField *m_value;
    MaterialButton *m_confirm;
};

class ListItem;

class OptionsDialog : public DialogFrame {
    Q_OBJECT
public:
    // `current` is the index of the current option; none when it matches none.
    OptionsDialog(const QString &title, const QStringList &labels, std::optional<int> current,
                  QWidget *parent = nullptr);
    QList<ListItem *> rows() const { return m_rows; }
    // Close with an option (its row was tapped), or with no choice (the radio
    // circle of the current option was tapped again).
    void choose(std::optional<int> index);

Q_SIGNALS:
    void done(std::optional<int> index);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scrollToCurrent();
    QList<ListItem *> m_rows;
    std::optional<int> m_current;
};

// ---- showing them ----

RouteResult showInputDialog(QWidget *context, InputDialogOptions options);
RouteResult showAddDialog(QWidget *context, const QString &title, std::optional<Field> keyField, Field valueField);
RouteResult showOptionsDialog(QWidget *context, const QString &title, const QStringList &labels,
                              std::optional<int> current, DialogOptions dialogOptions = {});

// The text, or none when dismissed.
std::optional<QString> inputResult(const RouteValue &v);
// The key and value (the key empty without a key field), or none.
std::optional<QPair<QString, QString>> addResult(const RouteValue &v);
// The chosen option's index; none for no choice.
std::optional<int> optionsResult(const RouteValue &v);
