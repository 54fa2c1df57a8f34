/*
 * Shows customer-service chats in embedded web pages and picks the page for a route. ChatView
 * joins a web surface, a retry controller and an error view: the controller asks for a reload, the
 * view creates the surface if needed and loads it, and the surface's signals go back to the
 * controller. refresh() then draws whatever state results. The three service pages differ in what
 * comes before: one has to find its website id first, one shows errors itself and replaces the
 * whole view on a retry, and one checks that its address can be opened at all.
 */
#include "pages/chat/chat_pages.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantMap>

#include "common/panel/config_service.h"
#include "common/panel/panel_settings.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "pages/page_routes.h"
#include "widgets/animated_boxes.h"
#include "widgets/buttons.h"
#include "widgets/commerce_ui.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

namespace {

// Fixed Chinese in every language, as the chat's error view has always said.
const QString kChatLoadFailed = QStringLiteral("加载失败");
constexpr int kChatMaxWidth = 559;

// An empty message gets the fixed text, so the error view is never blank. ChatView uses this
// wherever its config names no wording of its own.
QString chatFailureText(const QString &message)
{
    return message.isEmpty() ? kChatLoadFailed : message;
}

QString crispFailureText(const QString &message)
{
    // Tested before the lookup, which would otherwise build a sentence around an empty reason.
    if (message.isEmpty()) return kChatLoadFailed;
    return AppLocalizations::lookup(QStringLiteral("initCrispChatFailed"), {message});
}

void paintWhite(QWidget *w)
{
    // A plain widget does not paint its own background by default; without this the palette change
    // below would not show.
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Qt::white);
    w->setPalette(palette);
}

// A white page with the content centred, at most 559 wide.
QWidget *centredColumn(QWidget *content)
{
    auto *holder = new QWidget;
    // The holder is white too, so the strips beside the column match it on a wide window.
    paintWhite(holder);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // The stretches are 1 : 100 : 1, so the content takes nearly all the width until its maximum.
    // A 400 px holder gives it about 392; a 1000 px holder gives it 559 and leaves about 220 on
    // each side.
    row->addWidget(content, 100);
    row->addStretch(1);
    content->setMaximumWidth(kChatMaxWidth);
    return holder;
}

// Tells "not given" apart from a value: an absent key or one of another type gives no value.
// value<T>() alone would return a default T, which looks like a real but blank user.
template <class T>
std::optional<T> chatArg(const QVariantMap &args, const char *key)
{
    const QVariant v = args.value(QString::fromLatin1(key));
    if (!v.isValid() || !v.canConvert<T>()) return std::nullopt;
    return v.value<T>();
}

} // namespace

// --- ChatErrorView ----------------------------------------------------------------

ChatErrorView::ChatErrorView(QWidget *parent)
    : QWidget(parent),
      m_message(new ThemedLabel(QString(), [](const TextTheme &t) { return t.bodyMedium; },
                                [](const color::ColorScheme &c) { return c.error; })),
      m_retry(new MaterialButton(QString(), MaterialButton::Kind::tonal))
{
    // The message comes from the web engine or the chat: plain text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    // Lets the user select the reason and copy it.
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_retry->setIconGlyph(IconGlyph::refresh);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(new GlyphLabel(IconGlyph::errorOutline, 48, [](const color::ColorScheme &c) { return c.error; }),
                      0, Qt::AlignHCenter);
    column->addWidget(m_message);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_retry, &QAbstractButton::clicked, this, &ChatErrorView::retryClicked);
    // Stays hidden until setRetryLabel() gets a text.
    m_retry->hide();
}

void ChatErrorView::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString ChatErrorView::message() const
{
    return m_message->text();
}

void ChatErrorView::setRetryLabel(const QString &label)
{
    m_retry->setText(label);
    m_retry->setAccessibleName(label);
    // The label doubles as the switch: an empty one hides the button, for errors where a retry is
    // not on offer.
    m_retry->setVisible(!label.isEmpty());
}

// --- ChatView ---------------------------------------------------------------------

ChatView::ChatView(Config config, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_retry(new chat::ChatRetry(m_config.automaticRetries, this)),
      m_webHolder(new QWidget), m_spinner(new CommonCircleLoading(m_webHolder)), m_error(new ChatErrorView),
      m_stack(new QStackedLayout)
{
    // refresh() calls describe without a test, and an empty std::function would throw there.
    if (!m_config.describe) m_config.describe = chatFailureText;
    auto *web = new QVBoxLayout(m_webHolder);
    web->setContentsMargins(0, 0, 0, 0);
    // The chat's own page is white whatever the theme; the error view
    // follows the theme so its error colour stays readable.
    paintWhite(m_webHolder);
    m_spinner->setAccessibleName(appLocalizations().loading());
    // The spinner is a child of the web holder but in none of its layouts. It floats over the web
    // page, and placeSpinner() has to position it.
    m_spinner->raise();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_stack);
    // Becomes page 0 of the stack. refresh() selects it by that index, because the wrapping column
    // is not kept in a member.
    m_stack->addWidget(centredColumn(m_webHolder));
    m_stack->addWidget(m_error);

    connect(m_error, &ChatErrorView::retryClicked, m_retry, &chat::ChatRetry::retryNow);
    connect(m_retry, &chat::ChatRetry::changed, this, &ChatView::refresh);
    connect(m_retry, &chat::ChatRetry::reloadRequested, this, [this] {
        // A reload begins with no page shown, which brings the spinner back until the surface
        // reports again.
        m_pageShown = false;
        refresh();
        if (ensureSurface()) {
            m_surface->load();
            return;
        }
        // The web module could not be loaded: say so where the chat would
        // be; a retry tries again.
        QMetaObject::invokeMethod(this, [this, why = m_unavailable] {
            // Queued because the first load can be requested from within start() in the
            // constructor, before the owner has connected to failed(). The reason is copied, so a
            // later attempt cannot change it, and the call is dropped if the view is destroyed
            // first.
            if (m_config.ownErrors) m_retry->fail(why);
            Q_EMIT failed(why);
        }, Qt::QueuedConnection);
    });
    l10n::onLanguageChange(this, [this] {
        m_spinner->setAccessibleName(appLocalizations().loading());
        // The surface exists only after the first successful ensureSurface().
        if (m_surface) m_surface->setChatName(appLocalizations().onlineCustomerService());
        refresh();
    });
    // Started last, when the connections above are in place to receive its signals.
    m_retry->start();
}

ChatView::~ChatView() = default;

// Creates the web surface on the first load and reuses it for later ones. On failure it returns
// false, leaves the reason in m_unavailable and keeps m_surface null, so the next reload tries
// again.
bool ChatView::ensureSurface()
{
    if (m_surface) return true;
    m_surface = createChatSurface(m_config.surface, &m_unavailable);
    if (!m_surface) return false;
    m_surface->setChatName(appLocalizations().onlineCustomerService());
    m_webHolder->layout()->addWidget(m_surface);
    // The surface just added lies above its older siblings and would cover the spinner.
    m_spinner->raise();
    // shown only ends the spinner. loaded, below, also tells the retry controller and the owner
    // that the chat is up.
    connect(m_surface, &ChatSurface::shown, this, [this] {
        m_pageShown = true;
        refresh();
    });
    connect(m_surface, &ChatSurface::loaded, this, [this] {
        // Set before the controller is told, as its changed signal leads to refresh(), which reads
        // the flag.
        m_pageShown = true;
        m_retry->loaded();
        Q_EMIT loaded();
    });
    connect(m_surface, &ChatSurface::failed, this, [this](const QString &message) {
        // With ownErrors off the controller does not hear of the failure; the owner alone decides
        // what to do with the signal.
        if (m_config.ownErrors) m_retry->fail(message);
        Q_EMIT failed(message);
    });
    return true;
}

bool ChatView::isShowingError() const
{
    return m_stack->currentWidget() == m_error;
}

bool ChatView::isSpinning() const
{
    // isVisibleTo() leaves the view's own visibility out, so the answer also holds while the view
    // is not on screen.
    return !isShowingError() && m_spinner->isVisibleTo(this);
}

// Works out the whole display from the controller's state and m_pageShown, so any signal may call
// it at any time.
void ChatView::refresh()
{
    const bool error = m_config.ownErrors && m_retry->state() == chat::ChatRetry::State::error;
    if (error) {
        m_error->setMessage(m_config.describe(m_retry->error()));
        m_error->setRetryLabel(m_retry->retryLabel());
        m_stack->setCurrentWidget(m_error);
    } else {
        m_stack->setCurrentIndex(0);
    }
    // Spins only between the start of a load and the first sign of the page: with no error and
    // m_pageShown false it shows, and either change hides it.
    m_spinner->setVisible(!error && !m_pageShown);
    placeSpinner();
    update();
}

void ChatView::placeSpinner()
{
    const QSize s = m_spinner->sizeHint();
    // Centres by halving the free room: a 40 x 40 spinner in a 559 x 700 holder goes to x = 519 /
    // 2 = 259 and y = 660 / 2 = 330.
    m_spinner->setGeometry(QRect(QPoint((m_webHolder->width() - s.width()) / 2, (m_webHolder->height() - s.height()) / 2), s));
    m_spinner->raise();
}

void ChatView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout moves the spinner, so it has to be centred again after a resize.
    placeSpinner();
}

// --- CustomerServicePage (Crisp) --------------------------------------------------

CustomerServiceHooks CustomerServiceHooks::fromServices()
{
    // The page reaches the config service only through these two functions. Both are called anew
    // on an attempt, so a retry sees a config that has arrived since.
    CustomerServiceHooks h;
    h.remoteConfig = [] { return configService().currentConfig(); };
    h.fetchConfig = [] { return configService().fetchConfig(); };
    return h;
}

CustomerServicePage::CustomerServicePage(std::optional<UserInfo> user, std::optional<SubscribeInfo> subscribe,
                                         CustomerServiceHooks hooks, QWidget *parent)
    : QWidget(parent), m_user(std::move(user)), m_subscribe(std::move(subscribe)), m_hooks(std::move(hooks)),
      m_stack(new QStackedLayout(this)), m_spinner(new CommonCircleLoading), m_errorView(new ChatErrorView)
{
    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(m_spinner, 0, Qt::AlignCenter);
    // Page 0, the loading page, is what the stack shows until an id or a failure is known.
    m_stack->addWidget(loading);
    m_stack->addWidget(m_errorView);
    connect(m_errorView, &ChatErrorView::retryClicked, this, [this] { detachTask(initCrisp()); });
    l10n::onLanguageChange(this, [this] { refresh(); });
    refresh();
    detachTask(initCrisp());
}

// m_failure has two levels. Unset means no failure; set with a text means the fetch failed for
// that reason; set without one means the config holds no id. The last gets its wording here, so it
// follows a change of language.
std::optional<QString> CustomerServicePage::errorText() const
{
    if (!m_failure) return std::nullopt;
    const QString why = m_failure->has_value() ? **m_failure : appLocalizations().noFoundSubscription();
    return appLocalizations().lodingFailed() + QStringLiteral(": ") + why;
}

QCoro::Task<> CustomerServicePage::initCrisp()
{
    // One attempt at a time; the error view stays until it ends.
    if (m_busy) co_return;
    // Set before the wait, so that a retry clicked meanwhile returns above.
    m_busy = true;
    QPointer<CustomerServicePage> self(this);
    std::optional<QString> id;
    std::optional<std::optional<QString>> failure;
    const std::optional<RemoteConfig> current = m_hooks.remoteConfig ? m_hooks.remoteConfig() : std::nullopt;
    // An id already held by the service saves the request.
    if (current && !current->crisp.isEmpty()) {
        id = current->crisp;
    } else {
        // The copy lives in the coroutine's frame. m_hooks goes with the page, which may be
        // destroyed while the call is still awaited.
        auto fetch = m_hooks.fetchConfig;
        const Result<RemoteConfig> fetched = co_await fetch();
        if (!self) co_return;
        // A successful answer without data counts as a failure too, so data is read below only
        // when it is there.
        if (fetched.isError() || !fetched.data)
            failure = std::optional<QString>(fetched.message);
        else if (fetched.data->crisp.isEmpty())
            failure = std::optional<QString>();
        else
            id = fetched.data->crisp;
    }
    m_busy = false;
    // Exactly one of id and failure is set by now. Only success clears m_failure, which is what
    // lets refresh() leave the error view.
    if (id) {
        m_websiteId = id;
        m_failure.reset();
    } else {
        m_failure = failure;
    }
    refresh();
}

void CustomerServicePage::refresh()
{
    m_spinner->setAccessibleName(appLocalizations().loading());
    // A failure comes first, then the loading page, then the chat; the order matters because
    // m_websiteId is unset in both of the first two cases on a first attempt.
    if (const auto text = errorText()) {
        m_errorView->setMessage(*text);
        m_errorView->setRetryLabel(appLocalizations().retry());
        m_stack->setCurrentWidget(m_errorView);
        return;
    }
    if (!m_websiteId) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // Built once and kept. A change of language also comes through here, and a new view would
    // start the chat's web page over.
    if (!m_chat) {
        ChatView::Config config;
        const QString base = panelSettings().crispEmbedBase;
        config.surface.address = chat::crispEmbedUrl(base, *m_websiteId);
        config.surface.setupScript =
            chat::crispSetupScript(chat::nickname(m_user), chat::email(m_user), chat::visitorData(m_subscribe));
        // Taken from the same base as the address, so the host being opened is on the list.
        config.surface.allowedHosts = {QUrl(base).host()};
        config.automaticRetries = true;
        config.describe = crispFailureText;
        m_chat = new ChatView(std::move(config));
        m_stack->addWidget(m_chat);
    }
    m_stack->setCurrentWidget(m_chat);
}

// --- ChatwootCustomerServicePage ----------------------------------------------------

ChatwootCustomerServicePage::ChatwootCustomerServicePage(QString baseUrl, QString websiteToken,
                                                         std::optional<UserInfo> user,
                                                         std::optional<SubscribeInfo> subscribe, QWidget *parent)
    : QWidget(parent), m_baseUrl(std::move(baseUrl)), m_websiteToken(std::move(websiteToken)), m_user(std::move(user)),
      m_subscribe(std::move(subscribe)), m_stack(new QStackedLayout(this)), m_errorView(new ChatErrorView)
{
    // Added before startChat(), whose view is then put in front of it.
    m_stack->addWidget(m_errorView);
    connect(m_errorView, &ChatErrorView::retryClicked, this, &ChatwootCustomerServicePage::retry);
    l10n::onLanguageChange(this, [this] { m_errorView->setRetryLabel(appLocalizations().retry()); });
    m_errorView->setRetryLabel(appLocalizations().retry());
    startChat();
}

void ChatwootCustomerServicePage::startChat()
{
    ChatView::Config config;
    // Opens a blank page; the base address and the token go into the setup script instead.
    config.surface.address = QUrl(QStringLiteral("about:blank"));
    config.surface.setupScript = chat::chatwootSetupScript(m_baseUrl, m_websiteToken, chat::nickname(m_user),
                                                           chat::email(m_user), chat::visitorData(m_subscribe));
    config.surface.allowedHosts = {QUrl(m_baseUrl).host()};
    config.surface.zoom = false;
    // Failures come to this page through failed(), because its retry replaces the whole view where
    // ChatView would reload the same one.
    config.ownErrors = false;
    auto *view = new ChatView(std::move(config));
    m_chat = view;
    connect(view, &ChatView::failed, this, [this, view](const QString &message) {
        // A replaced view lives on until the event loop deletes it and may still report a failure,
        // which must not cover its successor.
        if (view == m_chat) showError(message);
    });
    m_stack->addWidget(view);
    m_stack->setCurrentWidget(view);
}

void ChatwootCustomerServicePage::showError(const QString &message)
{
    m_errorText = chatFailureText(message);
    m_errorView->setMessage(*m_errorText);
    m_stack->setCurrentWidget(m_errorView);
}

void ChatwootCustomerServicePage::retry()
{
    m_errorText.reset();
    // The old view and its web page go; the chat starts over.
    if (m_chat) m_chat->deleteLater();
    // Cleared at once, so that a late signal from the old view no longer matches before
    // startChat() sets the new one.
    m_chat = nullptr;
    startChat();
}

// --- SalesmartlyCustomerServicePage ---------------------------------------------------

SalesmartlyCustomerServicePage::SalesmartlyCustomerServicePage(QString address, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No value means that the address cannot be opened. The page then holds only the error view,
    // with no chat and, as no label is set, no retry button.
    const std::optional<QUrl> url = chat::webAddress(address);
    if (!url) {
        // Only a web address is opened in the view; nothing else can help.
        m_formatError = new ChatErrorView;
        m_formatError->setMessage(appLocalizations().salesmartlyConfigFormatError());
        // Tied to the error view, whose message is set again in the new language.
        l10n::onLanguageChange(m_formatError, [view = m_formatError] {
            view->setMessage(appLocalizations().salesmartlyConfigFormatError());
        });
        layout->addWidget(m_formatError);
        return;
    }
    ChatView::Config config;
    config.surface.address = *url;
    config.surface.setupScript = chat::loadedSetupScript();
    // The allowed list holds just the host of the given address.
    config.surface.allowedHosts = {url->host()};
    config.surface.userAgent = QString::fromLatin1(kUserAgent);
    m_chat = new ChatView(std::move(config));
    layout->addWidget(m_chat);
}

// --- routes -----------------------------------------------------------------------------

QWidget *buildChatPage(const QString &route, const QVariantMap &args)
{
    // Both are optional: a route opened without them still gets its page, with no user or
    // subscription data.
    const auto user = chatArg<UserInfo>(args, "user");
    const auto subscribe = chatArg<SubscribeInfo>(args, "subscribe");
    if (route == pageroutes::kChatCrisp) return new CustomerServicePage(user, subscribe);
    // Arguments that are absent arrive as empty texts; nothing is checked at this point.
    if (route == pageroutes::kChatChatwoot)
        return new ChatwootCustomerServicePage(args.value(QStringLiteral("baseUrl")).toString(),
                                               args.value(QStringLiteral("websiteToken")).toString(), user, subscribe);
    if (route == pageroutes::kChatSalesmartly)
        return new SalesmartlyCustomerServicePage(args.value(QStringLiteral("address")).toString());
    // An unknown route gives null, which the caller has to expect. The pages above are made
    // without a parent, so placing them is up to the caller as well.
    return nullptr;
}
