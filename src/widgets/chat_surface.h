#pragma once
// The embedded web view of a customer-service chat as the pages see it.
// The web engine lives in a library of its own (src/web/, libdovrin_web.so)
// that is loaded the first time a chat opens, so the rest of the
// application starts and idles without mapping it.

#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

class ChatSurface : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // What to load ("about:blank" for a chat that brings itself in).
        QUrl address;
        // Run in the page each time it has loaded; its values are JSON.
        QString setupScript;
        // Sites the chat's main frame may show; any other address, and
        // every new window, goes to the desktop's browser.
        QStringList allowedHosts;
        // Empty: the engine's own.
        QString userAgent;
        bool zoom = true;
    };

    using QWidget::QWidget;
    // Loads the address (again).
    virtual void load() = 0;
    // What a screen reader calls the chat.
    virtual void setChatName(const QString &name) { setAccessibleName(name); }

Q_SIGNALS:
    // The chat told the bridge it is ready.
    void loaded();
    // The page is on screen (the chat itself may still be starting).
    void shown();
    // The page or the chat failed; the message is shown as plain text.
    void failed(const QString &message);
};

// A chat view from the web module; nullptr, with the reason, when the
// module cannot be loaded.
ChatSurface *createChatSurface(const ChatSurface::Options &options, QString *error = nullptr);
// Tests of the pages install their own maker; an empty one restores the module.
using ChatSurfaceMaker = std::function<ChatSurface *(const ChatSurface::Options &)>;
void setChatSurfaceMaker(ChatSurfaceMaker maker);
