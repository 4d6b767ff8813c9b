#include "QivBrowser/App/NetworkUpdateFeedTransport.h"

#include "CoreKit/Async/NetworkReply.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <memory>

namespace qiv {

NetworkUpdateFeedTransport::NetworkUpdateFeedTransport() : network_(std::make_unique<QNetworkAccessManager>()) {
    network_->setCookieJar(nullptr);
    network_->setCache(nullptr);
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

NetworkUpdateFeedTransport::~NetworkUpdateFeedTransport() = default;

QCoro::Task<QByteArray> NetworkUpdateFeedTransport::fetch(QUrl url, qint64 maxBytes, CancelToken token) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(int(std::chrono::duration_cast<std::chrono::milliseconds>(transferTimeout).count()));
    QNetworkReply* reply = network_->get(request);
    auto tooLarge = std::make_shared<bool>(false);
    const auto bound = [reply, maxBytes, tooLarge](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            *tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, bound);
    try {
        co_await awaitReply(reply, token);
    } catch (...) {
        reply->deleteLater();
        throw;
    }
    reply->deleteLater();
    if (*tooLarge) throw UpdateFeedUnavailable("the feed is larger than its bound");
    if (reply->error() != QNetworkReply::NoError) {
        throw UpdateFeedUnavailable("the feed could not be read: " + reply->errorString().toStdString());
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) throw UpdateFeedUnavailable("the feed answered HTTP " + std::to_string(status));
    QByteArray body = reply->readAll();
    if (body.size() > maxBytes) throw UpdateFeedUnavailable("the feed is larger than its bound");
    co_return body;
}

}  // namespace qiv
