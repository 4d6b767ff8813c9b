#include "BrowserFeature/WebEngine/PublicResourceTransfer.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "DomainKit/Browser/BrowserTab.h"
#include "DomainKit/Config/LocalNetworkHost.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QHostInfo>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <algorithm>
#include <array>
#include <cerrno>

namespace qiv {
namespace {

// Held in memory while the user decides; the server waits on the socket.
constexpr qint64 heldBytes = 256 * 1024;
constexpr int transferTimeoutMs = 60'000;

// Types that are pages, listings or streaming playlists, never a resource.
constexpr std::array<const char*, 6> refusedTypes{"text/html",         "application/xhtml+xml",
                                                   "application/json",  "application/dash+xml",
                                                   "application/vnd.apple.mpegurl", "application/x-mpegurl"};

std::string networkReason(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionClosedError: return BrowserStrings::downloadNetworkLost().toStdString();
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:  // the transfer timeout; our own aborts send nothing
        return BrowserStrings::downloadTimedOut().toStdString();
    default: return BrowserStrings::downloadFailed().toStdString();
    }
}

std::optional<std::string> dispositionName(const QByteArray& header) {
    const QString value = QString::fromLatin1(header);
    static const QRegularExpression extended(QStringLiteral(R"(filename\*\s*=\s*UTF-8''([^;\s]+))"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plain(QStringLiteral(R"re(filename\s*=\s*"?([^";]+)"?)re"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (auto match = extended.match(value); match.hasMatch()) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(match.captured(1).toLatin1())).toStdString();
    }
    if (auto match = plain.match(value); match.hasMatch()) return match.captured(1).trimmed().toStdString();
    return std::nullopt;
}

// "bytes 100-199/200": the first byte and the whole length (negative for "*").
std::optional<std::pair<std::int64_t, std::int64_t>> contentRange(const QByteArray& header) {
    static const QRegularExpression form(QStringLiteral(R"(^\s*bytes\s+(\d+)-(\d+)/(\d+|\*)\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = form.match(QString::fromLatin1(header));
    if (!match.hasMatch()) return std::nullopt;
    const std::int64_t whole = match.captured(3) == QLatin1String("*") ? -1 : match.captured(3).toLongLong();
    return std::pair{match.captured(1).toLongLong(), whole};
}

}  // namespace

bool PublicResourceTransfer::accepts(std::optional<int> status, std::int64_t expectedBytes,
                                     const std::optional<std::string>& mimeType, const std::string& kind) {
    if (expectedBytes > maxBytes) return false;
    if (status && (*status < 200 || *status > 299)) return false;
    std::optional<std::string> type;
    if (mimeType) type = QString::fromStdString(*mimeType).toLower().toStdString();
    if (type && std::find(refusedTypes.begin(), refusedTypes.end(), *type) != refusedTypes.end()) return false;
    if (kind == "file") return true;
    if (!type || type->empty() || *type == "application/octet-stream") return true;
    return type->starts_with(kind + "/");
}

bool PublicResourceTransfer::allowsRedirect(int count, const QUrl& from, const QUrl& to) {
    if (count > maxRedirects) return false;
    if (!to.isValid() || !BrowserTab::isWebURL(to)) return false;
    const QString extension = QFileInfo(to.path()).suffix().toLower();
    if (extension == QLatin1String("m3u8") || extension == QLatin1String("mpd")) return false;
    return !(from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https"));
}

bool PublicResourceTransfer::reachesOnlyPublicHosts(const QUrl& url, const QList<QHostAddress>& resolved) {
    if (LocalNetworkHost::isLocal(url)) return false;
    return std::none_of(resolved.begin(), resolved.end(), [](const QHostAddress& address) {
        return LocalNetworkHost::isLocal(address.toString().toStdString());
    });
}

PublicResourceTransfer::PublicResourceTransfer(QNetworkAccessManager& network, QUrl url, std::string kind, QString file,
                                               std::int64_t offset, bool fromLocalPage, QObject* parent)
    : QObject(parent),
      network_(network),
      url_(std::move(url)),
      kind_(std::move(kind)),
      file_(file),
      offset_(offset),
      fromLocalPage_(fromLocalPage) {}

PublicResourceTransfer::~PublicResourceTransfer() { abort(); }

void PublicResourceTransfer::start() {
    checkThenSend(url_);
}

void PublicResourceTransfer::checkThenSend(const QUrl& url) {
    if (ended_) return;
    if (fromLocalPage_) {
        send(url);
        return;
    }
    if (!reachesOnlyPublicHosts(url, {})) {
        end(End::Refused);
        return;
    }
    // An address as written needs no resolver.
    if (QHostAddress literal; literal.setAddress(url.host())) {
        send(url);
        return;
    }
    const auto checked = [this, url](const QList<QHostAddress>& addresses) {
        if (ended_) return;
        if (!reachesOnlyPublicHosts(url, addresses)) {
            end(End::Refused);
            return;
        }
        // A name that does not resolve fails as the request would.
        send(url);
    };
    if (resolve) {
        resolve(url.host(), checked);
        return;
    }
    // Bound to this transfer: no answer arrives once it is gone.
    QHostInfo::lookupHost(url.host(), this, [checked](const QHostInfo& info) { checked(info.addresses()); });
}

void PublicResourceTransfer::send(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Not the user's cookies, not a cached or stored copy, no saved login.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // The bytes as sent, so the announced length and a Range mean the file.
    request.setRawHeader("Accept-Encoding", "identity");
    if (offset_ > 0) request.setRawHeader("Range", "bytes=" + QByteArray::number(offset_) + "-");
    request.setTransferTimeout(transferTimeoutMs);
    reply_ = network_.get(request);
    reply_->setReadBufferSize(heldBytes);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &PublicResourceTransfer::headers);
    connect(reply_, &QNetworkReply::readyRead, this, &PublicResourceTransfer::readBody);
    connect(reply_, &QNetworkReply::finished, this, &PublicResourceTransfer::finished);
}

void PublicResourceTransfer::headers() {
    if (ended_ || accepted_ || !reply_) return;
    QNetworkReply* reply = reply_;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const std::optional<int> status = statusValue.isValid() ? std::optional(statusValue.toInt()) : std::nullopt;
    if (status && *status >= 300 && *status <= 399 && reply->hasRawHeader("Location")) {
        const QUrl target = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        ++redirects_;
        const QUrl from = reply->url();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        reply_ = nullptr;
        if (!allowsRedirect(redirects_, from, target)) {
            end(End::Refused);
            return;
        }
        checkThenSend(target);
        return;
    }

    std::int64_t expected = -1;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) expected = length.toLongLong();
    if (status == 206 && offset_ > 0) {
        const auto range = contentRange(reply->rawHeader("Content-Range"));
        // Only the rest of our own part continues it.
        if (!range || range->first != offset_) {
            end(End::Failed, BrowserStrings::downloadFailed().toStdString());
            return;
        }
        expected = range->second >= 0 ? range->second : (expected >= 0 ? offset_ + expected : -1);
    } else if (offset_ > 0) {
        // The whole body again: the part starts over.
        offset_ = 0;
    }
    std::optional<std::string> mime;
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (!type.isEmpty()) mime = type.section(QLatin1Char(';'), 0, 0).trimmed().toStdString();
    if (!accepts(status, expected, mime, kind_)) {
        end(End::Refused);
        return;
    }
    accepted_ = true;
    total_ = expected;
    Response response{reply->url(), status, expected, mime, dispositionName(reply->rawHeader("Content-Disposition"))};
    if (onResponse) onResponse(response);
}

void PublicResourceTransfer::release() {
    if (ended_ || released_ || !accepted_) return;
    released_ = true;
    const QIODevice::OpenMode mode = offset_ > 0 ? QIODevice::WriteOnly | QIODevice::Append
                                                 : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!file_.open(mode) || (offset_ > 0 && file_.size() != offset_)) {
        end(End::Failed, BrowserStrings::downloadCannotSave().toStdString());
        return;
    }
    readBody();
    if (!ended_ && reply_ && reply_->isFinished()) finished();
}

void PublicResourceTransfer::readBody() {
    if (ended_ || !released_ || !reply_) return;
    const QByteArray data = reply_->readAll();
    if (data.isEmpty()) return;
    if (file_.write(data) != data.size()) {
        end(End::Failed, errno == ENOSPC ? BrowserStrings::downloadNoSpace().toStdString()
                                         : BrowserStrings::downloadCannotSave().toStdString());
        return;
    }
    written_ += data.size();
    if (onProgress) onProgress(offset_ + written_, total_);
}

void PublicResourceTransfer::finished() {
    if (ended_ || !reply_) return;
    if (!accepted_) {
        end(End::Failed, networkReason(reply_->error()));
        return;
    }
    // The body waits in the reply until the user has answered.
    if (!released_) return;
    readBody();
    if (ended_) return;
    if (reply_->error() != QNetworkReply::NoError) {
        end(End::Failed, networkReason(reply_->error()));
        return;
    }
    // A body cut short is never a finished file.
    if (total_ >= 0 && offset_ + written_ != total_) {
        end(End::Failed, BrowserStrings::downloadNetworkLost().toStdString());
        return;
    }
    if (!file_.flush()) {
        end(End::Failed, BrowserStrings::downloadCannotSave().toStdString());
        return;
    }
    file_.close();
    end(End::Finished);
}

void PublicResourceTransfer::end(End end, const std::string& reason) {
    if (ended_) return;
    abort();
    if (onEnd) onEnd(end, reason);
}

void PublicResourceTransfer::abort() {
    ended_ = true;
    if (reply_) {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (file_.isOpen()) file_.close();
}

}  // namespace qiv
