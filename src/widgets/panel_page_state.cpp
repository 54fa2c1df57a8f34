#include "widgets/panel_page_state.h"

#include <QEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

#include "l10n/app_localizations.h"
#include "widgets/animated_boxes.h"
#include "widgets/buttons.h"
#include "widgets/theme.h"
#include "widgets/themed_label.h"

namespace {

QString retryText()
{
    return AppLocalizations::current() ? appLocalizations().retry() : QStringLiteral("Retry");
}

} // namespace

PanelPageState::PanelPageState(QWidget *dataView, const QString &emptyMessage, EmptyIllustration::Kind illustration,
                               QWidget *parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)), m_loading(new QWidget), m_failed(new QWidget),
      m_failedIcon(new GlyphLabel(IconGlyph::errorOutline, 48, [](const color::ColorScheme &c) { return c.error; })),
      m_failedText(new ThemedLabel(QString(), [](const TextTheme &t) { return t.bodyMedium; },
                                   [](const color::ColorScheme &c) { return c.error; })),
      m_retryButton(new MaterialButton(retryText(), MaterialButton::Kind::filled)),
      m_empty(new NullStatus(emptyMessage, illustration)), m_data(dataView)
{
    auto *spinnerLayout = new QVBoxLayout(m_loading);
    m_spinner = new CommonCircleLoading;
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);

    // The failure text comes from the panel or the network: plain text, in
    // the error colour, under the page's error icon when it has one.
    m_failedIcon->hide();
    m_retryButton->setIconGlyph(IconGlyph::refresh);
    m_failedText->setTextFormat(Qt::PlainText);
    m_failedText->setWordWrap(true);
    m_failedText->setAlignment(Qt::AlignCenter);
    m_failedText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Heard when the page fails, as a message is.
    m_failedText->setAnnounced();
    auto *failedLayout = new QVBoxLayout(m_failed);
    failedLayout->setContentsMargins(24, 24, 24, 24);
    failedLayout->setSpacing(16);
    failedLayout->addStretch(1);
    failedLayout->addWidget(m_failedIcon, 0, Qt::AlignHCenter);
    failedLayout->addWidget(m_failedText);
    failedLayout->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    failedLayout->addStretch(1);
    connect(m_retryButton, &QAbstractButton::clicked, this, [this] {
        if (m_retry) m_retry();
    });

    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failed);
    m_stack->addWidget(m_empty);
    if (m_data) m_stack->addWidget(m_data);
    retranslate();
    setPhase(Phase::loading);
}

PanelPageState::PanelPageState(QWidget *dataView, std::function<QString()> emptyMessage,
                               EmptyIllustration::Kind illustration, QWidget *parent)
    : PanelPageState(dataView, emptyMessage(), illustration, parent)
{
    m_emptyText = std::move(emptyMessage);
}

void PanelPageState::setFailureIcon(int size)
{
    auto *icon = new GlyphLabel(IconGlyph::errorOutline, size, [](const color::ColorScheme &c) { return c.error; });
    auto *layout = static_cast<QVBoxLayout *>(m_failed->layout());
    layout->insertWidget(layout->indexOf(m_failedIcon), icon, 0, Qt::AlignHCenter);
    delete m_failedIcon;
    m_failedIcon = icon;
}

void PanelPageState::setEmptyIcon(IconGlyph glyph, int size)
{
    m_empty->setGlyph(glyph, size);
}

quint64 PanelPageState::begin()
{
    ++m_generation;
    showLoading();
    return m_generation;
}

void PanelPageState::setLoadingText(const QString &text)
{
    if (!m_loadingText) {
        m_loadingText = new ThemedLabel(text, [](const TextTheme &t) { return t.bodyMedium; },
                                        [](const color::ColorScheme &c) { return c.onSurfaceVariant; });
        m_loadingText->setAlignment(Qt::AlignCenter);
        // Spinner and line together in the middle.
        auto *column = static_cast<QVBoxLayout *>(m_loading->layout());
        column->setAlignment(m_spinner, Qt::AlignHCenter);
        column->insertStretch(0, 1);
        column->addSpacing(16);
        column->addWidget(m_loadingText, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    m_loadingText->setText(text);
}

QString PanelPageState::loadingText() const
{
    return m_loadingText ? m_loadingText->text() : QString();
}

void PanelPageState::showLoading()
{
    setPhase(Phase::loading);
}

void PanelPageState::showFailed(const QString &message)
{
    m_failedTextOf = nullptr;
    m_failedText->setMessage(message);
    setPhase(Phase::failed);
}

void PanelPageState::showFailed(std::function<QString()> message)
{
    m_failedTextOf = std::move(message);
    m_failedText->setMessage(m_failedTextOf());
    setPhase(Phase::failed);
}

void PanelPageState::showFor(bool loading, const std::optional<QString> &failure, bool hasData)
{
    if (!loading && failure)
        showFailed(*failure);
    else
        showFor(loading, std::function<QString()>(), hasData);
}

void PanelPageState::showFor(bool loading, std::function<QString()> failure, bool hasData)
{
    if (loading)
        showLoading();
    else if (failure)
        showFailed(std::move(failure));
    else if (hasData)
        showData();
    else
        showEmpty();
}

void PanelPageState::showEmpty()
{
    setPhase(Phase::empty);
}

void PanelPageState::showData()
{
    setPhase(Phase::data);
}

QString PanelPageState::failureMessage() const
{
    return m_failedText->text();
}

void PanelPageState::setPhase(Phase phase)
{
    QWidget *shown = m_loading;
    switch (phase) {
    case Phase::loading: shown = m_loading; break;
    case Phase::failed: shown = m_failed; break;
    case Phase::empty: shown = m_empty; break;
    case Phase::data: shown = m_data ? m_data.data() : m_empty; break;
    }
    // Loading again with the focus in the page: the spinner holds it, so
    // it is not lost with the hidden page, and it goes back after (to the
    // control, or the new one with its rebuild key).
    QWidget *before = m_stack->currentWidget();
    if (phase == Phase::loading && before && before != m_loading) {
        const FocusPlace place = FocusPlace::ofFocus(before);
        if (!place.isEmpty()) m_focusBefore = place;
    }
    // Hiding the page that holds the focus makes Qt hand it on (to the next
    // Tab stop, then to the page shown, each a focus a screen reader is
    // told of). So the focus moves first, once, straight to where it goes,
    // with the page it goes to already shown; the switch then moves nothing.
    const bool spinnerHeld = m_spinner->hasFocus();
    if (shown != before && phase == Phase::loading && !m_focusBefore.isEmpty()) {
        m_spinner->setFocusPolicy(Qt::TabFocus);
        m_loading->show();
        m_spinner->setFocus(Qt::OtherFocusReason);
    } else if (shown != before && spinnerHeld) {
        const FocusPlace place = std::exchange(m_focusBefore, FocusPlace());
        // The failure is told once the focus has moved: told first, a
        // screen reader cuts it short for the focus.
        const bool failing = shown == m_failed;
        if (failing) m_failedText->hide();
        shown->show();
        // Else the first control of what shows now (Retry after a failure),
        // where the focus shows.
        if (!place.restore(shown) && !focusFirstTabStop(shown)) shown->setFocus(Qt::OtherFocusReason);
        if (failing) m_failedText->show();
    }
    m_stack->setCurrentWidget(shown);
    if (phase != Phase::loading) {
        m_focusBefore = FocusPlace();
        m_spinner->setFocusPolicy(Qt::NoFocus);
    }
    const bool changed = m_phase != phase;
    m_phase = phase;
    if (changed) Q_EMIT phaseChanged(phase);
}

void PanelPageState::retranslate()
{
    m_retryButton->setText(retryText());
    m_retryButton->setAccessibleName(retryText());
    m_spinner->setAccessibleName(AppLocalizations::current() ? appLocalizations().loading() : QStringLiteral("Loading..."));
    if (m_emptyText) m_empty->setMessage(m_emptyText());
    if (m_failedTextOf) m_failedText->setText(m_failedTextOf());
}

void PanelPageState::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
