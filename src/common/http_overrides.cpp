/*
 * Decides for each outgoing request whether it goes direct or through the local proxy port. Once
 * install() has registered the factory, queryProxy() turns Qt's query into a URL, has
 * handleFindProxy() choose a rule string and converts that into a QNetworkProxy. The port is asked
 * for anew each time, so starting or stopping the proxy needs no new install().
 */
#include "common/http_overrides.h"

#include <QCoreApplication>

#include "common/common_print.h"

QString VeloranHttpOverrides::handleFindProxy(const QUrl &url) const
{
    // Decided before the port source is called or anything is logged.
    if (url.host() == QLatin1String("127.0.0.1")) return QStringLiteral("DIRECT");
    const std::optional<int> port = m_runningPort ? m_runningPort() : std::nullopt;
    commonPrint().log(QStringLiteral("find ") + url.toString() + QStringLiteral(" proxy:") +
                      (port ? QStringLiteral("true") : QStringLiteral("false")));
    if (!port) return QStringLiteral("DIRECT");
    return QStringLiteral("PROXY localhost:") + QString::number(*port);
}

QList<QNetworkProxy> VeloranHttpOverrides::queryProxy(const QNetworkProxyQuery &query)
{
    QUrl url = query.url();
    // Queries for plain sockets carry a host name but no URL.
    if (url.isEmpty()) url.setHost(query.peerHostName());
    const QString rule = handleFindProxy(url);
    if (rule == QLatin1String("DIRECT")) return {QNetworkProxy(QNetworkProxy::NoProxy)};
    const int port = rule.section(QLatin1Char(':'), -1).toInt();
    return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("localhost"), quint16(port))};
}

void VeloranHttpOverrides::install(PortSource runningPort)
{
    // Qt takes ownership of the factory.
    QNetworkProxyFactory::setApplicationProxyFactory(new VeloranHttpOverrides(std::move(runningPort)));
}

QString userAgent()
{
    return QStringLiteral("Pellam/v") + QCoreApplication::applicationVersion() +
           QStringLiteral(" clash-verge Platform/linux");
}
