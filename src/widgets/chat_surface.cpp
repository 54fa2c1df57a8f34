#include "widgets/chat_surface.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <unistd.h>

#include "common/chat_rules.h"
#include "common/common_print.h"
#include "common/on_demand.h"
#include "widgets/screen_reader.h"

// QtGui's setter of the context every GL window shares: exported, but only
// declared in its private headers. The web engine renders through it.
void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

QOpenGLContext *sharedGlContext = nullptr;
QtMessageHandler handlerBeforeAttribute = nullptr;

// Passes on every message but Qt's warning that the shared-context
// attribute belongs before the application object.
void withoutAttributeWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("AA_ShareOpenGLContexts"))) return;
    if (handlerBeforeAttribute) handlerBeforeAttribute(type, context, message);
}

// The web engine wants a GL context shared by every window. Qt makes one
// while the application object is built when asked to, which loads the GL
// driver at every start (tens of milliseconds and of megabytes); the chat is
// rare, so the context is made here, just before the engine loads, the way
// the engine itself does when it is linked in.
void shareGlContext()
{
    if (QOpenGLContext::globalShareContext()) return;
    auto *context = new QOpenGLContext;
    if (!context->create()) {
        delete context;
        commonPrint().log(QStringLiteral("no shared GL context for the web engine"));
        return;
    }
    sharedGlContext = context;
    qt_gl_set_global_share_context(context);
    // GL widgets share the context only with this set. Qt warns that it
    // belongs before the application object, which is the start-up cost
    // this avoids.
    handlerBeforeAttribute = qInstallMessageHandler(withoutAttributeWarning);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(handlerBeforeAttribute);
    qAddPostRoutine([] {
        qt_gl_set_global_share_context(nullptr);
        delete sharedGlContext;
        sharedGlContext = nullptr;
    });
}

ChatSurfaceMaker &chatSurfaceMaker()
{
    static ChatSurfaceMaker maker;
    return maker;
}

} // namespace

ChatSurface *createChatSurface(const ChatSurface::Options &options, QString *error)
{
    if (chatSurfaceMaker()) return chatSurfaceMaker()(options);
    // Loading the engine as root would end the application; say why instead.
    const auto refusal = chat::webEngineRefusal(::geteuid() == 0, qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                                                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
    if (refusal) {
        if (error) *error = *refusal;
        return nullptr;
    }
    using Create = ChatSurface *(*)(const ChatSurface::Options &);
    shareGlContext();
    // A screen reader reads the chat only when the engine is told before it
    // starts.
    accessible::prepareWebAccessibility();
    QString loadError;
    const auto create = reinterpret_cast<Create>(ondemand::resolve(QStringLiteral("web"), "dovrinCreateChatSurface", &loadError));
    if (!create) {
        if (error) *error = loadError;
        return nullptr;
    }
    return create(options);
}

void setChatSurfaceMaker(ChatSurfaceMaker maker)
{
    chatSurfaceMaker() = std::move(maker);
}
