#pragma once
// The chat view on QtWebEngine (libdovrin_web.so). The application reaches
// it only through createChatSurface (widgets/chat_surface.h); tests of the
// web view link the library and look at the page itself.

#include <QElapsedTimer>

#include "widgets/chat_surface.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

class WebChatSurface : public ChatSurface {
    Q_OBJECT
public:
    explicit WebChatSurface(const Options &options, QWidget *parent = nullptr);
    ~WebChatSurface() override;

    void load() override;
    void setChatName(const QString &name) override;

    QWebEnginePage *page() const;
    QWebEngineProfile *profile() const { return m_profile; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onLoadingChanged(int status, const QUrl &url, const QString &errorString);

    Options m_options;
    QString m_name;
    QElapsedTimer m_lastUserAction;
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
};

extern "C" Q_DECL_EXPORT ChatSurface *dovrinCreateChatSurface(const ChatSurface::Options &options);
