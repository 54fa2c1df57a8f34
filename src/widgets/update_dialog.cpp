/*
 * Builds the update prompt and turns the button pressed in it into an optional bool. askUpdate
 * opens the dialog through showUpdateDialog and suspends until its route closes, with the value
 * that the button's click handler passed to OverlayRoute. The dialog's height follows from its
 * width: naturalHeight adds up what the children need, heightForWidth limits that, and after each
 * resize fitBody caps the notes by the same figure. The margins set in the constructor therefore
 * have to match the sums in naturalHeight and fitBody. Texts are set by one callback that runs
 * again when the language changes, while colours are looked up at each paint.
 */
#include "widgets/update_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "widgets/accessible.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/message_dialog.h"
#include "widgets/scroll_behavior.h"
#include "widgets/theme.h"
#include "widgets/themed_label.h"
#include "widgets/wrap_row.h"

namespace {
constexpr int kUpdateHeaderVertical = 20;
constexpr int kUpdateIconGap = 16;
constexpr int kUpdateTitleGap = 4;
constexpr int kUpdateSectionGap = 16;
} // namespace

UpdateDialog::UpdateDialog(const QString &body, const QString &platform, const QString &version, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header band; the dialog paints its colour behind it.
    m_header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(updatedialog::kPadding, kUpdateHeaderVertical, updatedialog::kPadding, kUpdateHeaderVertical);
    headerRow->setSpacing(kUpdateIconGap);
    // Handed on as a function of the scheme and not as a colour, so the icon and both labels share
    // one rule instead of a value fixed here.
    const SchemeColor onHeader = [](const color::ColorScheme &c) { return c.onPrimaryContainer; };
    headerRow->addWidget(new GlyphLabel(IconGlyph::systemUpdate, updatedialog::kIconSize, onHeader), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kUpdateTitleGap);
    m_title = new ThemedLabel(QString(), [](const TextTheme &t) { return t.titleLarge; }, onHeader);
    m_title->setBold(true);
    accessible::markTitle(m_title);
    texts->addWidget(m_title);
    // Version "1.2.3" on platform "Linux" reads "1.2.3 (Linux)". Nothing in it is translated, so
    // it is set once here and left out of the language callback below.
    m_version = new ThemedLabel(version + QStringLiteral(" (") + platform + QLatin1Char(')'),
                                [](const TextTheme &t) { return t.bodyMedium; }, onHeader);
    // A version from the release manifest may be one long word.
    m_version->setBreaksAnywhere(true);
    texts->addWidget(m_version);
    headerRow->addLayout(texts, 1);
    column->addWidget(m_header);

    // The release notes, scrolling within their own height.
    auto *bodyBox = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(bodyBox);
    bodyLayout->setContentsMargins(updatedialog::kPadding, kUpdateSectionGap, updatedialog::kPadding, 0);
    m_body = messageLabel(body, this);
    m_body->setFont(Theme::text(this).bodyMedium.font());
    m_bodyArea = new QScrollArea(bodyBox);
    m_bodyArea->setFrameShape(QFrame::NoFrame);
    // The label takes the viewport's width, so its lines break there and m_body->heightForWidth()
    // can tell how tall the notes will be.
    m_bodyArea->setWidgetResizable(true);
    m_bodyArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bodyArea->setAutoFillBackground(false);
    m_bodyArea->viewport()->setAutoFillBackground(false);
    m_bodyArea->setWidget(m_body);
    // Has to follow setWidget(), which switches the fill on for the widget it is given; set
    // earlier, it would be undone and the label would cover the painted surface.
    m_body->setAutoFillBackground(false);
    scrollsWithKeyboard(m_bodyArea);
    bodyLayout->addWidget(m_bodyArea);
    column->addWidget(bodyBox);
    // The one item with a stretch factor. It takes the height left over when the minimum height
    // exceeds what the content needs, and so keeps the actions at the bottom.
    column->addStretch(1);

    m_cancel = new MaterialButton(QString());
    m_download = new MaterialButton(QString(), MaterialButton::Kind::filled);
    m_download->setIconGlyph(IconGlyph::download);
    // The bool given to closeFrom is the one that askUpdate gets back from resultAs<bool>.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { OverlayRoute::closeFrom(this, false); });
    connect(m_download, &QAbstractButton::clicked, this, [this] { OverlayRoute::closeFrom(this, true); });
    auto *actionBox = new QWidget(this);
    auto *actionLayout = new QVBoxLayout(actionBox);
    actionLayout->setContentsMargins(updatedialog::kPadding, kUpdateSectionGap, updatedialog::kPadding, updatedialog::kPadding);
    // Both buttons were made without a parent; WrapRow's constructor becomes their parent. The
    // list order is also the order on screen: Cancel comes first, to the left in a row and on top
    // in a column.
    m_actions = new WrapRow({m_cancel, m_download}, WrapRow::Align::end);
    actionLayout->addWidget(m_actions);
    column->addWidget(actionBox);

    // Runs now and after each change of language, so it has to come after the widgets it touches
    // have been created. Until then the title and the buttons have empty texts.
    l10n::applyTexts(this, [this] {
        const AppLocalizations &l = appLocalizations();
        m_title->setText(l.discoverNewVersion());
        m_bodyArea->setAccessibleName(l.discoverNewVersion());
        m_cancel->setText(l.cancel());
        m_download->setText(l.goDownload());
        // Other words can wrap differently or push the buttons into a column, which changes
        // heightForWidth(); the layout above has to ask again.
        updateGeometry();
    });
    // A repaint is enough for the dialog's own colours, as paintEvent reads the scheme each time.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QLabel *UpdateDialog::titleLabel() const
{
    return m_title;
}

QLabel *UpdateDialog::versionLabel() const
{
    return m_version;
}

QAbstractButton *UpdateDialog::cancelButton() const
{
    return m_cancel;
}

QAbstractButton *UpdateDialog::downloadButton() const
{
    return m_download;
}

// The parent's size counts as the window. showUpdateDialog creates the dialog without a parent, so
// a size asked for before it gets one is based on 800 by 600.
QSize UpdateDialog::windowSize() const
{
    if (parentWidget()) return parentWidget()->size();
    return QSize(800, 600);
}

// Repeats the constructor's layout in numbers. At width 500, inner is 452 and the header texts get
// 452 - 32 - 16 = 404. With a title 28 high, a version line of 20, long notes and buttons 40 high,
// the header is 40 + 52 = 92 and the sum is 92 + 16 + 200 + 16 + 40 + 24 = 388. The floors of 1
// keep a very narrow width from turning zero or negative.
int UpdateDialog::naturalHeight(int width) const
{
    const int inner = std::max(1, width - 2 * updatedialog::kPadding);
    const int textWidth = std::max(1, inner - updatedialog::kIconSize - kUpdateIconGap);
    const int texts = m_title->heightForWidth(textWidth) + kUpdateTitleGap + m_version->heightForWidth(textWidth);
    const int header = 2 * kUpdateHeaderVertical + std::max(updatedialog::kIconSize, texts);
    const int body = std::min(m_body->heightForWidth(inner), updatedialog::kBodyMaxHeight);
    const int actions = m_actions->heightForWidth(inner);
    return header + kUpdateSectionGap + body + kUpdateSectionGap + actions + updatedialog::kPadding;
}

QSize UpdateDialog::sizeHint() const
{
    // The width is settled first because the height depends on it. A window narrower than the
    // margin gives 0, not a negative width.
    const int width = std::max(0, std::min(updatedialog::kMaxWidth, windowSize().width() - cardsize::kDialogMargin));
    return {width, heightForWidth(width)};
}

int UpdateDialog::heightForWidth(int width) const
{
    const int room = std::max(0, windowSize().height() - cardsize::kDialogMargin);
    // The window's room is applied last, so it wins over the minimum: content of 150 becomes 200,
    // but with room for 180 it ends at 180. Using room as the clamp's upper bound would break
    // std::clamp, whose upper bound must not lie below the lower one.
    return std::min(std::clamp(naturalHeight(width), updatedialog::kMinHeight, updatedialog::kMaxHeight), room);
}

// The width decides where the notes break, so their cap is worked out again after each resize.
void UpdateDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitBody();
}

void UpdateDialog::fitBody()
{
    // As tall as the notes at this width, up to its limit; the rest of the
    // dialog's height stays above the actions.
    const int inner = std::max(1, width() - 2 * updatedialog::kPadding);
    // A maximum and not a fixed height: when the dialog gets less height than it asked for, the
    // area can still shrink and the notes scroll.
    m_bodyArea->setMaximumHeight(std::min(m_body->heightForWidth(inner), updatedialog::kBodyMaxHeight));
}

void UpdateDialog::paintEvent(QPaintEvent *)
{
    const color::ColorScheme &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath surface;
    surface.addRoundedRect(QRectF(rect()), updatedialog::kRadius, updatedialog::kRadius);
    // With the clip in place both fills can be plain rectangles; the header band gets its rounded
    // top corners from it.
    p.setClipPath(surface);
    p.fillRect(rect(), c.surfaceContainerHigh);
    // QRect::bottom() is the last row inside the rectangle, so a header 92 high at the top has
    // bottom 91 and needs the + 1 to be covered in full.
    p.fillRect(QRect(0, 0, width(), m_header->geometry().bottom() + 1), c.primaryContainer);
}

RouteResult showUpdateDialog(QWidget *context, const QString &body, const QString &platform, const QString &version)
{
    return showCommonDialog(context, new UpdateDialog(body, platform, version));
}

// The arguments are taken by value because the coroutine outlives the call: references to a
// caller's strings could dangle once it suspends.
QCoro::Task<std::optional<bool>> askUpdate(QPointer<QWidget> context, QString body, QString platform, QString version)
{
    // The context may have been destroyed before the call. The caller then gets the same empty
    // answer as for a dismissed dialog.
    if (!context) co_return std::nullopt;
    const RouteResult result = showUpdateDialog(context, body, platform, version);
    const std::optional<bool> answer = co_await resultAs<bool>(result);
    co_return answer;
}
