#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Base64.h"
#include "CoreKit/Digest.h"
#include "CoreKit/HMACSigner.h"
#include "CoreKit/Hex.h"
#include "CoreKit/SecureRandom.h"
#include "CoreKit/Types.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qiv::test {

// What came back over one connection; `status` 0 when the connection closed
// without a reply.
struct WireReply {
    int status = 0;
    HTTPHeaders headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
    nlohmann::json envelope() const { return nlohmann::json::parse(body, nullptr, false); }
    std::int64_t code() const {
        const auto parsed = envelope();
        return parsed.is_object() && parsed.contains("code") ? parsed["code"].get<std::int64_t>() : -1;
    }
    nlohmann::json data() const { return envelope().value("data", nlohmann::json()); }
};

// How one request departs from a sound one.
struct WireOptions {
    bool sign = true;
    std::optional<std::int64_t> timestamp;  // the signed time, Unix milliseconds
    std::optional<std::string> nonce;
    std::optional<Bytes> signingKey;
    std::string bodyAfterSigning;  // sent instead of the signed body when not empty
    HTTPHeaders extra;
    bool deviceHeaders = true;
};

// A device as the backend sees it: its headers, its key and its tokens,
// signing requests the way the wire rules say (written here, not taken from
// the client, so that both sides are checked). One connection per request.
class WireClient {
public:
    WireClient(std::uint16_t port, const Clock& clock, std::string deviceId = "dev-" + Hex::random(8))
        : port_(port), clock_(clock), deviceId_(std::move(deviceId)), key_(SecureRandom::bytes(32)) {}

    const std::string& deviceId() const { return deviceId_; }
    const Bytes& key() const { return key_; }
    std::string keyBase64() const { return Base64::encode(key()); }
    std::optional<std::string> token;

    using Options = WireOptions;

    WireReply send(const std::string& method, const std::string& target, const std::string& body = {},
                   const Options& options = {}) const {
        HTTPHeaders headers;
        if (options.deviceHeaders) {
            headers = {{"X-Device-Id", deviceId_},       {"X-Platform", "macos"},       {"X-App-Version", "1.2.0"},
                       {"X-App-Build", "120"},           {"X-OS-Version", "Debian 12"}, {"Accept-Language", "zh-Hans"},
                       {"X-Request-Id", Hex::random(16)}};
        }
        headers.emplace_back("Content-Type", "application/json");
        for (const auto& header : options.extra) headers.push_back(header);
        if (token) headers.emplace_back("Authorization", "Bearer " + *token);
        if (options.sign) {
            const std::string timestamp = std::to_string(options.timestamp.value_or(unixMilliseconds(clock_.now())));
            const std::string nonce = options.nonce.value_or(Hex::random(16));
            const std::string text =
                method + "\n" + target + "\n" + timestamp + "\n" + nonce + "\n" + Digest::sha256Hex(body);
            headers.emplace_back("X-Timestamp", timestamp);
            headers.emplace_back("X-Nonce", nonce);
            headers.emplace_back("X-Signature", HMACSigner(options.signingKey.value_or(key())).signatureHex(text));
        }
        const std::string& sent = options.bodyAfterSigning.empty() ? body : options.bodyAfterSigning;
        std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
        request += "Content-Length: " + std::to_string(sent.size()) + "\r\n\r\n" + sent;
        return exchange(request);
    }

    // Writes the bytes as they are and reads the reply.
    WireReply exchange(const std::string& request) const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        WireReply reply;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return reply;
        }
        std::string_view rest = request;
        while (!rest.empty()) {
            const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (sent <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(sent));
        }
        std::string received;
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            received.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(fd);
        const auto headEnd = received.find("\r\n\r\n");
        if (received.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return reply;
        reply.status = std::stoi(received.substr(9, 3));
        std::size_t position = received.find("\r\n") + 2;
        while (position < headEnd) {
            const auto end = received.find("\r\n", position);
            const std::string line = received.substr(position, end - position);
            const auto colon = line.find(':');
            reply.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
            position = end + 2;
        }
        reply.body = received.substr(headEnd + 4);
        return reply;
    }

    // The device sign-in; keeps the access token.
    WireReply signIn() {
        const nlohmann::json body = {{"device", {{"model", "ThinkPad X1"}, {"os_version", "Debian 12"}}},
                                     {"device_key", keyBase64()}};
        const WireReply reply = send("POST", "/app/v1/auth/device", body.dump());
        if (reply.code() == 0) token = reply.data()["access_token"].get<std::string>();
        return reply;
    }

private:
    std::uint16_t port_;
    const Clock& clock_;
    std::string deviceId_;
    Bytes key_;
};

}  // namespace qiv::test
