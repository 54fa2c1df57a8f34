#include "pages/account/form_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "pages/account/auth_layout.h"
#include "widgets/buttons.h"
#include "widgets/form_field.h"
#include "widgets/page_stack.h"

namespace formparts {

std::function<std::optional<QString>(const QString &)> requiredText(std::function<QString()> message)
{
    return [message = std::move(message)](const QString &text) -> std::optional<QString> {
        if (text.isEmpty()) return message();
        return std::nullopt;
    };
}

void chainTabOrder(const QList<QWidget *> &widgets)
{
    for (qsizetype i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets.at(i - 1), widgets.at(i));
}

void closePage(QWidget *page)
{
    if (PageStack *stack = PageStack::of(page)) stack->pop();
}

void recheckShownErrors(const QList<FormField *> &fields)
{
    for (FormField *field : fields) {
        if (!field->error().isEmpty()) field->validate();
    }
}

namespace {
constexpr int kWrapSpacing = 8;
}

WrapRow::WrapRow(QList<QWidget *> items, bool spread, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_spread(spread)
{
    for (QWidget *w : m_items) w->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool WrapRow::fits(int width) const
{
    int sum = 0;
    for (QWidget *w : m_items) {
        if (!w->isVisibleTo(this)) continue;
        if (sum > 0) sum += kWrapSpacing;
        sum += w->sizeHint().width();
    }
    return sum <= width;
}

int WrapRow::heightForWidth(int width) const
{
    int across = 0;
    int down = 0;
    for (QWidget *w : m_items) {
        if (!w->isVisibleTo(this)) continue;
        const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
        across = std::max(across, w->sizeHint().height());
        down += (down > 0 ? kWrapSpacing / 2 : 0) + h;
    }
    return fits(width) ? across : down;
}

QSize WrapRow::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (QWidget *w : m_items) {
        if (!w->isVisibleTo(this)) continue;
        if (width > 0) width += kWrapSpacing;
        width += w->sizeHint().width();
        height = std::max(height, w->sizeHint().height());
    }
    return {width, height};
}

QSize WrapRow::minimumSizeHint() const
{
    int width = 0;
    for (QWidget *w : m_items) width = std::max(width, w->isVisibleTo(this) ? w->minimumSizeHint().width() : 0);
    return {std::min(width, 120), 0};
}

void WrapRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool WrapRow::event(QEvent *event)
{
    // A child changed its text or was shown: place again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void WrapRow::place()
{
    // The layout above keeps the height the row needs at its width.
    const int needed = heightForWidth(width());
    if (minimumHeight() != needed) setMinimumHeight(needed);
    QList<QWidget *> shown;
    for (QWidget *w : m_items) {
        if (w->isVisibleTo(this)) shown << w;
    }
    if (fits(width())) {
        const int rowHeight = height();
        int total = 0;
        for (QWidget *w : shown) total += w->sizeHint().width();
        total += kWrapSpacing * std::max<qsizetype>(0, shown.size() - 1);
        int x = m_spread ? 0 : (width() - total) / 2;
        const int gap = m_spread && shown.size() > 1
                            ? (width() - total + kWrapSpacing * int(shown.size() - 1)) / int(shown.size() - 1)
                            : kWrapSpacing;
        for (QWidget *w : shown) {
            const QSize hint = w->sizeHint();
            w->setGeometry(x, (rowHeight - hint.height()) / 2, hint.width(), hint.height());
            x += hint.width() + gap;
        }
        return;
    }
    int y = 0;
    for (QWidget *w : shown) {
        const int wWidth = std::min(width(), w->sizeHint().width());
        const int h = w->hasHeightForWidth() ? w->heightForWidth(wWidth) : w->sizeHint().height();
        w->setGeometry((width() - wWidth) / 2, y, wWidth, h);
        y += h + kWrapSpacing / 2;
    }
}

AuthForm::AuthForm(AuthLayout *frame) : m_frame(frame) {}

QVBoxLayout *AuthForm::column() const
{
    return m_frame->column();
}

void AuthForm::addHeading(bool titleWideOnly)
{
    m_titleWideOnly = titleWideOnly;
    m_title = plainLabel();
    m_subtitle = plainLabel();
    if (titleWideOnly) m_frame->hideWhenNarrow(m_title);
    column()->addWidget(m_title);
    column()->addSpacing(8);
    column()->addWidget(m_subtitle);
    column()->addSpacing(24);
}

ErrorBanner *AuthForm::addBanner(int spacingAfter)
{
    auto *banner = new ErrorBanner;
    column()->addWidget(banner);
    column()->addSpacing(spacingAfter);
    return banner;
}

FormField *AuthForm::addField(IconGlyph icon, int spacingAfter)
{
    QLabel *caption = plainLabel();
    m_captions.append(caption);
    m_frame->hideWhenNarrow(caption);
    column()->addWidget(caption);
    column()->addSpacing(6);
    auto *field = new FormField(icon, QString());
    m_fields.append(field);
    column()->addWidget(field);
    column()->addSpacing(spacingAfter);
    return field;
}

FormButton *AuthForm::addSubmit(IconGlyph icon, int spacingBefore)
{
    if (spacingBefore > 0) column()->addSpacing(spacingBefore);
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
    column()->addWidget(new WrapRow({m_footerText, button}, false));
    return button;
}

WrapRow *AuthForm::addLinks(QList<QWidget *> links)
{
    auto *row = new WrapRow(std::move(links), true);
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
        paint(m_title, titleStyle, theme.colors.primary, true);
        paint(m_subtitle, !m_titleWideOnly && !wide ? theme.text.bodyMedium : theme.text.bodyLarge,
              theme.colors.onSurfaceVariant);
    }
    for (qsizetype i = 0; i < m_fields.size() && i < fields.size(); ++i) {
        const FieldTexts &texts = fields.at(i);
        m_captions.at(i)->setText(texts.caption);
        paint(m_captions.at(i), theme.text.titleMedium, theme.colors.onSurface);
        m_fields.at(i)->setInnerLabel(wide ? QString() : texts.caption);
        m_fields.at(i)->setAccessibleLabel(texts.caption);
        m_fields.at(i)->setHint(texts.hint);
    }
    if (m_footerText) {
        m_footerText->setText(footer);
        paint(m_footerText, theme.text.bodyMedium, theme.colors.onSurfaceVariant);
    }
}

} // namespace formparts
