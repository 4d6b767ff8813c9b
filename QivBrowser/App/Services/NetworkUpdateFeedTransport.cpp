#include "QivBrowser/App/Services/NetworkUpdateFeedTransport.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Async/OneShot.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <algorithm>
#include <memory>

namespace qiv {
namespace {

enum class UpdateFeedFetchEnd { Finished, Late, Cancelled };

// Qt's buffer for the reply: it stops reading from the socket once this much waits.
constexpr qint64 updateFeedReadBuffer = 16 * 1024;

struct UpdateFeedBody {
    QByteArray bytes;
    bool tooLarge = false;
};

}  // namespace

NetworkUpdateFeedTransport::NetworkUpdateFeedTransport(Sleeper& sleeper)
    : sleeper_(sleeper), network_(std::make_unique<QNetworkAccessManager>()) {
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
    reply->setReadBufferSize(updateFeedReadBuffer);
    auto body = std::make_shared<UpdateFeedBody>();
    const auto refuse = [reply, body] {
        body->tooLarge = true;
        reply->abort();
    };
    // The announced length decides before a byte of the body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) refuse();
    });
    // One byte past the bound is enough to know.
    const auto take = [reply, body, maxBytes, refuse] {
        if (body->tooLarge) return;
        body->bytes += reply->read(maxBytes + 1 - body->bytes.size());
        if (body->bytes.size() > maxBytes) refuse();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

    OneShot<UpdateFeedFetchEnd> ended(UpdateFeedFetchEnd::Cancelled);
    QObject::connect(reply, &QNetworkReply::finished, reply, [ended] { ended.resolve(UpdateFeedFetchEnd::Finished); });
    const UpdateFeedFetchEnd end =
        co_await withDeadline(sleeper_, fetchLimit, ended, UpdateFeedFetchEnd::Late, std::move(token));
    if (end != UpdateFeedFetchEnd::Finished) {
        reply->abort();
        reply->deleteLater();
        if (end == UpdateFeedFetchEnd::Cancelled) throw CancelledError();
        throw UpdateFeedUnavailable("the feed did not arrive in time");
    }
    take();
    reply->deleteLater();
    if (body->tooLarge || reply->bytesAvailable() > 0) throw UpdateFeedUnavailable("the feed is larger than its bound");
    if (reply->error() != QNetworkReply::NoError) {
        throw UpdateFeedUnavailable("the feed could not be read: " + reply->errorString().toStdString());
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) throw UpdateFeedUnavailable("the feed answered HTTP " + std::to_string(status));
    co_return body->bytes;
}

}  // namespace qiv
