#include "VPNSystem/SpeedTest/HTTPSpeedtestTransport.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Async/Spawn.h"
#include "DomainKit/SpeedTest/SpeedtestExecutionError.h"
#include "DomainKit/SpeedTest/SpeedtestStopwatch.h"
#include "VPNSystem/SpeedTest/SpeedtestExpectedPackets.h"
#include "VPNSystem/SpeedTest/SpeedtestUDPCredentials.h"

#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkCookie>
#include <QtNetwork/QNetworkCookieJar>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <algorithm>
#include <array>

namespace qiv {
namespace {

// Neither sends nor keeps a cookie.
class SpeedtestForgetfulCookieJar final : public QNetworkCookieJar {
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// An upload's answer is a small JSON object; more than this is no answer.
constexpr std::int64_t speedtestUploadReplyLimit = 64 * 1024;
// What the network manager may hold of a body we have not read yet. Without a
// bound its own thread reads as fast as the peer sends, whatever we take.
// A whole default request fits: at 64 KiB its thread stopped and waited on
// ours four times a request, and a loopback download lost a third of its speed.
constexpr qint64 speedtestReplyReadBuffer = 256 * 1024;

enum class SpeedtestReplyEnd { Finished, Stalled, Ceiling, Cancelled };

QNetworkRequest speedtestRequest(const QUrl& url, const std::string& token) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token));
    request.setRawHeader("Cache-Control", "no-store");
    // Also keeps Qt from decompressing: the bytes counted are the bytes sent.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

// Drops every "bytes" item, keeps the others in their order, ends with ours.
QUrl speedtestDownloadURL(const QUrl& url, std::int64_t bytes) {
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("bytes"));
    query.addQueryItem(QStringLiteral("bytes"), QString::number(bytes));
    QUrl out = url;
    out.setQuery(query);
    if (!out.isValid()) throw SpeedtestExecutionError();
    return out;
}

// The planned duration plus the grace, within a day so no clock overflows.
Nanoseconds speedtestStageCeiling(double duration, Nanoseconds grace) {
    constexpr Nanoseconds day = std::chrono::hours(24);
    return std::min(durationFromSeconds(duration), day) + std::clamp(grace, Nanoseconds::zero(), day);
}

// Cancels `cut` once `span` has passed, unless `stop` comes first.
QCoro::Task<void> speedtestCutAtCeiling(Sleeper& sleeper, Nanoseconds span, CancelToken stop, CancelSource cut,
                                        std::shared_ptr<bool> reached) {
    if (co_await sleeper.sleepQuietly(span, std::move(stop)) != SleepOutcome::Elapsed) co_return;
    *reached = true;
    cut.cancel();
}

struct SpeedtestCeilingGuard {
    CancelSource stop;
    ~SpeedtestCeilingGuard() { stop.cancel(); }
};

struct SpeedtestReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (!reply) return;
        // Only our own connections are gone by now: the manager's carry the abort.
        if (!reply->isFinished()) reply->abort();
        reply->deleteLater();
    }
};

}  // namespace

struct HTTPSpeedtestTransport::Exchange {
    int status = 0;
    std::int64_t received = 0;
    bool overflowed = false;
    QByteArray body;
};

HTTPSpeedtestTransport::HTTPSpeedtestTransport(std::shared_ptr<SpeedtestDatagramOpening> datagrams,
                                               const Clock& clock, Sleeper& sleeper, Limits limits)
    : datagrams_(std::move(datagrams)),
      clock_(clock),
      sleeper_(sleeper),
      limits_(limits),
      network_(std::make_unique<QNetworkAccessManager>()) {
    network_->setCookieJar(new SpeedtestForgetfulCookieJar);
    network_->setCache(nullptr);
    // Qt follows redirects unless told not to.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network_->setStrictTransportSecurityEnabled(false);
}

HTTPSpeedtestTransport::~HTTPSpeedtestTransport() = default;

bool HTTPSpeedtestTransport::isAllowed(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = url.host();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("[::1]");
}

bool HTTPSpeedtestTransport::isSendableToken(const std::string& token) {
    return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

std::optional<std::int64_t> HTTPSpeedtestTransport::integer(const nlohmann::json* value) {
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return std::nullopt;
}

QCoro::Task<HTTPSpeedtestTransport::Exchange> HTTPSpeedtestTransport::exchange(QNetworkReply* raw, std::int64_t limit,
                                                                               bool keepBody, Nanoseconds idleLimit,
                                                                               Nanoseconds wholeLimit,
                                                                               std::shared_ptr<std::int64_t> moving,
                                                                               CancelToken token) {
    const std::unique_ptr<QNetworkReply, SpeedtestReplyDeleter> reply(raw);
    // Set before the request starts on the next turn of the loop: the manager
    // then stops reading the connection while this much waits for us.
    reply->setReadBufferSize(speedtestReplyReadBuffer);
    // Our connections end with it, before the reply is let go.
    QObject receiver;
    Exchange out;
    OneShot<SpeedtestReplyEnd> ended(SpeedtestReplyEnd::Cancelled);
    // Progress restarts the first; nothing restarts the second.
    Deadline<SpeedtestReplyEnd> idle(sleeper_, idleLimit, ended, SpeedtestReplyEnd::Stalled);
    Deadline<SpeedtestReplyEnd> whole(sleeper_, wholeLimit, ended, SpeedtestReplyEnd::Ceiling);
    std::array<char, 16384> scratch{};
    // True once past the limit. Resolving `ended` may resume this coroutine
    // and end its frame at once, so a handler resolves last and touches nothing after.
    const auto drain = [&] {
        for (;;) {
            const qint64 n = reply->read(scratch.data(), static_cast<qint64>(scratch.size()));
            if (n <= 0) return false;
            out.received += n;
            if (moving) *moving = std::min(out.received, limit);
            if (out.received > limit) {
                // Stopped at the first byte over the limit.
                out.overflowed = true;
                return true;
            }
            if (keepBody) out.body.append(scratch.data(), n);
        }
    };
    QObject::connect(reply.get(), &QIODevice::readyRead, &receiver, [&] {
        if (drain()) {
            ended.resolve(SpeedtestReplyEnd::Finished);
            return;
        }
        idle.restart();
    });
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &receiver, [&](qint64 sent, qint64) {
        if (sent > 0) idle.restart();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &receiver, [&] {
        drain();
        ended.resolve(SpeedtestReplyEnd::Finished);
    });
    const SpeedtestReplyEnd end = co_await ended.wait(std::move(token));
    idle.cancel();
    whole.cancel();
    QObject::disconnect(reply.get(), nullptr, &receiver, nullptr);
    if (end == SpeedtestReplyEnd::Cancelled) throw CancelledError();
    if (out.overflowed) co_return out;
    if (end == SpeedtestReplyEnd::Stalled) throw SpeedtestNetworkError("测速请求超时");
    if (end == SpeedtestReplyEnd::Ceiling) throw SpeedtestRequestCeiling("测速请求超时");
    // Qt words an HTTP status as an error too; only those pass with their status.
    // A connection lost mid-body is a network error, whatever status came first.
    const int error = static_cast<int>(reply->error());
    const bool statusOnly = error == QNetworkReply::NoError || (error >= 201 && error <= 299) ||
                            (error >= 401 && error <= 499);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && statusOnly) {
        out.status = status.toInt();
        co_return out;
    }
    throw SpeedtestNetworkError("测速请求失败（" + std::to_string(static_cast<int>(reply->error())) + "）");
}

QCoro::Task<std::optional<double>> HTTPSpeedtestTransport::ping(SpeedtestServer server, CancelToken token) {
    if (!isAllowed(server.pingURL) || !isSendableToken(server.token)) co_return std::nullopt;
    const auto self = shared_from_this();
    const SpeedtestStopwatch watch(clock_);
    try {
        // The whole ping, not only its silences.
        const Exchange reply =
            co_await exchange(network_->get(speedtestRequest(server.pingURL, server.token)), speedtestUploadReplyLimit,
                              false, limits_.pingTimeout, limits_.pingTimeout, nullptr, std::move(token));
        if (reply.status != 204 || reply.overflowed) co_return std::nullopt;
    } catch (...) {
        co_return std::nullopt;
    }
    co_return watch.elapsed();
}

QCoro::Task<std::int64_t> HTTPSpeedtestTransport::downloadOnce(const SpeedtestServer& server, std::int64_t bytes,
                                                               std::shared_ptr<std::int64_t> moving,
                                                               CancelToken token) {
    const QUrl url = speedtestDownloadURL(server.downloadURL, bytes);
    const Exchange reply =
        co_await exchange(network_->get(speedtestRequest(url, server.token)), bytes, false, limits_.noDataTimeout,
                          limits_.requestTimeout, std::move(moving), std::move(token));
    if (reply.status != 200 || reply.overflowed) throw SpeedtestExecutionError();
    co_return reply.received;
}

QCoro::Task<std::int64_t> HTTPSpeedtestTransport::uploadOnce(SpeedtestUploadConnection& connection,
                                                             const SpeedtestServer& server, std::int64_t bytes,
                                                             std::shared_ptr<std::int64_t> moving, CancelToken token) {
    // Not through the network manager: its connections keep Nagle's algorithm on.
    const QNetworkRequest like = speedtestRequest(server.uploadURL, server.token);
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QByteArray& name : like.rawHeaderList()) headers.append({name, like.rawHeader(name)});
    headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
    const SpeedtestUploadConnection::Reply reply = co_await connection.post(
        server.uploadURL, std::move(headers), QByteArray(static_cast<qsizetype>(bytes), '\0'),
        speedtestUploadReplyLimit, limits_.noDataTimeout, limits_.requestTimeout, std::move(token), std::move(moving));
    if (reply.status != 200 || reply.overflowed) throw SpeedtestExecutionError();
    const nlohmann::json body = nlohmann::json::parse(reply.body.begin(), reply.body.end(), nullptr, false);
    if (!body.is_object()) throw SpeedtestExecutionError();
    const auto found = body.find("received_bytes");
    const auto received = integer(found == body.end() ? nullptr : &*found);
    if (!received) throw SpeedtestExecutionError();
    co_return *received;
}

SpeedtestTransferStream HTTPSpeedtestTransport::download(const SpeedtestServer& server, double duration,
                                                         std::int64_t maxBytes, CancelToken token) {
    return transfer(server, duration, maxBytes, Direction::Down, std::move(token));
}

SpeedtestTransferStream HTTPSpeedtestTransport::upload(const SpeedtestServer& server, double duration,
                                                       std::int64_t maxBytes, CancelToken token) {
    return transfer(server, duration, maxBytes, Direction::Up, std::move(token));
}

SpeedtestTransferStream HTTPSpeedtestTransport::transfer(const SpeedtestServer& server, double duration,
                                                         std::int64_t maxBytes, Direction direction,
                                                         CancelToken token) {
    SpeedtestTransferStream stream;
    // The consumer that stops reading stops the transfer and its request.
    const CancelSource stop = CancelSource::linkedTo(token);
    stream.onTermination([stop] { stop.cancel(); });
    spawn(
        [self = shared_from_this(), server, duration, maxBytes, direction, stream](CancelToken cancel) {
            return self->runTransfer(server, duration, maxBytes, direction, stream, std::move(cancel));
        },
        nullptr, stop.token());
    return stream;
}

QCoro::Task<void> HTTPSpeedtestTransport::runTransfer(SpeedtestServer server, double duration, std::int64_t maxBytes,
                                                      Direction direction, SpeedtestTransferStream stream,
                                                      CancelToken token) {
    const auto self = shared_from_this();
    const QUrl& url = direction == Direction::Down ? server.downloadURL : server.uploadURL;
    if (!isAllowed(url) || !isSendableToken(server.token) || maxBytes < 1) {
        stream.finish();
        co_return;
    }
    const SpeedtestStopwatch watch(clock_);
    if (!(watch.elapsed() < duration)) {
        stream.finish();
        co_return;
    }
    // The stage's ceiling cuts a request in flight short: a server that
    // drips its bytes cannot hold the stage open.
    const CancelSource cut = CancelSource::linkedTo(token);
    const CancelSource ceilingStop;
    const SpeedtestCeilingGuard ceilingGuard{ceilingStop};
    const auto reached = std::make_shared<bool>(false);
    (void)speedtestCutAtCeiling(sleeper_, speedtestStageCeiling(duration, limits_.stageGrace), ceilingStop.token(), cut,
                                reached);
    std::int64_t total = 0;
    std::int64_t request = 0;
    const auto moving = std::make_shared<std::int64_t>(0);
    std::exception_ptr failure;
    bool requestCeiling = false;
    SpeedtestUploadConnection connection(sleeper_);
    try {
        for (;;) {
            cut.token().throwIfCancelled();
            request = std::min(maxBytes - total, limits_.requestBytes);
            *moving = 0;
            const std::int64_t moved = direction == Direction::Down
                                           ? co_await downloadOnce(server, request, moving, cut.token())
                                           : co_await uploadOnce(connection, server, request, moving, cut.token());
            *moving = 0;
            if (moved < 1 || moved > request) throw SpeedtestExecutionError();
            total += moved;
            stream.yield(watch.sample(total));
            // Compared between requests; the ceiling alone cuts one short.
            if (!(watch.elapsed() < duration) || total >= maxBytes) break;
        }
    } catch (const SpeedtestRequestCeiling&) {
        failure = std::current_exception();
        requestCeiling = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        stream.finish();
    } else if (token.isCancelled()) {
        stream.fail(CancelledError());
    } else if (*reached || requestCeiling) {
        // What the stage measured stands, with the part of the request cut
        // short that moved: a slow line that keeps moving ends its stage with
        // a figure, and only a server that moved nothing fails it.
        const std::int64_t partial = std::clamp<std::int64_t>(*moving, 0, request);
        if (total + partial > 0) {
            if (partial > 0) stream.yield(watch.sample(total + partial));
            stream.finish();
        } else {
            stream.fail(SpeedtestNetworkError("测速请求超时"));
        }
    } else {
        stream.fail(failure);
    }
}

QCoro::Task<std::optional<SpeedtestLossSample>> HTTPSpeedtestTransport::measureLoss(SpeedtestServer server,
                                                                                    std::int64_t packets,
                                                                                    CancelToken token) {
    if (!server.udpEcho) co_return std::nullopt;
    const auto credentials = SpeedtestUDPCredentials::make(server.token, server.udpKey);
    if (!credentials) co_return std::nullopt;
    if (packets < 1 || packets > limits_.maxLossPackets) co_return std::nullopt;
    const SpeedtestUDPEcho echo = *server.udpEcho;
    if (echo.port < 1 || echo.port > 65535) co_return std::nullopt;
    // Judged trimmed, passed on as given.
    if (echo.host.find_first_not_of(" \t") == std::string::npos) co_return std::nullopt;
    token.throwIfCancelled();

    const auto self = shared_from_this();
    std::shared_ptr<SpeedtestDatagramChannel> channel;
    try {
        channel = co_await datagrams_->open(echo.host, echo.port, token);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
    }
    if (!channel) co_return std::nullopt;

    struct Measurement {
        SpeedtestUDPCredentials credentials;
        SpeedtestExpectedPackets expected{credentials};
        explicit Measurement(SpeedtestUDPCredentials c) : credentials(std::move(c)) {}
    };
    const auto measurement = std::make_shared<Measurement>(*credentials);
    const auto expectedCount = static_cast<std::size_t>(packets);
    const TaskHandle receiver = spawn([channel, measurement, expectedCount](CancelToken stop) -> QCoro::Task<void> {
        const AsyncStream<Bytes> datagrams = channel->datagrams();
        while (auto datagram = co_await datagrams.next(stop)) {
            measurement->expected.receive(*datagram);
            // Every packet has come back: whatever else comes is not read.
            if (measurement->expected.receivedCount() >= expectedCount) break;
        }
        datagrams.cancel();
    });

    bool cancelled = false;
    bool failed = false;
    try {
        for (std::int64_t s = 0; s < packets; ++s) {
            token.throwIfCancelled();
            const std::int64_t now = unixMilliseconds(clock_.now());
            const auto packet = measurement->credentials.packet(static_cast<std::uint32_t>(s),
                                                                static_cast<std::uint64_t>(std::max<std::int64_t>(0, now)));
            measurement->expected.sent(static_cast<std::uint32_t>(s), packet);
            co_await channel->send(Bytes(packet.begin(), packet.end()));
            if (s + 1 < packets && limits_.udpInterval > Nanoseconds::zero())
                co_await sleeper_.sleep(limits_.udpInterval, token);
        }
        if (limits_.udpResponseWindow > Nanoseconds::zero()) co_await sleeper_.sleep(limits_.udpResponseWindow, token);
        token.throwIfCancelled();
    } catch (const CancelledError&) {
        cancelled = true;
    } catch (...) {
        failed = true;
    }
    const auto received = static_cast<std::int64_t>(measurement->expected.receivedCount());
    receiver.cancel();
    channel->close();
    if (cancelled) throw CancelledError();
    if (failed) co_return std::nullopt;
    co_return SpeedtestLossSample{packets, received};
}

}  // namespace qiv
