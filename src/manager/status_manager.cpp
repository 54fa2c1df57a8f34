/*
 * Draws short messages and a loading card over the application's page. A change of the message
 * queue makes StatusManager::showMessages build a StatusCard for the newest message, hand it to a
 * fading box and start a height animation, whose ticks run layoutOverlay. That method places the
 * notice and the loading card below it, and moves their common layer into the window so that it
 * stands above dialogs. LoadingIndicator decides by itself from three providers when to slide in
 * and out. StatusCard and its free helpers wrap, cut, colour and paint the text; a card needs its
 * width and text room set before its size hint gives the right height.
 */
#include "manager/status_manager.h"

#include "widgets/overlay.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QPainter>
#include <QPixmapCache>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>
#include <cmath>
#include <limits>

#include "common/color/contrast.h"
#include "common/constants.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "providers/app.h"
#include "providers/derived.h"
#include "widgets/animated_boxes.h"
#include "widgets/animation.h"
#include "widgets/blur.h"
#include "widgets/buttons.h"
#include "widgets/curves.h"
#include "widgets/theme.h"
#include "widgets/theme_follow.h"

using namespace statussize;

namespace {
// The slow-start curve of the loading card's way in; the way back uses easeOut instead.
constexpr curves::Cubic kEaseIn{0.42, 0, 1, 1};
}

QFont noticeFont(const QWidget *w)
{
    // The status layer lies outside the part of the window that the
    // application's text scale sizes.
    return Theme::text(w).bodyMedium.fontAt(defaultTextScaleFactor());
}

// Wraps the text paragraph by paragraph and returns the lines as plain strings, at most maxLines
// of them. The cut is noticed only when a line beyond the limit really exists: with a limit of 2,
// text that fills exactly two lines comes back whole, while text that needs a third gets an
// ellipsis on its second. A width or limit of zero or less gives an empty list, so callers that
// need a height must allow for no lines.
QStringList elideToLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (width <= 0 || maxLines <= 0) return lines;
    bool more = false;
    for (const QString &paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Breaks between words where it can and inside a word where it must, so that a long
        // address without spaces still fits the width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (lines.size() == maxLines) {
                more = true;
                break;
            }
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        if (more) break;
    }
    if (more) {
        const QFontMetrics fm(font);
        // The list cannot be empty here: the flag is set only once the list holds maxLines lines,
        // and that is at least one.
        QString last = lines.last().trimmed();
        // The ellipsis must show even when the cut line itself fits.
        while (!last.isEmpty() && fm.horizontalAdvance(last + QStringLiteral("…")) > width) last.chop(1);
        lines.last() = last + QStringLiteral("…");
    }
    return lines;
}

// Returns the first address in the text, or an empty string. Two shapes count: a scheme with "://"
// and what follows up to a space, quote or angle bracket, or a host with a port of one to five
// digits. Without a scheme the host must be a bracketed IPv6 address, a name with a dot in it, or
// localhost, so that ordinary words before a colon do not match.
QString addressIn(const QString &text)
{
    // Static, so the pattern is built on the first call and reused by later ones.
    static const QRegularExpression address(QStringLiteral(
        R"((?:[a-zA-Z][a-zA-Z0-9+.-]*://[^\s"'<>]+)|(?:\[[0-9a-fA-F:]+\]|(?:[A-Za-z0-9-]+\.)+[A-Za-z0-9-]+|localhost):\d{1,5}\b)"));
    const QRegularExpressionMatch m = address.match(text);
    if (!m.hasMatch()) return {};
    QString found = m.captured(0);
    // A sentence's own full stop or bracket is not part of it.
    while (!found.isEmpty() && QStringLiteral(".,;:)]").contains(found.back())) found.chop(1);
    return found;
}

// The room a card's widget leaves around the card for its shadow. It is deepest below because the
// shadow is dropped: elevation 3 gives 2 at the sides (2.4 rounded), 1 above (1.2) and 4 below
// (3.6).
QMargins shadowMargins(int elevation)
{
    const int side = int(std::lround(elevation * 0.8));
    return QMargins(side, int(std::lround(elevation * 0.4)), side, int(std::lround(elevation * 1.2)));
}

// Paints the shadow first and the filled card over it, and leaves the painter's state as it was.
// With elevation 0 or an empty rectangle only the fill is attempted. The shadow reaches outside
// rect, so the caller's widget must have room for it there.
void paintElevatedCard(QPainter &p, const QRectF &rect, double radius, int elevation, const QColor &fill)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (elevation > 0 && rect.isValid()) {
        // A blurred dark copy of the card, dropped a little. The blur is
        // kept: cards repaint on every frame of their slide and beside busy
        // pages, and it depends only on the card's shape.
        const double sigma = elevation * 0.4;
        // Three sigmas on each side let the blur fade out before the image ends. Elevation 3 has
        // sigma 1.2 and so a pad of 4 pixels, which makes the image 8 wider and 8 higher than the
        // card.
        const int pad = int(std::ceil(sigma * 3));
        const QSize size = rect.size().toSize();
        // The key names what the shadow's pixels depend on. The fill is left out since it is not
        // part of the pixmap, so cards of different colours share one shadow. Anything new that
        // alters the shadow per card must be added here, or a card would get another's shadow.
        const QString key = QStringLiteral("elevated-card:%1x%2:%3:%4").arg(size.width()).arg(size.height()).arg(radius).arg(elevation);
        QPixmap shadow;
        if (!QPixmapCache::find(key, &shadow)) {
            QImage image(size + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                // The inner block ends this painter before the image is read for the blur.
                QPainter sp(&image);
                sp.setRenderHint(QPainter::Antialiasing);
                sp.setPen(Qt::NoPen);
                sp.setBrush(QColor(0, 0, 0, 70));
                sp.drawRoundedRect(QRectF(pad, pad, rect.width(), rect.height()), radius, radius);
            }
            shadow = QPixmap::fromImage(blur::gaussian(image, sigma));
            QPixmapCache::insert(key, shadow);
        }
        // Moves back by the pad so that the shadow lies under the card, then down by 0.3 of the
        // elevation, which is 0.9 pixels for elevation 3.
        p.drawPixmap(rect.topLeft() + QPointF(-pad, -pad + elevation * 0.3), shadow);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

// Pairs a notice's fill with a text colour that can be read on it. The scheme's own colours follow
// the theme; the four signal colours are fixed, so their text is chosen between white and black by
// contrast.
NoticeColors noticeColors(NoticeKind kind, const color::ColorScheme &scheme)
{
    // 4.5 is the WCAG minimum contrast for normal text. White reaches only about 3.7 on the
    // lighter red and 2.8 on the lighter green, so those get black; on the dark red (about 5.6)
    // and dark green (about 5.1) it stays white.
    const auto onFixed = [](QColor fill) {
        const QColor white(Qt::white);
        return NoticeColors{fill, color::contrastRatio(white, fill) >= 4.5 ? white : QColor(Qt::black)};
    };
    switch (kind) {
    // Leaves the switch for the return at the end, which also serves a value outside the enum.
    // Having no default lets a compiler warn when a new kind is not handled.
    case NoticeKind::ordinary: break;
    case NoticeKind::error: return {scheme.error, color::readableOn(scheme.onError, scheme.error)};
    case NoticeKind::primary: return {scheme.primary, color::readableOn(scheme.onPrimary, scheme.primary)};
    // The Material red and green, and their 800 shades.
    case NoticeKind::red: return onFixed(QColor(0xFFF44336));
    case NoticeKind::green: return onFixed(QColor(0xFF4CAF50));
    case NoticeKind::darkRed: return onFixed(QColor(0xFFC62828));
    case NoticeKind::darkGreen: return onFixed(QColor(0xFF2E7D32));
    }
    return {scheme.surfaceContainerHigh, scheme.onSurface};
}

// StatusCard ---------------------------------------------------------------------------

StatusCard::StatusCard(const CommonMessage &message, QWidget *parent)
    : QWidget(parent), m_message(message), m_textRoom(std::numeric_limits<int>::max())
{
    // Until setTextRoom is called the room is the largest int, which lineLimit takes as no limit.
    // A card carries at most one control: the message's action comes first, and only a message
    // without one is searched for an address to copy.
    setAttribute(Qt::WA_TranslucentBackground);
    if (message.actionState) {
        auto *button = new MaterialButton(message.actionState->label, MaterialButton::Kind::tonal);
        m_button = button;
        m_buttonBox = new CommonMinFilledButtonTheme(button, this);
        connect(button, &QAbstractButton::clicked, this, &StatusCard::actionPressed);
    } else if (const QString address = addressIn(message.text); !address.isEmpty()) {
        // A failure that names an address: the user may want it elsewhere.
        auto *copy = new IconButton(IconGlyph::copy, this);
        l10n::applyTexts(copy, [copy] {
            copy->setToolTip(appLocalizations().copy());
            copy->setAccessibleName(appLocalizations().copy());
        });
        // The address is captured by value, so the handler does not search the text again.
        connect(copy, &QAbstractButton::clicked, this, [address] { QGuiApplication::clipboard()->setText(address); });
        // On a signal colour in the text's colour, which reads there.
        if (message.kind != NoticeKind::ordinary) followTheme(copy, [this, copy] { copy->setColor(colors().text); });
        // The copy button also stands as the button box, so the size, text and layout code handles
        // both controls the same way.
        m_copy = m_buttonBox = copy;
    }
}

// Looked up anew on each call rather than stored, so a repaint after a theme change uses the new
// scheme.
NoticeColors StatusCard::colors() const
{
    return noticeColors(m_message.kind, Theme::colors(this));
}

QMargins StatusCard::margins()
{
    return shadowMargins(kCardElevation);
}

// The visible card, which is smaller than the widget by the shadow's margins. Text, button and
// fill are all placed by this rectangle.
QRect StatusCard::cardRect() const
{
    return rect().marginsRemoved(margins());
}

// The area left for text beside the control, with a gap of 16 before it. Its width comes to the
// same sum as textW in sizeHint; change both together, or the height would be worked out for other
// line breaks than those painted.
QRect StatusCard::textRect() const
{
    const QRect card = cardRect();
    // QRect::right() is the last pixel inside, hence the added 1 to get the edge.
    int right = card.right() + 1 - kPaddingH;
    if (m_buttonBox) right -= m_buttonBox->sizeHint().width() + 16;
    return QRect(card.left() + kPaddingH, card.top() + kPaddingV, std::max(0, right - card.left() - kPaddingH),
                 card.height() - 2 * kPaddingV);
}

QStringList StatusCard::shownLines() const
{
    return elideToLines(m_message.text, noticeFont(this), textRect().width(), lineLimit());
}

// Takes the height in pixels that the text alone may fill, without padding or margins. The size
// hint may change with it, so the owner has to set the card's height again afterwards.
void StatusCard::setTextRoom(int pixels)
{
    m_textRoom = pixels;
    updateGeometry();
    update();
}

// Turns the text room into whole lines: 70 pixels at a line spacing of 20 give 3. Room for less
// than one line, or a negative one in a very low window, still gives 1, so some text shows.
int StatusCard::lineLimit() const
{
    if (m_textRoom == std::numeric_limits<int>::max()) return m_textRoom;
    return std::max(1, m_textRoom / QFontMetrics(noticeFont(this)).lineSpacing());
}

// Works out the height for the width the card already has, so the width must be set first. The
// height is the larger of the text's and the control's, each with padding, is raised to the
// minimum card height, and then has the shadow margins added.
QSize StatusCard::sizeHint() const
{
    const QMargins m = margins();
    const int w = width() > 0 ? width() : kMaxCardWidth + m.left() + m.right();
    const QFont font = noticeFont(this);
    int textW = w - m.left() - m.right() - 2 * kPaddingH;
    if (m_buttonBox) textW -= m_buttonBox->sizeHint().width() + 16;
    // At least one line is counted, since elideToLines gives none when the control leaves no width
    // for text.
    const int lines = std::max<int>(1, int(elideToLines(m_message.text, font, textW, lineLimit()).size()));
    int h = lines * QFontMetrics(font).lineSpacing() + 2 * kPaddingV;
    if (m_buttonBox) h = std::max(h, m_buttonBox->sizeHint().height() + 2 * kPaddingV);
    return QSize(w, std::max(h, kMinCardHeight) + m.top() + m.bottom());
}

void StatusCard::resizeEvent(QResizeEvent *)
{
    if (m_buttonBox) {
        const QSize s = m_buttonBox->sizeHint();
        const QRect card = cardRect();
        m_buttonBox->setGeometry(card.right() + 1 - kPaddingH - s.width(), card.top() + (card.height() - s.height()) / 2,
                                 s.width(), s.height());
    }
}

void StatusCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const NoticeColors look = colors();
    paintElevatedCard(p, QRectF(cardRect()), kRadius, kCardElevation, look.fill);
    const QFont font = noticeFont(this);
    p.setFont(font);
    p.setPen(look.text);
    const QStringList lines = shownLines();
    const QFontMetrics fm(font);
    const QRect r = textRect();
    // Centres the block of lines, for the control or the minimum height can make the card taller
    // than its text needs.
    int y = r.top() + (r.height() - int(lines.size()) * fm.lineSpacing()) / 2;
    for (const QString &line : lines) {
        p.drawText(QRect(r.left(), y, r.width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}

void StatusCard::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    m_dragging = true;
    // Global positions are used throughout the drag: the card moves under the pointer, so a
    // position within the card would shift with each move.
    m_dragStart = int(e->globalPosition().x());
    m_dragOffset = 0;
}

void StatusCard::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging) return;
    // dx is the whole distance since the press and m_dragOffset the part already applied, so the
    // card moves by their difference. Pressed at 500, a move to 520 shifts it by 20, and one back
    // to 515 then shifts it by -5.
    const int dx = int(e->globalPosition().x()) - m_dragStart;
    move(pos().x() + dx - m_dragOffset, pos().y());
    m_dragOffset = dx;
}

// Ends a drag. Beyond the set fraction of the width, to either side, the card stays where it was
// dragged and reports itself dismissed; otherwise the distance is taken back and it returns to its
// place.
void StatusCard::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_dragging || e->button() != Qt::LeftButton) return;
    m_dragging = false;
    if (std::abs(m_dragOffset) > width() * kSwipeFraction) {
        // Nothing of the card is touched after this signal, because StatusManager answers it by
        // cancelling the message, which can replace the card.
        Q_EMIT dismissed();
        return;
    }
    move(pos().x() - m_dragOffset, pos().y());
    m_dragOffset = 0;
}

// LoadingIndicator ---------------------------------------------------------------------

LoadingIndicator::LoadingIndicator(QWidget *parent)
    : QWidget(parent), m_row(new QWidget(this)), m_animation(new AnimationController(kLoadingSlideMs, this))
{
    // Builds one row holding two alternative texts and the circle. Here the widgets are made and
    // wired to the locale, the theme, the animation and the providers; which text shows, and
    // whether the card shows at all, is decided in refresh.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(kPaddingH, 0, kPaddingH, 0);
    row->setSpacing(12);
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("loadingText"));
    label->setFont(noticeFont(this));
    // The TUN authorisation's wait says what it waits for, and is heard.
    m_tunWait = new WaitingWords;
    m_tunWait->setObjectName(QStringLiteral("tunAuthorising"));
    accessible::setOutcome(m_tunWait);
    auto *tunRow = new QHBoxLayout(m_tunWait);
    tunRow->setContentsMargins(0, 0, 0, 0);
    m_tunText = new QLabel;
    m_tunText->setTextFormat(Qt::PlainText);
    m_tunText->setFont(noticeFont(this));
    m_tunText->setWordWrap(true);
    tunRow->addWidget(m_tunText);
    // Falls back to fixed English words while no localisation is loaded. The accessible name is
    // taken from the label just set, so what is heard matches what is seen.
    auto setText = [label, tun = m_tunText, wait = m_tunWait] {
        const bool loaded = AppLocalizations::current();
        label->setText(loaded ? appLocalizations().loading() : QStringLiteral("Loading..."));
        tun->setText(loaded ? appLocalizations().tunAuthorising() : QStringLiteral("Waiting for administrator rights for TUN..."));
        wait->setAccessibleName(tun->text());
    };
    setText();
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, label, setText);
    // On the card's fill, in every state: under a modal sheet the labels
    // count as disabled and would fade.
    followTheme(this, [this, label] {
        for (QLabel *text : {label, m_tunText}) {
            QPalette palette = text->palette();
            palette.setColor(QPalette::All, QPalette::WindowText, Theme::colors(this).onSurface);
            text->setPalette(palette);
        }
    });
    auto *circle = new CommonCircleLoading;
    circle->setFixedSize(32, 32);
    row->addWidget(label, 1);
    row->addWidget(m_tunWait, 1);
    row->addWidget(circle);
    m_loadingText = label;
    connect(m_animation, &AnimationController::valueChanged, this, [this] { place(); });
    // Hides only when the animation has run back to its start, so the card stays visible while it
    // slides out.
    connect(m_animation, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
        if (s == AnimationController::Status::dismissed) hide();
    });
    loadingProvider.listen(this, [this](bool) { refresh(); });
    isMobileViewProvider.listen(this, [this](bool) { refresh(); });
    tunAuthorisingProvider.listen(this, [this](bool) { refresh(); });
    // Hidden first and refreshed second: a wait that is already on must show at once. The other
    // way round the card would be hidden with m_shown true, and later refreshes would see no
    // change to act on.
    hide();
    refresh();
}

// Asks for no height while idle. The visibility test covers the slide out, when m_shown is already
// false but the card still needs its room.
QSize LoadingIndicator::sizeHint() const
{
    return QSize(kMaxCardWidth, m_shown || isVisible() ? kLoadingHeight + statussize::kTopGap + kLoadingShadow : 0);
}

// Brings the card in line with the three providers and animates only when the outcome changes. The
// texts are swapped before that early return, because the TUN wait can begin or end while ordinary
// loading keeps the card shown.
void LoadingIndicator::refresh()
{
    // The TUN authorisation's wait shows in both layouts: nothing else
    // tells that sudo is still at work.
    const bool tun = tunAuthorisingProvider.read();
    const bool shown = tun || (loadingProvider.read() && isMobileViewProvider.read());
    if (tun != m_tunWait->isVisibleTo(m_row)) {
        m_loadingText->setVisible(!tun);
        m_tunWait->setVisible(tun);
    }
    if (shown == m_shown) return;
    m_shown = shown;
    if (shown) {
        // Shown before the animation starts: StatusManager lays out on the animation's status
        // change and gives an indicator that is not visible no height.
        show();
        m_animation->forward();
    } else {
        m_animation->reverse();
    }
    updateGeometry();
    place();
}

void LoadingIndicator::place()
{
    // Slides from one full width to the right: easing in on the way in,
    // easing out on the way back.
    const double v = m_animation->value();
    const double t = m_shown ? kEaseIn.transform(v) : curves::easeOut.transform(v);
    const int cardW = width() - 2 * kLoadingMarginH;
    // The shift is the part of the way still to go: at a width of 400 and t of 0.25 the row lies
    // 300 pixels right of its final place, and at t of 1 only the side margin is left.
    m_row->setGeometry(kLoadingMarginH + int(std::lround((1.0 - t) * width())), statussize::kTopGap, cardW, kLoadingHeight);
    // The fill and shadow are painted by this widget and not by the row, so moving the row alone
    // would leave them behind.
    update();
}

void LoadingIndicator::resizeEvent(QResizeEvent *)
{
    place();
}

void LoadingIndicator::paintEvent(QPaintEvent *)
{
    if (!m_shown && !m_animation->isAnimating()) return;
    QPainter p(this);
    paintElevatedCard(p, QRectF(m_row->geometry()), kRadius, 3, Theme::colors(this).surfaceContainerHigh);
}

// StatusManager ------------------------------------------------------------------------

StatusManager::StatusManager(QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child), m_queue(new StatusQueue(this)), m_overlay(new QWidget(this)),
      m_notice(new FadeThroughBox(nullptr, Qt::AlignRight | Qt::AlignVCenter, m_overlay)),
      m_loading(new LoadingIndicator(m_overlay)), m_resize(new AnimationController(kResizeMs, this))
{
    // The page is adopted after the overlay was made and would lie on top of it as the later
    // sibling, which is why the overlay is raised next.
    if (m_child) m_child->setParent(this);
    m_overlay->setAttribute(Qt::WA_TranslucentBackground);
    m_overlay->raise();
    connect(m_queue, &StatusQueue::messagesChanged, this, &StatusManager::showMessages);
    connect(m_resize, &AnimationController::valueChanged, this, [this] { layoutOverlay(); });
    // The indicator connected its own handler to this signal first, so at the end of the slide out
    // it is already hidden when the layout here runs and takes its height away.
    connect(m_loading->animation(), &AnimationController::statusChanged, this, [this] { layoutOverlay(); });
    overlayTopOffsetProvider.listen(this, [this](double) { layoutOverlay(); });
}

// The layer is deleted by hand only after it has moved to another parent; while it is still a
// child here, Qt's parent deletes it.
StatusManager::~StatusManager()
{
    // The notice layer may belong to the window by now: it goes with us.
    if (m_overlay && m_overlay->parentWidget() != this) delete m_overlay;
}

// Looks up through the parents first, then through the whole window, which also finds the manager
// for a widget that lies beside it and not inside it. A null context gives null.
StatusManager *StatusManager::of(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget())
        if (auto *m = qobject_cast<StatusManager *>(const_cast<QWidget *>(w))) return m;
    if (!context) return nullptr;
    return context->window()->findChild<StatusManager *>();
}

// Without a manager to be found the message is silently dropped.
void StatusManager::showNotifier(const QWidget *context, const QString &text, qint64 durationMs, NoticeKind kind)
{
    if (auto *m = of(context)) m->message(text, std::nullopt, durationMs, kind);
}

void StatusManager::message(const QString &text, std::optional<MessageAction> action, qint64 durationMs,
                            NoticeKind kind)
{
    m_queue->message(text, std::move(action), durationMs, kind);
}

// The visible card's width, without its shadow margins; callers add those for the widget. It never
// goes below zero in a narrow window.
int StatusManager::cardWidth() const
{
    return std::max(0, std::min(width() - 2 * kSideMargin, kMaxCardWidth));
}

// What the window's height leaves for text once the top offset, gap, shadow margins and padding
// are taken off. It can be negative, which lineLimit turns into one line. The top is computed as
// in layoutOverlay and must stay equal to it.
int StatusManager::textRoom() const
{
    const QMargins m = StatusCard::margins();
    const int top = int(std::lround(overlayTopOffsetProvider.read())) + statussize::kTopGap;
    return height() - top - m.top() - m.bottom() - 2 * kPaddingV;
}

// Shows the newest message of the queue, or clears the notice when the queue is empty. Older
// messages stay in the queue and come back into view when the newer ones are cancelled.
void StatusManager::showMessages()
{
    const QList<CommonMessage> &list = m_queue->messages();
    StatusCard *card = nullptr;
    if (!list.isEmpty()) {
        const CommonMessage message = list.last();
        card = new StatusCard(message);
        // The order matters: the width and then the text room must be set before the size hint is
        // read for the height below.
        card->setFixedWidth(cardWidth() + StatusCard::margins().left() + StatusCard::margins().right());
        card->setTextRoom(textRoom());
        const QString id = message.id;
        connect(card, &StatusCard::dismissed, this, [this, id] { m_queue->cancelMessage(id); });
        // The message is cancelled before its action runs, so a notice that the action posts
        // arrives after this one has left the queue. The handler holds its own copy of the
        // message, which stays usable once the queue has dropped it.
        connect(card, &StatusCard::actionPressed, this, [this, message] {
            m_queue->cancelMessage(message.id);
            if (message.actionState) message.actionState->run();
        });
        card->setFixedHeight(card->sizeHint().height());
    }
    // Nothing was shown and nothing is to be shown, so no animation is started.
    if (card == nullptr && m_card == nullptr) return;
    m_card = card;
    m_notice->setChild(card, card ? card->message().id : QString());
    // Starts from the height the box has now, even in the middle of an earlier change, so the new
    // change goes on from there without a jump.
    m_fromHeight = m_notice->height();
    m_toHeight = card ? card->height() : 0;
    m_resize->setValue(0);
    m_resize->forward();
    layoutOverlay();
}

// The notice's height at this moment of the animation: from 40 to 100 it is 70 at a value of 0.5.
// With both ends equal the value has no effect.
int StatusManager::targetOverlayHeight() const
{
    const double v = m_resize->value();
    return int(std::lround(m_fromHeight + (m_toHeight - m_fromHeight) * v));
}

// Places the layer, the notice and the loading card. It runs on each tick of the height animation
// as well as on resizes and changes of the top offset, so it must be cheap and safe to repeat.
void StatusManager::layoutOverlay()
{
    // The card's shadow reaches past the card: the overlay starts above it.
    const QMargins m = StatusCard::margins();
    const int top = int(std::lround(overlayTopOffsetProvider.read())) + statussize::kTopGap;
    const int w = cardWidth();
    const int noticeH = targetOverlayHeight();
    // The height without the shadow margins, which is where the loading card starts. Early in the
    // growth the box is lower than its margins, so the result is held at zero.
    const int visibleNoticeH = std::max(0, noticeH - m.top() - m.bottom());
    const int loadingH = m_loading->isVisible() ? kLoadingHeight + statussize::kTopGap + kLoadingShadow : 0;
    // Notices sit above dialogs and sheets: the layer lives in the window,
    // beside the overlay host, and is raised again whenever a route opens.
    QWidget *layer = window();
    if (layer != this && m_overlay->parentWidget() != layer) {
        // Changing a widget's parent hides it, so it is shown again at once. The raise on a new
        // route is tied to the layer as receiver and ends with it.
        m_overlay->setParent(layer);
        m_overlay->show();
        connect(OverlayHost::of(layer), &OverlayHost::routePushed, m_overlay, [overlay = m_overlay] { overlay->raise(); });
    }
    // Inside the window the layer is placed in the window's coordinates, so this widget's own
    // position there has to be added.
    const QPoint origin = m_overlay->parentWidget() == this ? QPoint() : mapTo(layer, QPoint());
    m_overlay->setGeometry(origin.x(), origin.y() + top - m.top(), w + 2 * kSideMargin,
                           std::max(noticeH, m.top() + visibleNoticeH + loadingH));
    // The box starts left of the side margin by the shadow's width, which puts the visible card's
    // edge exactly on the margin.
    m_notice->setGeometry(kSideMargin - m.left(), 0, w + m.left() + m.right(), noticeH);
    m_loading->setGeometry(0, m.top() + visibleNoticeH, w + 2 * kSideMargin, loadingH);
    m_overlay->raise();
    // Where the card ends once grown: a dialog placed below it stays put
    // while the card eases in.
    const int cardBottom = m_card ? origin.y() + top + std::max(0, m_toHeight - m.top() - m.bottom()) : 0;
    // A bottom of 0 stands for no card. A property that was never set also reads as 0, so nothing
    // is written before the first card.
    if (layer->property(overlay::kNoticeBottomProperty).toInt() != cardBottom)
        layer->setProperty(overlay::kNoticeBottomProperty, cardBottom);
}

void StatusManager::resizeEvent(QResizeEvent *)
{
    // The page fills the whole widget; notices lie over it and take no room from it.
    if (m_child) m_child->setGeometry(rect());
    const int cardW = cardWidth() + StatusCard::margins().left() + StatusCard::margins().right();
    if (m_card) {
        // A new width or height wraps or cuts the text anew.
        const QSize before = m_card->size();
        m_card->setFixedWidth(cardW);
        m_card->setTextRoom(textRoom());
        m_card->setFixedHeight(m_card->sizeHint().height());
        // Only a changed size sets both ends of the height animation to the new height, so the
        // notice takes it at once instead of easing. With an unchanged size a running animation
        // goes on undisturbed.
        if (m_card->size() != before) {
            m_toHeight = m_card->height();
            m_fromHeight = m_toHeight;
        }
    }
    layoutOverlay();
}
