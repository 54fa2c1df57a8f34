/*
 * Builds a form field from a self-painted box, a line edit whose hint can wrap, and an error line
 * below. Text and Enter come from the edit and are passed on as the field's own signals. Changes
 * of theme, focus and enabled state all lead to restyle(), which sets fonts and palettes and then
 * tells the box to look at its state again. The box reads focus from the edit and the error from
 * its "hasError" property, so that property has to be set before stateChanged() is called.
 */
#include "widgets/form_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "common/color_ext.h"
#include "widgets/animation.h"
#include "widgets/buttons.h"
#include "widgets/theme.h"
#include "widgets/themed_label.h"

namespace {
constexpr int kFieldRadius = 12;
constexpr int kFieldIcon = 20;

// The box paints its own outline: 1 px outline, 2 px primary while focused;
// in error 1 px, 2 px while focused, in the error colour. Animated, it
// moves between these over a time instead of jumping.
class FieldBox : public QWidget {
public:
    explicit FieldBox(QLineEdit *edit, QWidget *parent) : QWidget(parent), m_edit(edit) {}

    void setChangeMs(int ms)
    {
        // Only the first call with a positive time has an effect; later ones neither change the
        // time nor end the animation.
        if (ms <= 0 || m_focus) return;
        m_focus = new AnimationController(ms, this);
        m_error = new AnimationController(ms, this);
        for (AnimationController *a : {m_focus, m_error})
            connect(a, &AnimationController::valueChanged, this, [this] { update(); });
        // Both controllers begin at the state the field is in now, so a field already focused or
        // in error keeps its look.
        m_focus->setValue(m_edit->hasFocus() ? 1 : 0);
        m_error->setValue(property("hasError").toBool() ? 1 : 0);
    }

    // Focus or error came or went.
    void stateChanged()
    {
        if (m_focus) {
            const auto toward = [](AnimationController *a, bool on) {
                // restyle() calls this for reasons other than focus or error too, so a controller
                // already heading the right way is left to run on.
                if (on && !a->isForwardOrCompleted()) a->forward();
                if (!on && a->isForwardOrCompleted()) a->reverse();
            };
            toward(m_focus, m_edit->hasFocus());
            toward(m_error, property("hasError").toBool());
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto &c = Theme::colors(this);
        // Without controllers the values are just 0 or 1, and the look jumps.
        const double focused = m_focus ? m_focus->value() : m_edit->hasFocus() ? 1 : 0;
        const double error = m_error ? m_error->value() : property("hasError").toBool() ? 1 : 0;
        QColor fill = c.onSurface;
        fill.setAlphaF(isEnabled() ? 0.05f : 0.03f);
        const auto mix = [](const QColor &from, const QColor &to, double t) {
            // Lays the target colour over the start colour with t as its opacity: t = 0.5 gives an
            // alpha of 128 of 255.
            return colorext::over(colorext::withAlpha(to, int(std::lround(255 * t))), from);
        };
        // The error is mixed in last, so at full strength it covers the primary colour of the
        // focus; focus then shows by the line's width alone.
        QColor border = mix(mix(c.outline, c.primary, focused), c.error, error);
        if (!isEnabled()) border.setAlphaF(0.4f);
        const double w = 1 + focused;
        p.setPen(QPen(border, w));
        p.setBrush(fill);
        // A stroke lies half on each side of its path. Moving the path in by w / 2 (1 px at the
        // focused width of 2) keeps all of it inside the widget, where it is not clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), kFieldRadius, kFieldRadius);
    }

private:
    QLineEdit *m_edit;
    AnimationController *m_focus = nullptr;
    AnimationController *m_error = nullptr;
};
} // namespace

// ---- FieldEdit --------------------------------------------------------------------

FieldEdit::FieldEdit(QWidget *parent) : QLineEdit(parent)
{
    // A hint over several lines starts where the typed text starts.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The hint can cover far more than the line being typed, so the whole edit is repainted when
    // the text starts or stops being empty.
    connect(this, &QLineEdit::textChanged, this, [this] { update(); });
}

void FieldEdit::setHint(const QString &hint)
{
    if (hint == placeholderText()) return;
    setPlaceholderText(hint);
    updateGeometry();
}

void FieldEdit::setHintColor(const QColor &color)
{
    m_hintColor = color;
    update();
}

QRect FieldEdit::textArea(int width) const
{
    // As QLineEdit lays out its text: the contents, less the text margins,
    // 2 px in from the sides and 1 px from the top.
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // Uses the width passed in, not the current one, because a layout asks heightForWidth() about
    // widths the edit does not have yet.
    panel.rect = QRect(0, 0, width, std::max(height(), 1));
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    r = r.marginsRemoved(textMargins());
    return r.adjusted(2, 1, -2, 0);
}

int FieldEdit::hintHeight(int textWidth) const
{
    // With no hint or no room for text the answer is 0, and heightForWidth() falls back to the
    // height of one line.
    if (placeholderText().isEmpty() || textWidth <= 0) return 0;
    QTextLayout layout;
    return int(std::ceil(layOutAnywhere(layout, placeholderText(), font(), textWidth)));
}

int FieldEdit::heightForWidth(int width) const
{
    const int single = QLineEdit::sizeHint().height();
    const QRect area = textArea(width);
    // What lies round the text (frame, margins) stays as for one line.
    const int around = single - QFontMetrics(font()).height();
    // With a one-line size hint of 30 and a font height of 20, 10 lies around the text; a hint
    // laid out 60 high then needs 70. A short hint never makes the edit lower than one line.
    return std::max(single, hintHeight(area.width()) + around);
}

QSize FieldEdit::sizeHint() const
{
    QSize s = QLineEdit::sizeHint();
    // Based on the width the edit has at this moment; resizeEvent() asks for a new layout when
    // another width changes the result.
    s.setHeight(heightForWidth(width()));
    return s;
}

QSize FieldEdit::minimumSizeHint() const
{
    QSize s = QLineEdit::minimumSizeHint();
    // The minimum grows with the hint as well, so a layout does not squeeze the wrapped lines
    // away.
    s.setHeight(std::max(s.height(), heightForWidth(width())));
    return s;
}

void FieldEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // Another width can take another number of lines.
    const int needed = heightForWidth(width());
    // Only a changed height asks for a new layout, or each resize would set off another one. The
    // initial -1 makes the first resize count as a change.
    if (needed != m_laidOutHeight) {
        m_laidOutHeight = needed;
        updateGeometry();
    }
}

void FieldEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateGeometry();
}

void FieldEdit::paintEvent(QPaintEvent *event)
{
    // The base class paints first and the hint goes on top. Its own one-line placeholder stays
    // unseen because restyle() makes that palette colour transparent.
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || placeholderText().isEmpty()) return;
    QPainter p(this);
    p.setPen(m_hintColor);
    p.setFont(font());
    const QRect area = textArea(width());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    // The lines drawn here must break as those measured in hintHeight() do, or the hint would not
    // fit the height reserved for it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.drawText(QRectF(area.x(), area.y(), area.width(), height() - area.y()), placeholderText(), option);
}

// ---- FormField --------------------------------------------------------------------

FormField::FormField(IconGlyph icon, const QString &hint, const QString &innerLabel, QWidget *parent)
    : QWidget(parent), m_edit(new FieldEdit), m_glyph(icon)
{
    // The edit is created before the box, which reads the focus from it, and has no parent until
    // the box's layout takes it in below.
    m_box = new FieldBox(m_edit, this);
    m_box->setMinimumHeight(56);
    // Never squeezed below what its caption and text need (CJK fonts are
    // taller): a form that does not fit scrolls instead.
    m_box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_icon = new QLabel(m_box);
    m_icon->setFixedSize(kFieldIcon, kFieldIcon);
    m_inner = new QLabel(innerLabel);
    m_inner->setTextFormat(Qt::PlainText);
    // Only hidden here: shown before the layout takes it in, it would flash
    // up as a window of its own.
    if (innerLabel.isEmpty()) m_inner->hide();
    m_edit->setHint(hint);
    m_edit->setFrame(false);
    // The caption names the text box for screen readers, or the hint where there is no caption.
    // Later calls of setInnerLabel() and setHint() leave this name alone; setAccessibleLabel()
    // changes it.
    m_edit->setAccessibleName(innerLabel.isEmpty() ? hint : innerLabel);
    // Focus events go to the edit and not to this widget, so the filter is how the field learns of
    // them.
    m_edit->installEventFilter(this);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addWidget(m_inner);
    m_prefix = new QLabel;
    m_prefix->setTextFormat(Qt::PlainText);
    m_prefix->hide();
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(m_prefix);
    line->addWidget(m_edit, 1);
    texts->addLayout(line);

    m_row = new QHBoxLayout(m_box);
    m_row->setContentsMargins(14, 6, 8, 6);
    m_row->setSpacing(12);
    m_row->addWidget(m_icon);
    m_row->addLayout(texts, 1);

    m_errorLabel = new StatusText;
    m_errorLabel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_box);
    layout->addWidget(m_errorLabel);

    setFocusProxy(m_edit);
    // Fires for changes made through setText() as well as for typing.
    connect(m_edit, &QLineEdit::textChanged, this, &FormField::textChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, &FormField::submitted);
    connect(&Theme::instance(), &Theme::changed, this, &FormField::restyle);
    // Comes last, as it touches the labels, the edit and the box created above.
    restyle();
}

QString FormField::text() const
{
    return m_edit->text();
}

void FormField::setText(const QString &text)
{
    m_edit->setText(text);
}

void FormField::setHint(const QString &hint)
{
    m_edit->setHint(hint);
}

void FormField::setInnerLabel(const QString &label)
{
    m_inner->setText(label);
    m_inner->setVisible(!label.isEmpty());
}

void FormField::setPrefix(const QString &prefix)
{
    // The prefix is a label beside the edit, so text() does not include it and the check does not
    // see it.
    m_prefix->setText(prefix);
    m_prefix->setVisible(!prefix.isEmpty());
}

void FormField::setAccessibleLabel(const QString &name)
{
    m_edit->setAccessibleName(name);
}

bool FormField::validate()
{
    // A field without a check is valid. What counts is whether the check returns a message at all:
    // even an empty one makes the result false, though no error line is shown for it.
    const std::optional<QString> message = m_check ? m_check(text()) : std::nullopt;
    setError(message.value_or(QString()));
    return !message;
}

void FormField::setError(const QString &message)
{
    m_error = message;
    m_errorLabel->setMessage(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    // Heard again with the field when the focus comes back to it.
    m_edit->setAccessibleDescription(m_error);
    // The box takes the error state from this property, so it is set before stateChanged() reads
    // it.
    m_box->setProperty("hasError", !m_error.isEmpty());
    static_cast<FieldBox *>(m_box)->stateChanged();
}

void FormField::clearError()
{
    m_error.clear();
    m_errorLabel->hide();
    m_edit->setAccessibleDescription(QString());
    m_box->setProperty("hasError", false);
    static_cast<FieldBox *>(m_box)->stateChanged();
}

void FormField::setSecret(bool secret, const QString &showLabel)
{
    if (!secret) {
        setObscured(false);
        return;
    }
    // The eye is made on the first call and reused after that, so the toggled signal is connected
    // just once.
    if (!m_eye) {
        m_eye = new IconButton(IconGlyph::visibility, m_box);
        m_eye->setAccessibleName(showLabel);
        m_eye->setToolTip(showLabel);
        m_eye->setCheckable(true);
        m_row->addWidget(m_eye);
        // Checked means shown. A press on the eye of a hidden text gives shown = true, so
        // setObscured(false) switches the edit to normal echo.
        connect(m_eye, &QAbstractButton::toggled, this, [this](bool shown) { setObscured(!shown); });
    }
    setObscured(true);
    // A newly made eye gets its colour here.
    restyle();
}

bool FormField::isObscured() const
{
    return m_edit->echoMode() == QLineEdit::Password;
}

void FormField::setObscured(bool on)
{
    m_edit->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
    if (m_eye) {
        // The open eye offers to show a hidden text, the crossed one to hide it.
        m_eye->setGlyph(on ? IconGlyph::visibility : IconGlyph::visibilityOff);
        // Also called from the eye's own toggled signal and from setSecret(). The blocker keeps
        // setChecked() from emitting toggled and coming back into this method.
        const QSignalBlocker block(m_eye);
        m_eye->setChecked(!on);
    }
}

void FormField::addTrailing(QWidget *w)
{
    // Keeps the eye last whatever the order of calls: a widget added later goes in before it, and
    // an eye made later is appended by setSecret().
    const int at = m_eye ? m_row->indexOf(m_eye) : m_row->count();
    m_row->insertWidget(at, w);
}

void FormField::restyle()
{
    const auto &theme = Theme::of(this);
    const auto &c = theme.colors;
    // Drawn for the current pixel ratio and enabled state, which is why changeEvent() calls this
    // method when the field is enabled or disabled.
    m_icon->setPixmap(icons::pixmap(m_glyph, kFieldIcon, isEnabled() ? c.onSurfaceVariant : c.outline,
                                    devicePixelRatioF()));
    m_inner->setFont(theme.text.bodySmall.font());
    QPalette innerPal = m_inner->palette();
    // The caption follows the focus, so each focus change has to run through here and not just
    // repaint the box.
    innerPal.setColor(QPalette::WindowText, m_edit->hasFocus() ? c.primary : c.onSurfaceVariant);
    m_inner->setPalette(innerPal);
    m_edit->setFont(theme.text.bodyLarge.font());
    m_prefix->setFont(theme.text.bodyLarge.font());
    QPalette prefixPal = m_prefix->palette();
    prefixPal.setColor(QPalette::WindowText, c.onSurfaceVariant);
    m_prefix->setPalette(prefixPal);
    // Colours by palette alone (the edit has no frame, so no panel is
    // filled): a style sheet would keep the colours of the theme it was
    // first polished in across a live switch.
    QPalette editPal;
    editPal.setColor(QPalette::Text, c.onSurface);
    // The hint is drawn by the edit itself, wrapped.
    editPal.setColor(QPalette::PlaceholderText, Qt::transparent);
    m_edit->setHintColor(c.onSurfaceVariant);
    editPal.setColor(QPalette::Base, Qt::transparent);
    editPal.setColor(QPalette::Window, Qt::transparent);
    m_edit->setPalette(editPal);
    m_errorLabel->setFont(theme.text.bodySmall.font());
    QPalette errorPal = m_errorLabel->palette();
    errorPal.setColor(QPalette::WindowText, c.error);
    m_errorLabel->setPalette(errorPal);
    if (m_eye) m_eye->setColor(c.primary);
    // Passes the new state on to the box, which starts its animation if it has one and repaints in
    // the current theme either way.
    static_cast<FieldBox *>(m_box)->stateChanged();
}

void FormField::setAnimatedBox(int ms)
{
    static_cast<FieldBox *>(m_box)->setChangeMs(ms);
}

bool FormField::eventFilter(QObject *watched, QEvent *event)
{
    // Qt moves the focus before it sends these events, so hasFocus() already gives the new state
    // here although the filter runs ahead of the edit. The event is not consumed, and the edit
    // still handles it.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) restyle();
    return QWidget::eventFilter(watched, event);
}

void FormField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) restyle();
    QWidget::changeEvent(event);
}

// Draws nothing itself: the box, the labels and the edit are children that paint themselves.
void FormField::paintEvent(QPaintEvent *)
{
}
