// The chat view keeps the third party's page away from the user's data: an
// off-the-record profile that writes nothing to disk, every permission
// request refused, local content kept from files and remote addresses, new
// windows and other sites handed to the desktop's browser through the safe
// opener, and a one-way bridge (loaded, error and its text) that lives in an
// isolated script world, out of the page's reach.

#include "web/web_chat_surface.h"

#include <QEvent>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QQuickWindow>
#include <QWheelEvent>
#include <mutex>

#include "common/chat_rules.h"
#include "common/safe_url.h"

namespace {

// What the page may tell the application, and nothing else.
class ChatBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public Q_SLOTS:
    void loaded() { Q_EMIT reportedLoaded(); }
    void error(const QString &message) { Q_EMIT reportedError(message.left(500)); }

Q_SIGNALS:
    void reportedLoaded();
    void reportedError(const QString &message);
};

// Requests for "crisp:" resources are answered here, never by the network
// or a program of the desktop.
class CrispSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

class ChatPage : public QWebEnginePage {
public:
    ChatPage(QWebEngineProfile *profile, QStringList allowedHosts, std::function<bool()> userJustActed, QObject *parent)
        : QWebEnginePage(profile, parent), m_allowed(std::move(allowedHosts)), m_userJustActed(std::move(userJustActed))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (url.toString() == QLatin1String("about:blank")) return true;
        // The chat's own frames load from its services.
        if (!isMainFrame) return isWebScheme(url);
        if (isWebScheme(url) && m_allowed.contains(url.host(), Qt::CaseInsensitive)) return true;
        // Another site, or a scheme of a desktop program: only a link the
        // user followed goes on, and only through the safe opener. The
        // engine calls a script's own navigation a link too, hence the
        // check for the user's click or key.
        if (type == NavigationTypeLinkClicked && m_userJustActed()) openOutsideUrl(url);
        return false;
    }

    // The engine's own dialogs would block the window; a chat gets no
    // alert, confirmation, prompt or file picker.
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override { return {}; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    QStringList m_allowed;
    std::function<bool()> m_userJustActed;
};

// How long after the user's click or key a link counts as followed by them.
constexpr qint64 kUserActionWindowMs = 1000;

// qwebchannel.js and a listener for the chat's event, both in the bridge's
// world. The page's scripts can raise the event but never see the channel.
QString bridgeScriptSource()
{
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!channel.open(QIODevice::ReadOnly)) return QString();
    const QString names =
        QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromLatin1(chat::kBridgeEvent)}).toJson(QJsonDocument::Compact));
    const QString listener = QStringLiteral(
        "\n(function (names) {\n"
        "  new QWebChannel(qt.webChannelTransport, function (channel) {\n"
        "    var bridge = channel.objects.dovrinBridge;\n"
        "    window.addEventListener(names[0], function (e) {\n"
        "      var d = e.detail;\n"
        "      if (typeof d === 'string') { try { d = JSON.parse(d); } catch (x) { return; } }\n"
        "      if (!d || typeof d !== 'object') return;\n"
        "      if (d.type === 'loaded') bridge.loaded();\n"
        "      else if (d.type === 'error') bridge.error(String(d.message === undefined ? '' : d.message));\n"
        "    });\n"
        "  });\n"
        "})(");
    return QString::fromUtf8(channel.readAll()) + listener + names + QStringLiteral(");\n");
}

// Before the engine starts: the view draws in software. Drawn through GL it
// is a texture child, and the first time one paints the toolkit makes the
// whole window again with a GL surface: a new native window, gone from the
// screen for a moment. A GL window from the start would load the GL driver
// at every start, for a chat that is rarely opened.
void drawChatInSoftware()
{
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// Before the engine starts: "crisp:" is a scheme of the chat's own.
void registerChatSchemes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QWebEngineUrlScheme crisp("crisp");
        crisp.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(crisp);
    });
}

} // namespace

WebChatSurface::WebChatSurface(const Options &options, QWidget *parent) : ChatSurface(parent), m_options(options)
{
    drawChatInSoftware();
    registerChatSchemes();
    // No storage name: off the record, nothing is written to disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    if (!options.userAgent.isEmpty()) m_profile->setHttpUserAgent(options.userAgent);
    m_profile->installUrlSchemeHandler("crisp", new CrispSchemeHandler(m_profile));
    // Downloads are never accepted: an unanswered request is cancelled.

    m_view = new QWebEngineView;
    auto *page = new ChatPage(
        m_profile, options.allowedHosts,
        [this] { return m_lastUserAction.isValid() && m_lastUserAction.elapsed() < kUserActionWindowMs; }, m_view);
    QWebEngineSettings *s = page->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);

    // Whatever a chat asks for (camera, microphone, location,
    // notifications, screen, files, full screen, protocol handlers): no.
    connect(page, &QWebEnginePage::featurePermissionRequested, page,
            [page](const QUrl &origin, QWebEnginePage::Feature feature) {
                page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(page, &QWebEnginePage::fullScreenRequested, page,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    // A new window (a link with a target, window.open after a click) opens
    // in the desktop's browser instead; the request is left unanswered.
    connect(page, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest &request) {
        if (request.isUserInitiated()) openOutsideUrl(request.requestedUrl());
    });

    // The bridge: one object with two calls, in a world of its own.
    auto *bridge = new ChatBridge(this);
    auto *channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("dovrinBridge"), bridge);
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    QWebEngineScript bridgeScript;
    bridgeScript.setName(QStringLiteral("dovrin-bridge"));
    bridgeScript.setSourceCode(bridgeScriptSource());
    bridgeScript.setWorldId(QWebEngineScript::ApplicationWorld);
    bridgeScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridgeScript.setRunsOnSubFrames(false);
    page->scripts().insert(bridgeScript);
    connect(bridge, &ChatBridge::reportedLoaded, this, &ChatSurface::loaded);
    connect(bridge, &ChatBridge::reportedError, this, &ChatSurface::failed);

    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        onLoadingChanged(int(info.status()), info.url(), info.errorString());
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                if (status == QWebEnginePage::NormalTerminationStatus) return;
                Q_EMIT failed(QStringLiteral("renderer exited (%1)").arg(code));
            });

    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    // The engine draws into a child of the view that it makes itself: it
    // gets the chat's name and, without zoom, loses Ctrl+wheel and pinching.
    m_view->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

WebChatSurface::~WebChatSurface()
{
    // The page goes before its profile, as the engine requires.
    delete m_view;
    m_view = nullptr;
    delete m_profile;
}

QWebEnginePage *WebChatSurface::page() const
{
    return m_view ? m_view->page() : nullptr;
}

void WebChatSurface::load()
{
    page()->load(m_options.address);
}

void WebChatSurface::onLoadingChanged(int status, const QUrl &url, const QString &errorString)
{
    switch (QWebEngineLoadingInfo::LoadStatus(status)) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // A navigation this view refused, or a stop.
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // Runs where the chat's own code runs; its values are one JSON
        // literal, so nothing in them is read as code.
        if (!m_options.setupScript.isEmpty()) page()->runJavaScript(m_options.setupScript, QWebEngineScript::MainWorld);
        Q_EMIT shown();
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        Q_EMIT failed(errorString.isEmpty() ? url.toString() : errorString);
        return;
    }
}

void WebChatSurface::setChatName(const QString &name)
{
    m_name = name;
    setAccessibleName(name);
    m_view->setAccessibleName(name);
    for (QWidget *child : m_view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) child->setAccessibleName(name);
}

bool WebChatSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::ChildPolished) {
        if (auto *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType()) {
            static_cast<QWidget *>(child)->setAccessibleName(m_name);
            child->installEventFilter(this);
        }
        return false;
    }
    if (watched == m_view) return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        m_lastUserAction.start();
        break;
    case QEvent::KeyPress:
        m_lastUserAction.start();
        // Escape belongs to the window (back, close the sheet), not to the
        // chat: the engine would keep it.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, static_cast<QKeyEvent *>(event)->modifiers());
            QCoreApplication::sendEvent(this, &escape);
            return true;
        }
        break;
    default:
        break;
    }
    if (m_options.zoom) return false;
    if (event->type() == QEvent::Wheel && static_cast<QWheelEvent *>(event)->modifiers().testFlag(Qt::ControlModifier))
        return true;
    if (event->type() == QEvent::NativeGesture) return true;
    return false;
}

extern "C" Q_DECL_EXPORT ChatSurface *dovrinCreateChatSurface(const ChatSurface::Options &options)
{
    return new WebChatSurface(options);
}

#include "web_chat_surface.moc"
