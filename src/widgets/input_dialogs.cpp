/*
 * Builds the modal dialogs that ask for one text, a key with a value, or one option of a list, and
 * turns a route's result back into typed values. Each dialog's constructor makes its fields or
 * rows, hands them to the frame and calls build last, because build reads what was collected until
 * then. Confirming a text dialog validates its fields first, then emits done and closes the route
 * with the value; an option closes it directly. A text field grows with its wrapped lines and
 * posts layout requests, which the frame watches for on its content so that the box follows.
 */
#include "widgets/input_dialogs.h"

#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/list_item.h"
#include "widgets/overlay.h"
#include "widgets/theme.h"
#include "widgets/theme_follow.h"
#include "widgets/themed_label.h"
#include "widgets/widget_texts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <cmath>
#include <QTimer>
#include <QVBoxLayout>

// ---- DialogFrame ---------------------------------------------------------------

DialogFrame::DialogFrame(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    // The layout stays empty until build puts the dialog in it; without margins the frame is
    // exactly as large as the dialog.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Only stores the widget, so it has to come before build. Afterwards the dialog already holds the
// old content, while eventFilter would compare against the new one.
void DialogFrame::setContent(QWidget *content, std::optional<QMargins> insets)
{
    m_content = content;
    m_insets = insets;
}

// Actions are handed over once, in build, in the order they were added.
void DialogFrame::addAction(QWidget *action)
{
    m_actions.append(action);
}

void DialogFrame::build()
{
    // A second call does nothing, so a frame holds one dialog at most.
    if (m_dialog) return;
    // A frame without content gets an empty widget, which the filter below can then watch.
    if (!m_content) m_content = new QWidget;
    m_dialog = new CommonDialog(m_title, m_content, m_actions, m_insets, this);
    layout()->addWidget(m_dialog);
    m_content->installEventFilter(this);
}

// Searches the dialog's children on each call. The result can be null, before build for one, so
// callers check it.
QScrollArea *DialogFrame::scrollArea() const
{
    return m_dialog ? m_dialog->findChild<QScrollArea *>() : nullptr;
}

QSize DialogFrame::sizeHint() const
{
    return m_dialog ? m_dialog->sizeHint() : QWidget::sizeHint();
}

bool DialogFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Error lines appear and disappear: the dialog grows and shrinks with them.
    if (event->type() == QEvent::LayoutRequest && watched == m_content && m_dialog && parentWidget()) {
        m_dialog->setViewSize(m_dialog->viewSize());
        // The route places its content by the height the wrapped lines need.
        if (OverlayRoute *route = OverlayRoute::of(this); route && route->content() == this) {
            route->relayout();
            return QWidget::eventFilter(watched, event);
        }
        // Without a route around it the frame resizes itself about its own centre, and no larger
        // than its parent. With the centre at y 300 and a new height of 240 the top goes to 180.
        const QSize hint = sizeHint().boundedTo(parentWidget()->size());
        if (hint != size()) {
            const QPoint centre = geometry().center();
            setGeometry(QRect(QPoint(centre.x() - hint.width() / 2, centre.y() - hint.height() / 2), hint));
        }
    }
    // The request is only observed: the base class returns false, so the content still handles it
    // itself.
    return QWidget::eventFilter(watched, event);
}

// ---- TextField -------------------------------------------------------------------

TextField::TextField(const QString &label, const QString &value, int maxLines, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(label, this)), m_edit(new QPlainTextEdit(this)), m_suffix(new QLabel(this)),
      m_errorLabel(new StatusText(this)), m_maxLines(std::max(1, maxLines))
{
    const auto &theme = Theme::of(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(theme.text.bodySmall.font());
    m_label->setVisible(!label.isEmpty());
    m_edit->setAccessibleName(label);
    m_suffix->setTextFormat(Qt::PlainText);
    m_suffix->hide();
    m_errorLabel->setFont(theme.text.bodySmall.font());
    m_errorLabel->hide();
    // Set before textChanged is connected, so the starting value neither counts as touched nor
    // shows an error.
    m_edit->setPlainText(value);
    // Tab moves on to the next control instead of typing a tab character.
    m_edit->setTabChangesFocus(true);
    m_edit->setFont(theme.text.bodyLarge.font());
    followTheme(this, [this] {
        const auto &c = Theme::colors(this);
        QPalette errorPal = m_errorLabel->palette();
        errorPal.setColor(QPalette::WindowText, c.error);
        m_errorLabel->setPalette(errorPal);
        // Outlined border of the theme.
        const QString sheet = QStringLiteral("QPlainTextEdit { background: transparent; border: 1px solid %1;"
                                             " border-radius: 4px; padding: 4px 8px; color: %2; }")
                                  .arg(c.outline.name(), c.onSurface.name());
        m_edit->setStyleSheet(sheet);
        // One sheet serves both inputs, with the class name in the selector swapped. The password
        // field is null until setObscured makes it, and it copies the current sheet then.
        if (m_secret) m_secret->setStyleSheet(QString(sheet).replace(QLatin1String("QPlainTextEdit"), QLatin1String("QLineEdit")));
    });
    // The filter sees Enter before the editor would start a new line, and sees resizes, which
    // change how the text wraps.
    m_edit->installEventFilter(this);
    m_edit->moveCursor(QTextCursor::End);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_label);
    // Kept as a member so that setObscured can put the password field in the editor's place.
    auto *row = m_row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(m_edit, 1);
    row->addWidget(m_suffix);
    layout->addLayout(row);
    layout->addWidget(m_errorLabel);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        m_interacted = true;
        fitHeight();
        // Validation runs as soon as the user has touched the field.
        validate();
    });
    // The starting text was set before the connection above, so its height has to be fitted here.
    fitHeight();
}

QString TextField::text() const
{
    // Once there is a password field it alone holds the text; the hidden editor keeps what it had
    // at the switch.
    return m_secret ? m_secret->text() : m_edit->toPlainText();
}

void TextField::setText(const QString &text)
{
    // This goes through the input's change signal, so a new text set by code also marks the field
    // as touched and runs the validator.
    if (m_secret) m_secret->setText(text);
    else m_edit->setPlainText(text);
}

QWidget *TextField::input() const
{
    return m_secret ? static_cast<QWidget *>(m_secret) : m_edit;
}

// Works in one direction only: false, or a second true, changes nothing, and a hidden text cannot
// be shown again.
void TextField::setObscured(bool on)
{
    // A hidden text stays on one line, in a password field of its own.
    if (on == bool(m_secret) || !on) return;
    m_secret = new QLineEdit(this);
    m_secret->setEchoMode(QLineEdit::Password);
    m_secret->setFont(m_edit->font());
    m_secret->setStyleSheet(m_edit->styleSheet().replace(QLatin1String("QPlainTextEdit"), QLatin1String("QLineEdit")));
    m_secret->setPlaceholderText(m_edit->placeholderText());
    m_secret->setAccessibleName(m_edit->accessibleName());
    // Copied before textChanged is connected below, so taking over the text does not count as
    // typing.
    m_secret->setText(m_edit->toPlainText());
    m_row->insertWidget(0, m_secret, 1);
    m_edit->hide();
    connect(m_secret, &QLineEdit::textChanged, this, [this] {
        m_interacted = true;
        validate();
    });
    // The flag is read at each press, so setSubmitOnEnter may be called after this, as InputDialog
    // does.
    connect(m_secret, &QLineEdit::returnPressed, this, [this] {
        if (m_submitOnEnter) Q_EMIT submitted();
    });
    // Focus given to the whole field has to reach the password field, as the editor is hidden now.
    setFocusProxy(m_secret);
}

void TextField::setHint(const QString &hint)
{
    m_edit->setPlaceholderText(hint);
    if (m_secret) m_secret->setPlaceholderText(hint);
}

void TextField::setSuffix(const QString &suffix)
{
    m_suffix->setText(suffix);
    m_suffix->setVisible(!suffix.isEmpty());
}

// An empty text hides the line and clears the description, so the same call shows an error and
// takes it away.
void TextField::showError(const QString &error)
{
    m_error = error;
    m_errorLabel->setMessage(error);
    m_errorLabel->setVisible(!error.isEmpty());
    m_edit->setAccessibleDescription(error);
}

// Without a validator the field is valid. What counts is whether a message is present, not what it
// says: an empty message shows no line but still makes the field invalid.
bool TextField::validate()
{
    const auto message = m_validator ? m_validator(text()) : std::nullopt;
    showError(message.value_or(QString()));
    return !message.has_value();
}

void TextField::setMinLines(int lines)
{
    // With a limit of 5 lines, a request for 8 gives 5 and one for 0 gives 1. The constructor
    // keeps the limit at 1 or more, so the range is never reversed.
    m_minLines = std::clamp(lines, 1, m_maxLines);
    fitHeight();
}

void TextField::fitHeight()
{
    // Starts with one line and grows with the wrapped text up to the limit,
    // then scrolls inside the field. Lines count as laid out: a script
    // drawn in a fallback font (Korean) can stand taller than the field's
    // own font.
    const qreal own = QFontMetricsF(m_edit->font()).lineSpacing();
    qreal height = 0;
    int lines = 0;
    QAbstractTextDocumentLayout *laidOut = m_edit->document()->documentLayout();
    for (QTextBlock b = m_edit->document()->begin(); b.isValid() && lines < m_maxLines; b = b.next()) {
        laidOut->blockBoundingRect(b); // lays the block out at the editor's width
        const QTextLayout *layout = b.layout();
        const int count = layout ? layout->lineCount() : 0;
        // A block without laid-out lines still counts as one line of the field's own font.
        if (count == 0) {
            height += own;
            ++lines;
        }
        for (int i = 0; i < count && lines < m_maxLines; ++i, ++lines)
            height += std::max(own, layout->lineAt(i).height());
    }
    // With a line of 20, one line of text and a minimum of 3 lines, the height becomes 60 rather
    // than 20.
    height = std::max(height, own * m_minLines);
    // The text height alone would be too small. With a frame width of 1 and a document margin of 4
    // this adds 2 + 8 + 8 = 18, so a text height of 60 gives a field of 78.
    const int frame = 2 * m_edit->frameWidth() + int(2 * m_edit->document()->documentMargin()) + 8;
    const int wanted = int(std::ceil(height)) + frame;
    // Setting the height resizes the editor, which queues another call of this method. Stopping
    // when the height already fits ends that circle.
    if (m_edit->minimumHeight() == wanted && m_edit->maximumHeight() == wanted) return;
    m_edit->setFixedHeight(wanted);
    // The form around lays out again, a dialog's box included (it follows
    // a layout request on its content): a layout that was not active since
    // it last changed would not pass the request on by itself.
    updateGeometry();
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    // DialogFrame listens on its content only. In InputDialog that is this field, but in AddDialog
    // it is the widget around the fields, so the parent needs a request as well.
    if (parentWidget()) QCoreApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
}

bool TextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return is the main key and Enter the one on the keypad. Modifiers are not looked at, so
        // Shift with Enter submits too.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && m_submitOnEnter) {
            Q_EMIT submitted();
            // Taking the event keeps the line break out of the text.
            return true;
        }
    }
    // The editor wraps its lines at the new width only in its own resize
    // handling, after this filter: count them once it has.
    if (watched == m_edit && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, [this] { fitHeight(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// ---- InputDialog -------------------------------------------------------------------

InputDialog::InputDialog(InputDialogOptions options, QWidget *parent)
    : DialogFrame(options.title, parent), m_options(std::move(options))
{
    const auto &texts = WidgetTexts::current();
    // From here on everything is read from m_options, as the parameter was moved into it. The
    // field grows to five lines at most.
    m_field = new TextField(m_options.labelText.value_or(QString()), m_options.value, 5);
    m_field->setValidator(m_options.validator);
    // Without a label the editor would have no accessible name, so the dialog's title stands in.
    if (!m_options.labelText) m_field->editor()->setAccessibleName(m_options.title);
    // The password field takes its name from the editor it replaces.
    m_field->setObscured(m_options.obscureText);
    if (m_options.hintText) m_field->setHint(*m_options.hintText);
    if (m_options.suffixText) m_field->setSuffix(*m_options.suffixText);
    m_field->setSubmitOnEnter(true);
    connect(m_field, &TextField::submitted, this, &InputDialog::handleUpdate);
    setContent(m_field);
    // Reset is offered when the text differs from the reset value as built.
    if (m_options.resetValue && m_field->text() != *m_options.resetValue) {
        // With the value 8080 and the reset value 80 the button is made. When both are equal
        // m_reset stays null, even if the text is edited later.
        m_reset = new MaterialButton(texts.reset, MaterialButton::Kind::text);
        connect(m_reset, &QAbstractButton::clicked, this, &InputDialog::handleReset);
        addAction(m_reset);
    }
    m_submit = new MaterialButton(texts.submit, MaterialButton::Kind::text);
    connect(m_submit, &QAbstractButton::clicked, this, &InputDialog::handleUpdate);
    addAction(m_submit);
    build();
    // Comes after setObscured, so that input() already gives the password field when the text is
    // hidden.
    setFocusProxy(m_field->input());
}

// An empty text that was submitted still closes with a value, which lets the caller tell it from a
// dismissed dialog.
void InputDialog::finish(std::optional<QString> value)
{
    Q_EMIT done(value);
    OverlayRoute::closeFrom(this, value ? RouteValue(QVariant(*value)) : RouteValue());
}

void InputDialog::handleUpdate()
{
    // An invalid text leaves the dialog open with its error line showing.
    if (!m_field->validate()) return;
    finish(m_field->text()); // as typed, not trimmed
}

// Closes with the reset value itself: the edited text is dropped and the validator is not asked.
void InputDialog::handleReset()
{
    if (m_options.resetValue) finish(*m_options.resetValue);
}

// ---- AddDialog --------------------------------------------------------------------

AddDialog::AddDialog(const QString &title, std::optional<Field> keyField, Field valueField, QWidget *parent)
    : DialogFrame(title, parent)
{
    const WidgetTexts &texts = WidgetTexts::current();
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Puts an emptiness check behind the field's own validator, whose message comes first. Both
    // are captured by value because the check runs long after this constructor has returned.
    auto withEmptyCheck = [](Validator own, QString name) -> Validator {
        return [own, name](const QString &text) -> std::optional<QString> {
            if (own) {
                if (auto message = own(text)) return message;
            }
            // The text is not trimmed, so a single space counts as filled in.
            if (text.isEmpty()) return WidgetTexts::current().emptyTip(name);
            return std::nullopt;
        };
    };
    if (keyField) {
        m_key = new TextField(keyField->label, keyField->value, 3);
        m_key->setValidator(withEmptyCheck(keyField->validator, texts.key));
        layout->addWidget(m_key);
    }
    m_value = new TextField(valueField.label, valueField.value, 3);
    m_value->setValidator(withEmptyCheck(valueField.validator, texts.value));
    // Enter submits from the value field only; in the key field it starts a new line.
    m_value->setSubmitOnEnter(true);
    connect(m_value, &TextField::submitted, this, &AddDialog::submit);
    layout->addWidget(m_value);
    setContent(content);
    m_confirm = new MaterialButton(texts.confirm, MaterialButton::Kind::text);
    connect(m_confirm, &QAbstractButton::clicked, this, &AddDialog::submit);
    addAction(m_confirm);
    build();
    setFocusProxy(m_key ? m_key->editor() : m_value->editor());
}

void AddDialog::submit()
{
    // Both fields are validated before either answer is used, so both errors show at once. Joined
    // in one condition, a bad key would keep the value from being checked.
    const bool keyOk = !m_key || m_key->validate();
    const bool valueOk = m_value->validate();
    if (!keyOk || !valueOk) return;
    const QPair<QString, QString> pair(m_key ? m_key->text() : QString(), m_value->text());
    Q_EMIT done(pair);
    // With a key the route carries a list of two strings, without one a plain string. addResult
    // tells the two cases apart by that type, so both sides must change together.
    QVariant v;
    if (m_key) v = QVariant::fromValue(QStringList{pair.first, pair.second});
    else v = pair.second;
    OverlayRoute::closeFrom(this, RouteValue(v));
}

// ---- OptionsDialog ----------------------------------------------------------------

OptionsDialog::OptionsDialog(const QString &title, const QStringList &labels, std::optional<int> current,
                             QWidget *parent)
    : DialogFrame(title, parent), m_current(current)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const int index = int(i);
        ListItemOptions o;
        o.title = labels[i];
        o.padding = QMargins(12, 0, 16, 0);
        o.horizontalTitleGap = 8;
        o.minVerticalPadding = 12;
        RadioDelegate radio;
        // Without a current option no circle is filled.
        radio.selected = current && *current == index;
        // Toggleable: the current option's circle reports no choice.
        radio.onRadio = [this, index](bool deselect) { choose(deselect ? std::nullopt : std::optional<int>(index)); };
        radio.onTap = [this, index] { choose(index); };
        o.delegate = radio;
        auto *row = new ListItem(o);
        row->installEventFilter(this);
        m_rows.append(row);
        layout->addWidget(row);
    }
    setContent(content, QMargins(8, 16, 8, 16));
    build();
    // The focus starts on the current option, as in a radio group.
    if (!m_rows.isEmpty()) setFocusProxy(m_rows.value(current.value_or(0), m_rows.first()));
}

bool OptionsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The arrows move through the options (the scroll area around them
    // would take them to scroll).
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Anything that is not one of the rows, such as the dialog's content, gives -1 here and
        // goes on to the frame.
        const qsizetype at = m_rows.indexOf(qobject_cast<ListItem *>(watched));
        if (at >= 0 && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            const qsizetype next = key == Qt::Key_Down ? at + 1 : at - 1;
            // The focus does not wrap around. At either end the key is still taken, so the list
            // does not scroll instead.
            if (next >= 0 && next < m_rows.size()) m_rows[next]->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // The frame's filter must still run, since it follows the content's layout requests.
    return DialogFrame::eventFilter(watched, event);
}

void OptionsDialog::choose(std::optional<int> index)
{
    Q_EMIT done(index);
    // A choice is an engaged value even for the first ("Default") option;
    // only dismissal and the toggled-off radio leave the result empty.
    OverlayRoute::closeFrom(this, index ? RouteValue(QVariant(*index)) : RouteValue());
}

void OptionsDialog::scrollToCurrent()
{
    // An index outside the list is tolerated and leaves the list where it is.
    if (!m_current || *m_current < 0 || *m_current >= m_rows.size()) return;
    QWidget *row = m_rows[*m_current];
    if (!scrollArea()) return;
    QScrollBar *bar = scrollArea()->verticalScrollBar();
    // Measured inside the scrolled widget, so the present scroll position does not matter. The row
    // goes to the top of the view where it can: at y 288 with a maximum of 200 the bar stops at
    // 200.
    const int y = row->mapTo(scrollArea()->widget(), QPoint(0, 0)).y();
    bar->setValue(std::min(y, bar->maximum()));
}

void OptionsDialog::showEvent(QShowEvent *event)
{
    DialogFrame::showEvent(event);
    // Waits for one turn of the event loop, so that the layout can settle before the row's place
    // is measured.
    QTimer::singleShot(0, this, &OptionsDialog::scrollToCurrent);
}

void OptionsDialog::resizeEvent(QResizeEvent *event)
{
    DialogFrame::resizeEvent(event);
    // A new size can change the scroll range, so the current option is brought up again.
    scrollToCurrent();
}

// ---- showing -------------------------------------------------------------------------

RouteResult showInputDialog(QWidget *context, InputDialogOptions options)
{
    return showCommonDialog(context, new InputDialog(std::move(options)));
}

RouteResult showAddDialog(QWidget *context, const QString &title, std::optional<Field> keyField, Field valueField)
{
    return showCommonDialog(context, new AddDialog(title, std::move(keyField), std::move(valueField)));
}

RouteResult showOptionsDialog(QWidget *context, const QString &title, const QStringList &labels,
                              std::optional<int> current, DialogOptions dialogOptions)
{
    return showCommonDialog(context, new OptionsDialog(title, labels, current), dialogOptions);
}

std::optional<QString> inputResult(const RouteValue &v)
{
    if (!v) return std::nullopt;
    return v->toString();
}

std::optional<QPair<QString, QString>> addResult(const RouteValue &v)
{
    if (!v) return std::nullopt;
    // The list of a key and value becomes the pair; a list of another length counts as no result.
    // A plain string such as "a" becomes an empty key with the value "a".
    if (v->typeId() == QMetaType::QStringList) {
        const QStringList pair = v->toStringList();
        if (pair.size() == 2) return qMakePair(pair[0], pair[1]);
        return std::nullopt;
    }
    return qMakePair(QString(), v->toString());
}

std::optional<int> optionsResult(const RouteValue &v)
{
    // An invalid variant counts as no choice too: toInt would turn it into 0, which is the first
    // option.
    if (!v || !v->isValid()) return std::nullopt;
    return v->toInt();
}
