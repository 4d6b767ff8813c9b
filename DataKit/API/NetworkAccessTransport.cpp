#include "DataKit/API/NetworkAccessTransport.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Async/OneShot.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkCookie>
#include <QtNetwork/QNetworkCookieJar>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace qiv {

namespace {

using Kind = TransportError::Kind;

// What Qt may hold of a reply before the reader takes it.
constexpr qint64 readBufferBytes = 256 * 1024;

// Keeps nothing and gives nothing: no cookie is stored from a reply or sent
// with a request, whatever the request's attributes say.
class RefusingCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    bool insertCookie(const QNetworkCookie&) override { return false; }
    bool updateCookie(const QNetworkCookie&) override { return false; }
};

// How a wait for a reply ended.
enum class Ending { Cancelled, Finished, IdleTimeout, TransferTimeout, TooLarge, ManagerGone };

bool isTokenCharacter(unsigned char c) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return isTokenCharacter(static_cast<unsigned char>(c)); });
}

// A value may hold anything but the bytes that end a line or the request.
bool isFieldValue(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string secondsText(Nanoseconds duration) {
    std::ostringstream out;
    out << std::chrono::duration<double>(duration).count();
    return out.str();
}

std::string errorName(QNetworkReply::NetworkError error) {
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? key : std::to_string(static_cast<int>(error));
}

// The failed exchange behind a reply error. Descriptions name the condition
// only: Qt's own error text can quote the URL.
TransportError failureOf(QNetworkReply::NetworkError error) {
    const std::string name = "（" + errorName(error) + "）";
    switch (error) {
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError: return TransportError(Kind::Timeout, "请求超时" + name);
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError: return TransportError(Kind::CannotConnect, "无法连接到服务器" + name);
        case QNetworkReply::HostNotFoundError: return TransportError(Kind::HostNotFound, "找不到服务器" + name);
        case QNetworkReply::SslHandshakeFailedError:
            return TransportError(Kind::SecureConnectionFailed, "无法建立安全连接" + name);
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::ProtocolFailure: return TransportError(Kind::BadServerResponse, "服务器响应无效" + name);
        default: return TransportError(Kind::Other, "网络传输失败" + name);
    }
}

// Errors that only describe the HTTP status of a complete reply (4xx and 5xx,
// an authentication the transport never answers): the reply is returned.
bool describesStatusOnly(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return error == QNetworkReply::NoError || (code >= 200 && code < 300) || (code >= 400 && code < 500);
}

QNetworkRequest buildRequest(const HTTPRequest& request) {
    const QString scheme = request.url.scheme();
    if (!request.url.isValid() || request.url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        throw TransportError(Kind::InvalidRequest, "请求地址无效或协议不受支持");
    }
    if (!isToken(request.method)) throw TransportError(Kind::InvalidRequest, "请求方法无效");

    // Qt keeps one field per name, so a repeated name is folded into the first
    // field of that name, values joined by commas.
    HTTPHeaders fields;
    for (const auto& header : request.headers) {
        if (!isToken(header.first) || !isFieldValue(header.second)) {
            throw TransportError(Kind::InvalidRequest, "请求头含有无效字符");
        }
        const auto same = [&header](const auto& field) { return sameName(field.first, header.first); };
        if (auto it = std::find_if(fields.begin(), fields.end(), same); it != fields.end()) {
            it->second += ", " + header.second;
        } else {
            fields.push_back(header);
        }
    }

    QNetworkRequest result(request.url);
    for (const auto& [name, value] : fields) result.setRawHeader(bytes(name), bytes(value));
    result.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    result.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    result.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    result.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    result.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    result.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Time limits are ours, on the injected sleeper.
    result.setTransferTimeout(0);
    return result;
}

QNetworkReply* start(QNetworkAccessManager& manager, const QNetworkRequest& request, const HTTPRequest& original) {
    const QByteArray verb = bytes(original.method);
    if (verb == "HEAD") return manager.head(request);
    if (original.body) return manager.sendCustomRequest(request, verb, bytes(*original.body));
    if (verb == "GET") return manager.get(request);
    if (verb == "DELETE") return manager.deleteResource(request);
    // Methods that normally carry a body get an empty one, so that the length 0 is sent.
    if (verb == "POST" || verb == "PUT" || verb == "PATCH")
        return manager.sendCustomRequest(request, verb, QByteArray());
    return manager.sendCustomRequest(request, verb);
}

// The body as it arrives, read straight into the string the reply hands back,
// so the network reply never holds more than one read's worth and nothing is
// copied twice. Reads nothing more once the body is over the cap.
class BodyReader {
public:
    explicit BodyReader(bool expectsBody) : expectsBody_(expectsBody) {}

    // A Content-Length over the cap ends the request before its body is read.
    // Replies that have no body (to HEAD, 1xx, 204, 304) may announce any length.
    void readHeaders(const QNetworkReply& reply) {
        const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!expectsBody_ || status == 204 || status == 304 || (status >= 100 && status < 200)) return;
        bool known = false;
        const qint64 announced = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!known || announced < 0) return;
        if (announced > HTTPTransport::maxReplyBytes) {
            tooLarge_ = true;
        } else {
            body_.reserve(static_cast<std::size_t>(announced));
        }
    }

    void readAvailable(QNetworkReply& reply) {
        if (tooLarge_) return;
        const qint64 available = reply.bytesAvailable();
        if (available <= 0) return;
        if (available > HTTPTransport::maxReplyBytes - static_cast<qint64>(body_.size())) {
            tooLarge_ = true;
            return;
        }
        const std::size_t before = body_.size();
        body_.resize(before + static_cast<std::size_t>(available));
        const qint64 read = reply.read(body_.data() + before, available);
        body_.resize(before + static_cast<std::size_t>(std::max<qint64>(read, 0)));
    }

    bool isTooLarge() const { return tooLarge_; }
    std::string take() { return std::move(body_); }

private:
    bool expectsBody_;
    bool tooLarge_ = false;
    std::string body_;
};

// Waits for `reply` to finish, then reads it. Uses nothing of the transport,
// which may be gone by the time the wait ends.
QCoro::Task<HTTPReply> finish(QNetworkReply* reply, bool expectsBody, Sleeper& sleeper, Nanoseconds idleLimit,
                              Nanoseconds transferLimit, CancelToken token) {
    QPointer<QNetworkReply> guard(reply);
    OneShot<Ending> ending(Ending::Cancelled);
    auto body = std::make_shared<BodyReader>(expectsBody);

    // The idle wait starts over whenever data moves either way.
    auto idle = std::make_shared<Deadline<Ending>>(sleeper, idleLimit, ending, Ending::IdleTimeout);
    std::optional<Deadline<Ending>> transfer;
    if (transferLimit > Nanoseconds::zero()) transfer.emplace(sleeper, transferLimit, ending, Ending::TransferTimeout);

    // Decided on a later turn of the event loop, so the waiter never resumes
    // inside a signal of the reply (what it does next may destroy the manager,
    // and the reply with it) nor inside a slot of `context`, which it deletes.
    const auto decideLater = [ending](Ending how) { QTimer::singleShot(0, [ending, how] { ending.resolve(how); }); };
    const auto read = [reply, idle, body, decideLater](bool headers) {
        idle->restart();
        if (body->isTooLarge()) return;
        if (headers) {
            body->readHeaders(*reply);
        } else {
            body->readAvailable(*reply);
        }
        if (body->isTooLarge()) decideLater(Ending::TooLarge);
    };

    // Receives our connections to the reply; deleting it drops them all
    // without touching the manager's own connections.
    auto context = std::make_unique<QObject>();
    const auto touch = [idle] { idle->restart(); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context.get(), [read] { read(true); });
    QObject::connect(reply, &QNetworkReply::readyRead, context.get(), [read] { read(false); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, context.get(), touch);
    QObject::connect(reply, &QNetworkReply::uploadProgress, context.get(), touch);
    QObject::connect(reply, &QNetworkReply::finished, context.get(), [decideLater] { decideLater(Ending::Finished); });
    QObject::connect(reply, &QObject::destroyed, context.get(), [decideLater] { decideLater(Ending::ManagerGone); });
    if (reply->isFinished()) ending.resolve(Ending::Finished);

    Ending how = co_await ending.wait(token);
    idle->cancel();
    transfer.reset();
    context.reset();
    if (!guard) throw TransportError(Kind::Other, "传输已关闭");

    if (how == Ending::Finished) {
        body->readAvailable(*guard);
        if (body->isTooLarge()) how = Ending::TooLarge;
    }
    if (how != Ending::Finished) {
        if (!guard->isFinished()) guard->abort();
        guard->deleteLater();
        switch (how) {
            case Ending::IdleTimeout:
                throw TransportError(Kind::Timeout, "请求超时：" + secondsText(idleLimit) + " 秒内没有数据往来");
            case Ending::TransferTimeout:
                throw TransportError(Kind::Timeout, "请求超时：传输超过 " + secondsText(transferLimit) + " 秒");
            case Ending::TooLarge:
                throw TransportError(Kind::ReplyTooLarge,
                                     "响应过大：超过 " + std::to_string(HTTPTransport::maxReplyBytes) + " 字节");
            default: throw CancelledError();
        }
    }

    guard->deleteLater();
    const QNetworkReply::NetworkError error = guard->error();
    const QVariant status = guard->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!describesStatusOnly(error)) throw failureOf(error);
    if (!status.isValid() || status.toInt() <= 0)
        throw TransportError(Kind::BadServerResponse, "服务器响应不是 HTTP 响应");
    HTTPReply result;
    result.status = status.toInt();
    for (const auto& [name, value] : guard->rawHeaderPairs()) {
        result.headers.emplace_back(name.toStdString(), value.toStdString());
    }
    result.body = body->take();
    co_return result;
}

}  // namespace

NetworkAccessTransport::NetworkAccessTransport(Sleeper& sleeper, Nanoseconds transferLimit)
    : sleeper_(sleeper), transferLimit_(transferLimit), manager_(std::make_unique<QNetworkAccessManager>()) {
    manager_->setCookieJar(new RefusingCookieJar(manager_.get()));
    manager_->setCache(nullptr);
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager_->setStrictTransportSecurityEnabled(false);
    manager_->setTransferTimeout(0);
}

NetworkAccessTransport::~NetworkAccessTransport() = default;

QCoro::Task<HTTPReply> NetworkAccessTransport::send(HTTPRequest request, CancelToken token) {
    Q_ASSERT(QThread::currentThread() == manager_->thread());
    token.throwIfCancelled();
    const QNetworkRequest built = buildRequest(request);
    const Nanoseconds idleLimit = request.timeoutSeconds > 0  // false for NaN too
                                      ? durationFromSeconds(request.timeoutSeconds)
                                      : Nanoseconds(defaultIdleLimit);
    QNetworkReply* reply = start(*manager_, built, request);
    // Unbounded, Qt's network thread reads all the socket offers into the
    // reply, however fast the server sends and whatever the cap. Bounded, the
    // socket pushes back until the reader has taken what was read.
    reply->setReadBufferSize(readBufferBytes);
    co_return co_await finish(reply, request.method != "HEAD", sleeper_, idleLimit, transferLimit_, std::move(token));
}

}  // namespace qiv
