#pragma once

#include "CoreKit/Async/OneShot.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"
#include "VPNSystem/Manager/TunnelManagementPort.h"
#include "VPNSystem/Manager/TunnelManagerError.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qiv::test {

// The tunnel program's management as a shared-file controller test scripts it:
// configurations in a list, every call recorded, statuses the test publishes
// (each stream starts with the configuration's current status, as the
// program's does), and replies to messages from a script.
class SharedFileRoadScriptedPort final : public TunnelManagementPort {
public:
    QCoro::Task<std::vector<LoadedTunnelConfiguration>> loadAll() override {
        calls.push_back("loadAll");
        if (failLoad) throw TunnelManagerError(TunnelManagerError::ConfigurationReadWriteFailed, "读不到配置");
        auto copy = records;
        co_return copy;
    }
    QCoro::Task<LoadedTunnelConfiguration> save(TunnelVPNConfiguration configuration) override {
        calls.push_back("save");
        if (saveError) throw *saveError;
        LoadedTunnelConfiguration kept{configuration, {TunnelConnectionStatus::Disconnected, std::nullopt}};
        if (configuration.identifier.empty()) {
            kept.configuration.identifier = "cfg-" + std::to_string(++lastId);  // a new one's tunnel is down
            records.push_back(kept);
        } else {
            for (auto& record : records) {
                if (record.configuration.identifier != configuration.identifier) continue;
                record.configuration = configuration;
                kept = record;
            }
        }
        saved.push_back(kept.configuration);
        co_return kept;
    }
    QCoro::Task<void> remove(std::string id) override {
        calls.push_back("remove " + id);
        if (failRemove.count(id)) throw TunnelManagerError(TunnelManagerError::ConfigurationUnknown, "删不掉");
        std::erase_if(records, [&](const auto& r) { return r.configuration.identifier == id; });
        co_return;
    }
    // Numbers its starts as the program does, from 101.
    QCoro::Task<std::uint64_t> start(std::string id, TunnelStartOptions options) override {
        const std::uint64_t sequence = ++lastSequence;
        calls.push_back("start " + id + " " + std::to_string(sequence));
        started.push_back(options);
        if (startError) throw *startError;
        if (onStart) onStart(id);
        co_return sequence;
    }
    QCoro::Task<void> stop(std::string id, std::optional<std::uint64_t> sequence) override {
        calls.push_back("stop " + id + " " + (sequence ? std::to_string(*sequence) : "any"));
        if (onStop) onStop(id);
        co_return;
    }
    QCoro::Task<std::optional<Bytes>> sendMessage(std::string id, Bytes message) override {
        const auto request = TunnelMessage::decode(std::span<const std::uint8_t>(message));
        messages.push_back(request.kind);
        calls.push_back("message " + id);
        if (!answer) {
            OneShot<std::optional<Bytes>> reply(std::nullopt);
            heldReplies.push_back(reply);
            co_return co_await reply;  // answered only when the test says so
        }
        co_return answer(request);
    }
    QCoro::Task<std::optional<TunnelSystemError>> lastDisconnectError(std::string id) override {
        calls.push_back("lastError " + id);
        auto copy = lastError;
        co_return copy;
    }
    AsyncStream<TunnelStatus> statusStream(std::string id) override {
        AsyncStream<TunnelStatus> stream;
        for (const auto& record : records)
            if (record.configuration.identifier == id) stream.yield(record.status);
        streams[id].push_back(stream);
        return stream;
    }

    // Sets the configuration's status and tells every live stream of it.
    void publish(const std::string& id, TunnelConnectionStatus status, std::optional<Date> since = {}) {
        for (auto& record : records)
            if (record.configuration.identifier == id) record.status = {status, since};
        for (auto& stream : streams[id]) stream.yield({status, since});
    }
    std::size_t liveStreams(const std::string& id) {
        std::size_t live = 0;
        for (auto& stream : streams[id]) live += stream.isTerminated() ? 0 : 1;
        return live;
    }
    std::size_t count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& call : calls) n += call.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Answers every message with this reply.
    void replyWith(const TunnelMessageResponse& response) {
        answer = [bytes = response.encoded()](const TunnelMessage&) -> std::optional<Bytes> { return bytes; };
    }
    void releaseHeldReplies() {
        for (auto& reply : heldReplies) reply.resolve(std::nullopt);
        heldReplies.clear();
    }

    std::vector<LoadedTunnelConfiguration> records;
    std::vector<TunnelVPNConfiguration> saved;
    std::vector<TunnelStartOptions> started;
    std::vector<std::string> calls;
    std::vector<TunnelMessage::Kind> messages;
    std::vector<OneShot<std::optional<Bytes>>> heldReplies;
    std::map<std::string, std::vector<AsyncStream<TunnelStatus>>> streams;
    std::function<std::optional<Bytes>(const TunnelMessage&)> answer;  // none: replies are held
    std::function<void(const std::string&)> onStart;
    std::function<void(const std::string&)> onStop;
    std::optional<TunnelSystemError> lastError;
    std::optional<TunnelManagerError> saveError;
    std::optional<TunnelManagerError> startError;
    std::set<std::string> failRemove;
    bool failLoad = false;
    int lastId = 0;
    std::uint64_t lastSequence = 100;
};

}  // namespace qiv::test
