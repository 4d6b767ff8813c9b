#pragma once

#include "CoreKit/Async/Clock.h"
#include "DomainKit/SpeedTest/SpeedtestPinging.h"
#include "DomainKit/SpeedTest/SpeedtestTransport.h"
#include "VPNSystem/SpeedTest/SpeedtestDatagramChannel.h"
#include "VPNSystem/SpeedTest/SpeedtestUploadConnection.h"

#include <nlohmann/json.hpp>

#include <QtCore/QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace qiv {

// A transfer request that failed below HTTP (refused, reset, no progress
// within the limit). Its text never holds the token.
class SpeedtestNetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A request still moving when its own ceiling came. The transfer ends there
// with what it moved; the text is for a caller that has nothing to show.
class SpeedtestRequestCeiling : public SpeedtestNetworkError {
public:
    using SpeedtestNetworkError::SpeedtestNetworkError;
};

// The limits of the speed test's wire; small in tests.
struct HTTPSpeedtestTransportLimits {
    // A download or upload request that moves nothing for this long fails.
    Nanoseconds noDataTimeout = std::chrono::seconds(5);
    // A download or upload request not answered whole within this is cut
    // short, however it trickles, and its transfer ends there.
    Nanoseconds requestTimeout = std::chrono::seconds(30);
    // A transfer ends at its duration plus this, a request in flight cut short.
    // A transfer cut short by either ceiling ends with what it moved: of a
    // download the body bytes that came, of an upload those the server's side
    // acknowledged. Only one that moved nothing fails.
    Nanoseconds stageGrace = std::chrono::seconds(10);
    // The whole of a ping.
    Nanoseconds pingTimeout = std::chrono::seconds(3);
    // The most one request moves.
    std::int64_t requestBytes = 262144;
    // Between two loss packets, and after the last one.
    Nanoseconds udpInterval = std::chrono::milliseconds(20);
    Nanoseconds udpResponseWindow = std::chrono::milliseconds(500);
    // The most packets one loss test sends.
    std::int64_t maxLossPackets = 200;
};

// The speed test's wire: pings and downloads over HTTP on a network access
// manager of its own (no cache, a cookie jar that keeps nothing, no redirect
// followed, identity encoding), uploads on a connection of their own with
// the same headers (SpeedtestUploadConnection), and the UDP loss test over
// the datagram opener. The token goes only to https addresses and to http on
// 127.0.0.1 or ::1, as the bearer credential, and never to a log; a token
// that could break the request head is refused like an empty one.
//
// Durations come from the clock's monotonic time (a step of the wall clock
// cannot bend a figure); the loss packets' send time from its wall clock.
// Waits (no-progress limits, request and stage ceilings, pacing) run on the
// sleeper. Main thread; made with std::make_shared, and every transfer keeps
// it alive until it ends.
// The clock, the sleeper and the opener must outlive it.
class HTTPSpeedtestTransport final : public SpeedtestTransport,
                                     public SpeedtestPinging,
                                     public std::enable_shared_from_this<HTTPSpeedtestTransport> {
public:
    using Limits = HTTPSpeedtestTransportLimits;

    HTTPSpeedtestTransport(std::shared_ptr<SpeedtestDatagramOpening> datagrams, const Clock& clock, Sleeper& sleeper,
                           Limits limits = {});
    ~HTTPSpeedtestTransport() override;

    // https, or http to 127.0.0.1, ::1 or [::1]; nothing else (not localhost).
    static bool isAllowed(const QUrl& url);
    // A token that can go into a request head as it is: visible ASCII only,
    // no blank, no line break. Any other is treated as no token at all.
    static bool isSendableToken(const std::string& token);
    // A JSON integer that fits a signed 64-bit number; not true, not 12.0.
    static std::optional<std::int64_t> integer(const nlohmann::json* value);

    QCoro::Task<std::optional<double>> ping(SpeedtestServer server, CancelToken token = {}) override;
    QCoro::Task<std::optional<SpeedtestLossSample>> measureLoss(SpeedtestServer server, std::int64_t packets,
                                                                CancelToken token = {}) override;
    SpeedtestTransferStream download(const SpeedtestServer& server, double duration, std::int64_t maxBytes,
                                     CancelToken token = {}) override;
    SpeedtestTransferStream upload(const SpeedtestServer& server, double duration, std::int64_t maxBytes,
                                   CancelToken token = {}) override;

    const Limits& limits() const { return limits_; }

private:
    enum class Direction { Down, Up };
    struct Exchange;

    SpeedtestTransferStream transfer(const SpeedtestServer& server, double duration, std::int64_t maxBytes,
                                     Direction direction, CancelToken token);
    QCoro::Task<void> runTransfer(SpeedtestServer server, double duration, std::int64_t maxBytes,
                                  Direction direction, SpeedtestTransferStream stream, CancelToken token);
    // `moving` follows the body bytes of the request as they arrive.
    QCoro::Task<std::int64_t> downloadOnce(const SpeedtestServer& server, std::int64_t bytes,
                                           std::shared_ptr<std::int64_t> moving, CancelToken token);
    // `moving` follows the body bytes the server's side has acknowledged.
    QCoro::Task<std::int64_t> uploadOnce(SpeedtestUploadConnection& connection, const SpeedtestServer& server,
                                         std::int64_t bytes, std::shared_ptr<std::int64_t> moving, CancelToken token);
    // Waits for the reply, counting its body into `moving` when given;
    // throws CancelledError, SpeedtestNetworkError when nothing moved for
    // `idleLimit`, or SpeedtestRequestCeiling when the reply was not whole
    // within `wholeLimit`. The manager holds at most a small buffer of the
    // body that has not been read, and nothing is read past `limit` plus one.
    QCoro::Task<Exchange> exchange(QNetworkReply* reply, std::int64_t limit, bool keepBody, Nanoseconds idleLimit,
                                   Nanoseconds wholeLimit, std::shared_ptr<std::int64_t> moving, CancelToken token);

    std::shared_ptr<SpeedtestDatagramOpening> datagrams_;
    const Clock& clock_;
    Sleeper& sleeper_;
    Limits limits_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace qiv
