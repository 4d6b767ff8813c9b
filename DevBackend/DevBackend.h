#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Types.h"
#include "DevBackend/Fault.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "DevBackend/SpeedtestEcho.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv::devbackend {

struct BackendOptions {
    // The folder of the JSON fixture files the state is seeded from.
    std::filesystem::path fixtures;
    std::uint16_t port = 0;  // 0: any free port
    // Replaces the server address (and port, when given) of every tunnel
    // profile, so that tunnel tests can point the client at a local endpoint.
    std::optional<std::string> tunnelServerAddress;
    std::optional<std::uint16_t> tunnelServerPort;
    // The in-tunnel probe of a tunnel profile: its URLs and time limit per URL.
    struct TunnelProbe {
        std::vector<std::string> urls;
        std::int64_t timeoutMs = 3000;
    };
    // Replaces the probe of every tunnel profile, so that tunnel tests can aim
    // it at a server of their own; an entry of `tunnelProbeByNode` wins for the
    // profiles of that node (a node whose probe cannot pass).
    std::optional<TunnelProbe> tunnelProbe;
    std::map<std::string, TunnelProbe> tunnelProbeByNode;
    // Drops the exit-IP host of every tunnel profile, so that the exit-IP
    // lookup of an outbound line comes to this backend.
    bool exitIPFromBackend = false;
    std::chrono::seconds accessTokenLifetime = std::chrono::hours(1);
    std::chrono::seconds refreshTokenLifetime = std::chrono::hours(24 * 30);
    std::size_t maxHeadSize = 32 * 1024;
    std::size_t maxBodySize = 2 * 1024 * 1024;
    // The most events one telemetry batch may hold (3501 beyond).
    std::size_t maxEventBatch = 200;
    // Arrays and objects nested deeper than this in a request body are
    // refused (1002) before the body is parsed.
    std::size_t maxJSONDepth = 64;
    // Connections served at once (later ones wait to be accepted), and the
    // time one request may take to arrive whole.
    std::size_t maxConnections = 64;
    std::chrono::milliseconds requestReadLimit = std::chrono::seconds(10);
    // Speed-test downloads written at once; one more is answered 503.
    std::size_t maxConcurrentDownloads = 4;
    std::vector<Fault> faults;
    // The speed-test servers' UDP echo on 127.0.0.1 (0: any free port), and
    // what it does to the packets it returns.
    std::uint16_t udpEchoPort = 0;
    SpeedtestEcho::Faults echoFaults;
    // Keeps every request read, for tests (a long run keeps none).
    bool recordsRequests = false;
    // Seeds what a hostile peer would send (HostileSeed.h): for measuring by hand.
    bool hostile = false;
    // With `hostile`: the devices named in colour emoji each found nowhere else in the list.
    bool uniqueEmojiNames = false;
};

// A local peer of the service for development and end-to-end tests: the whole
// "/app/v1/" API on 127.0.0.1, with its state in memory for one run, seeded
// from the fixture files. It checks every request as the service does (device
// headers, issued tokens, HMAC signatures with the device key received at
// sign-in, timestamp window, one-time nonces, idempotency keys, entity tags)
// and answers in the service's envelope with "X-Server-Time" on every reply.
//
// "/_admin/..." routes (faults, recorded uploads, mailed codes, support
// replies to tickets) carry no
// authentication: the program is for local development only.
class DevBackend {
public:
    // Waits the delay of a delay fault; tests pass one that records it.
    using Sleep = std::function<void(std::chrono::milliseconds)>;
    // One line about a refused or faulted request; never holds a secret.
    // Control characters, backslashes and bytes that are not UTF-8 arrive
    // escaped as \xNN, so a line never forges another or reaches a terminal.
    using Log = std::function<void(const std::string&)>;

    // Throws std::runtime_error when a fixture cannot be read or the port
    // cannot be had.
    DevBackend(BackendOptions options, const Clock& clock, Sleep sleep, Log log);
    ~DevBackend();
    DevBackend(const DevBackend&) = delete;
    DevBackend& operator=(const DevBackend&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:<port>"
    std::string baseURL() const;
    // The fixtures folder next to the program, else the one in the source tree.
    static std::filesystem::path defaultFixtures(const std::filesystem::path& programFolder);

    // In-process access for tests, the same as the admin routes.
    struct IssuedSession {
        std::string uid;
        std::string accessToken;
        Date accessExpiresAt;
        std::string refreshToken;
        Date refreshExpiresAt;
    };
    // Signs a device in without a request: to `uid` when given (an account
    // of the fixtures), else as the device sign-in route does (a new account
    // for a new device). Throws std::invalid_argument for an unknown account.
    IssuedSession signInDevice(const std::string& deviceId, const Bytes& deviceKey,
                               const std::optional<std::string>& uid = std::nullopt);
    void addFault(Fault fault);
    void clearFaults();
    // The speed-test echo: its port and what it does to the packets it returns.
    std::uint16_t udpEchoPort() const;
    void setEchoFaults(SpeedtestEcho::Faults faults);
    // Loss-test packets echoed, and datagrams dropped as not issued here.
    std::size_t echoedPackets() const;
    std::size_t refusedDatagrams() const;
    // Every accepted telemetry event and consent upload, in arrival order.
    nlohmann::json recordedEvents() const;
    nlohmann::json recordedConsents() const;
    // The last verification code "mailed" to the address.
    std::optional<std::string> mailedCode(const std::string& email) const;
    // Every access token issued so far expires now.
    void expireAccessTokens();
    void setAccountStatus(const std::string& uid, const std::string& status);
    // The support side answers the ticket; false when no account has it.
    bool addSupportReply(const std::string& ticketId, const std::string& text);
    // Requests that reached a route.
    std::size_t handledRequests() const;
    // Every request read so far, when the options ask to keep them.
    std::vector<ReceivedRequest> requests() const;

    // The state in memory, shared by the route files (BackendState.h).
    struct State;

private:
    std::unique_ptr<State> state_;
    std::unique_ptr<LocalHTTPServer> server_;
};

}  // namespace qiv::devbackend
