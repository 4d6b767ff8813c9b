#include "DataKit/API/NetworkAccessTransport.h"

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

#include <cctype>
#include <sstream>

namespace qiv {

namespace {

using Kind = TransportError::Kind;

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
enum class Ending { Cancelled, Finished, IdleTimeout, TransferTimeout, ManagerGone };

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

// Ends the wait with IdleTimeout once `limit` passes without `touch()`.
// Every touch starts the wait over.
class IdleWatch {
public:
    IdleWatch(Sleeper& sleeper, Nanoseconds limit, OneShot<Ending> ending, CancelToken stop)
        : sleeper_(sleeper), limit_(limit), ending_(std::move(ending)), stop_(std::move(stop)) {}

    void touch() {
        current_.cancel();
        if (stop_.isCancelled()) return;
        current_ = CancelSource::linkedTo(stop_);
        (void)[](Sleeper & sleeper, Nanoseconds limit, CancelToken token, OneShot<Ending> ending)->QCoro::Task<void> {
            if (co_await sleeper.sleepQuietly(limit, std::move(token)) == SleepOutcome::Elapsed) {
                ending.resolve(Ending::IdleTimeout);
            }
        }
        (sleeper_, limit_, current_.token(), ending_);
    }

private:
    Sleeper& sleeper_;
    Nanoseconds limit_;
    OneShot<Ending> ending_;
    CancelToken stop_;
    CancelSource current_;
};

HTTPReply replyOf(QNetworkReply& reply) {
    HTTPReply result;
    result.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        result.headers.emplace_back(name.toStdString(), value.toStdString());
    }
    const QByteArray body = reply.readAll();
    result.body.assign(body.constData(), static_cast<std::size_t>(body.size()));
    return result;
}

// Waits for `reply` to finish, then reads it. Uses nothing of the transport,
// which may be gone by the time the wait ends.
QCoro::Task<HTTPReply> finish(QNetworkReply* reply, Sleeper& sleeper, Nanoseconds idleLimit, Nanoseconds transferLimit,
                              CancelToken token) {
    QPointer<QNetworkReply> guard(reply);
    OneShot<Ending> ending(Ending::Cancelled);
    CancelSource timers;

    // Receives our connections to the reply; deleting it drops them all
    // without touching the manager's own connections.
    auto context = std::make_unique<QObject>();
    auto idle = std::make_shared<IdleWatch>(sleeper, idleLimit, ending, timers.token());
    const auto touch = [idle] { idle->touch(); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context.get(), touch);
    QObject::connect(reply, &QNetworkReply::readyRead, context.get(), touch);
    QObject::connect(reply, &QNetworkReply::downloadProgress, context.get(), touch);
    QObject::connect(reply, &QNetworkReply::uploadProgress, context.get(), touch);
    // Resolved on a later turn of the event loop, so the waiter never resumes
    // inside a signal of the reply (what it does next may destroy the manager,
    // and the reply with it) nor inside a slot of `context`, which it deletes.
    QObject::connect(reply, &QNetworkReply::finished, context.get(),
                     [ending] { QTimer::singleShot(0, [ending] { ending.resolve(Ending::Finished); }); });
    QObject::connect(reply, &QObject::destroyed, context.get(),
                     [ending] { QTimer::singleShot(0, [ending] { ending.resolve(Ending::ManagerGone); }); });
    if (reply->isFinished()) ending.resolve(Ending::Finished);

    idle->touch();
    if (transferLimit > Nanoseconds::zero()) {
        (void)[](Sleeper & s, Nanoseconds limit, CancelToken t, OneShot<Ending> e)->QCoro::Task<void> {
            if (co_await s.sleepQuietly(limit, std::move(t)) == SleepOutcome::Elapsed)
                e.resolve(Ending::TransferTimeout);
        }
        (sleeper, transferLimit, timers.token(), ending);
    }

    const Ending how = co_await ending.wait(token);
    timers.cancel();
    context.reset();
    if (!guard) throw TransportError(Kind::Other, "传输已关闭");

    if (how != Ending::Finished) {
        if (!guard->isFinished()) guard->abort();
        guard->deleteLater();
        switch (how) {
            case Ending::IdleTimeout:
                throw TransportError(Kind::Timeout, "请求超时：" + secondsText(idleLimit) + " 秒内没有数据往来");
            case Ending::TransferTimeout:
                throw TransportError(Kind::Timeout, "请求超时：传输超过 " + secondsText(transferLimit) + " 秒");
            default: throw CancelledError();
        }
    }

    guard->deleteLater();
    const QNetworkReply::NetworkError error = guard->error();
    const QVariant status = guard->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!describesStatusOnly(error)) throw failureOf(error);
    if (!status.isValid() || status.toInt() <= 0)
        throw TransportError(Kind::BadServerResponse, "服务器响应不是 HTTP 响应");
    co_return replyOf(*guard);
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
    co_return co_await finish(reply, sleeper_, idleLimit, transferLimit_, std::move(token));
}

}  // namespace qiv
