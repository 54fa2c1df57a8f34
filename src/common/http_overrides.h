#pragma once
// The proxy rule of the application's own HTTP requests: direct for the
// local host, through the core's mixed port while the proxy runs. Installed
// once as the application-wide QNetworkProxyFactory.

#include <QNetworkProxyFactory>
#include <QUrl>
#include <functional>
#include <optional>

class VeloranHttpOverrides : public QNetworkProxyFactory {
public:
    // The mixed port while the proxy runs, none while it is stopped.
    using PortSource = std::function<std::optional<int>()>;

    explicit VeloranHttpOverrides(PortSource runningPort) : m_runningPort(std::move(runningPort)) {}

    // "DIRECT" or "PROXY localhost:<port>".
    QString handleFindProxy(const QUrl &url) const;
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override;

    static void install(PortSource runningPort);

private:
    PortSource m_runningPort;
};

// "Pellam/v<version> clash-verge Platform/linux"
QString userAgent();
