#include "widgets/chat_surface.h"

#include <unistd.h>

#include "common/chat_rules.h"
#include "common/on_demand.h"

namespace {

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
