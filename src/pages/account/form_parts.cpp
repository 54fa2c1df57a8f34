/*
 * Holds small helpers for account forms and the builder that stacks a form in the column of an
 * AuthLayout. The add calls append widgets without texts and record their gaps; retranslate() then
 * supplies texts, fonts and colours and ends in applyGaps(). An event filter on the widgets that
 * gaps follow calls applyGaps() again when one shows or hides. The frame's layout mode, wide or
 * narrow, is read anew on each pass, so a change of layout needs another retranslate().
 */
#include "pages/account/form_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "pages/account/auth_layout.h"
#include "widgets/buttons.h"
#include "widgets/form_field.h"
#include "widgets/page_stack.h"

namespace formparts {

// Refuses only a text of length zero: a single space passes, as nothing is trimmed.
std::function<std::optional<QString>(const QString &)> requiredText(std::function<QString()> message)
{
    return [message = std::move(message)](const QString &text) -> std::optional<QString> {
        if (text.isEmpty()) return message();
        return std::nullopt;
    };
}

// Links neighbours pair by pair, so seven widgets make six links. A list of one or none does
// nothing.
void chainTabOrder(const QList<QWidget *> &widgets)
{
    for (qsizetype i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets.at(i - 1), widgets.at(i));
}

// Does nothing when the page is not inside a page stack.
void closePage(QWidget *page)
{
    if (PageStack *stack = PageStack::of(page)) stack->pop();
}

// Fields without a message are left alone, so a recheck does not raise errors on a form the user
// has not filled in yet.
void recheckShownErrors(const QList<FormField *> &fields)
{
    for (FormField *field : fields) {
        if (!field->error().isEmpty()) field->validate();
    }
}

// The column's layout owns the spacer; this keeps a plain pointer to resize it. A gap whose
// follows is null counts as shown, and a followed widget that has been deleted reads as null too.
struct AuthForm::TrackedGap {
    QSpacerItem *item;
    Gap gap;
    QPointer<QWidget> follows;
};

namespace {
// Sizes the form's gaps again when a widget they follow shows or hides (the
// error banner, a field the panel's settings leave out).
class AuthGapWatch : public QObject {
public:
    AuthGapWatch(QObject *parent, std::function<void()> apply) : QObject(parent), m_apply(std::move(apply)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // These events report a child's own show or hide even while its page is not on screen, so
        // the gaps are right before the page first appears.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) m_apply();
        return false;
    }

private:
    std::function<void()> m_apply;
};
} // namespace

AuthForm::AuthForm(AuthLayout *frame) : m_frame(frame), m_gapWatch(new AuthGapWatch(frame, [this] { applyGaps(); }))
{
}

// When the frame went first it has already deleted the watch, its child; the QPointer then reads
// null and the delete does nothing.
AuthForm::~AuthForm()
{
    // The frame may outlive the form for a moment (its page is torn down
    // child first): nothing may call back into a form that is gone.
    delete m_gapWatch.data();
}

QVBoxLayout *AuthForm::column() const
{
    return m_frame->column();
}

// Starts at the full size for the layout in force, even if the followed widget is hidden;
// applyGaps() corrects that later.
void AuthForm::addGap(Gap gap, QWidget *follows)
{
    auto *item = new QSpacerItem(0, m_frame->isWideLayout() ? gap.wide : gap.narrow, QSizePolicy::Minimum,
                                 QSizePolicy::Fixed);
    column()->addSpacerItem(item);
    m_gaps.append({item, gap, follows});
    if (follows) follows->installEventFilter(m_gapWatch);
}

void AuthForm::applyGaps()
{
    const bool wide = m_frame->isWideLayout();
    bool changed = false;
    for (const TrackedGap &g : std::as_const(m_gaps)) {
        // Asks for visibility relative to the frame: isVisible() would be false for the whole form
        // while the page is off screen, and would close the gaps.
        const bool shown = !g.follows || g.follows->isVisibleTo(m_frame);
        const int px = !shown ? 0 : wide ? g.gap.wide : g.gap.narrow;
        if (g.item->sizeHint().height() == px) continue;
        g.item->changeSize(0, px, QSizePolicy::Minimum, QSizePolicy::Fixed);
        changed = true;
    }
    // A spacer's new size takes effect only once its layout is invalidated; one call serves all
    // the changed gaps.
    if (changed) column()->invalidate();
}

void AuthForm::addHeading(bool titleWideOnly, Gap underTitle, Gap underSubtitle)
{
    m_titleWideOnly = titleWideOnly;
    m_title = plainLabel();
    m_subtitle = plainLabel();
    if (titleWideOnly) {
        m_frame->hideWhenNarrow(m_title);
        m_frame->hideWhenNarrow(m_subtitle);
    }
    column()->addWidget(m_title);
    addGap(underTitle, m_title);
    column()->addWidget(m_subtitle);
    addGap(underSubtitle, m_subtitle);
}

ErrorBanner *AuthForm::addBanner(Gap after)
{
    auto *banner = new ErrorBanner;
    column()->addWidget(banner);
    addGap(after, banner);
    return banner;
}

FormField *AuthForm::addField(IconGlyph icon, Gap after)
{
    QLabel *caption = plainLabel();
    // Captions and fields are appended together, so the same index in both lists means the same
    // field. retranslate() relies on this.
    m_captions.append(caption);
    m_frame->hideWhenNarrow(caption);
    column()->addWidget(caption);
    // Follows the caption, so in the narrow layout, where the caption hides, the 6 pixels close to
    // 0.
    addGap({6, 6}, caption);
    auto *field = new FormField(icon, QString());
    m_fields.append(field);
    column()->addWidget(field);
    addGap(after, field);
    return field;
}

FormButton *AuthForm::addSubmit(IconGlyph icon, Gap before)
{
    // The default of {0, 0} adds no spacer at all.
    if (before.wide > 0 || before.narrow > 0) addGap(before);
    auto *button = new FormButton(QString(), icon);
    column()->addWidget(button);
    column()->addSpacing(12);
    return button;
}

MaterialButton *AuthForm::addFooter()
{
    m_footerText = plainLabel();
    m_footerText->setWordWrap(false);
    auto *button = new MaterialButton(QString(), MaterialButton::Kind::text);
    column()->addWidget(new WrapRow({m_footerText, button}, WrapRow::Align::centre));
    return button;
}

WrapRow *AuthForm::addLinks(QList<QWidget *> links)
{
    auto *row = new WrapRow(std::move(links), WrapRow::Align::spread);
    column()->addWidget(row);
    return row;
}

MaterialButton *AuthForm::addBackButton()
{
    auto *back = new MaterialButton(QString(), MaterialButton::Kind::tonal);
    back->setIconGlyph(IconGlyph::arrowBack);
    m_frame->setTopLeft(back);
    return back;
}

void AuthForm::addSpacing(int px)
{
    column()->addSpacing(px);
}

void AuthForm::addWidget(QWidget *w)
{
    column()->addWidget(w);
}

void AuthForm::addLayout(QBoxLayout *layout)
{
    column()->addLayout(layout);
}

void AuthForm::retranslate(const QString &title, const QString &subtitle, const QList<FieldTexts> &fields,
                           const QString &footer)
{
    const bool wide = m_frame->isWideLayout();
    const auto &theme = Theme::of(m_frame);
    if (m_title) {
        m_title->setText(title);
        m_subtitle->setText(subtitle);
        // The sign-in page keeps its title in both layouts, larger when wide.
        const TextStyle &titleStyle = !m_titleWideOnly && wide ? theme.text.headlineLarge : theme.text.headlineMedium;
        // With a wide-only title the styles stay headlineMedium and bodyLarge. Otherwise wide
        // gives headlineLarge with bodyLarge, and narrow gives headlineMedium with bodyMedium.
        paint(m_title, titleStyle, theme.colors.primary, true);
        paint(m_subtitle, !m_titleWideOnly && !wide ? theme.text.bodyMedium : theme.text.bodyLarge,
              theme.colors.onSurfaceVariant);
        // Narrow, the frame shows it above the card, under the title.
        if (m_titleWideOnly) m_frame->setNarrowSubtitle(subtitle);
    }
    // Stops at the shorter list: with three fields and two texts, the third field keeps what it
    // had.
    for (qsizetype i = 0; i < m_fields.size() && i < fields.size(); ++i) {
        const FieldTexts &texts = fields.at(i);
        m_captions.at(i)->setText(texts.caption);
        paint(m_captions.at(i), theme.text.titleMedium, theme.colors.onSurface);
        // Wide, the caption stands above the box, so the inner label is emptied; the accessible
        // label is set in both layouts.
        m_fields.at(i)->setInnerLabel(wide ? QString() : texts.caption);
        m_fields.at(i)->setAccessibleLabel(texts.caption);
        m_fields.at(i)->setHint(texts.hint);
    }
    if (m_footerText) {
        m_footerText->setText(footer);
        paint(m_footerText, theme.text.bodyMedium, theme.colors.onSurfaceVariant);
    }
    // Comes last because a change of layout switches each gap between its wide and narrow size.
    applyGaps();
}

} // namespace formparts
