#pragma once

#include "CoreKit/Async/OneShot.h"
#include "VPNSystem/HandOff/TunnelConfigConnection.h"

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qiv::test {

// What one scripted connection does: each step answers, fails with a text,
// or is held until the test releases it (or the connection is invalidated).
struct ConnectionScript {
    enum class Step { Answer, Fail, Hold };
    Step handshake = Step::Answer;
    Step call = Step::Answer;
    std::string failure = "连接失败";
    std::optional<std::string> storeReply;  // nothing: stored
    bool clearReply = true;

    static ConnectionScript handshakeFails(std::string text) { return with(Step::Fail, Step::Answer, std::move(text)); }
    static ConnectionScript callFails(std::string text) { return with(Step::Answer, Step::Fail, std::move(text)); }
    static ConnectionScript refusing(std::string text) {
        ConnectionScript script;
        script.storeReply = std::move(text);
        return script;
    }
    static ConnectionScript notEmptied() {
        ConnectionScript script;
        script.clearReply = false;
        return script;
    }

private:
    static ConnectionScript with(Step handshake, Step call, std::string failure) {
        ConnectionScript script;
        script.handshake = handshake;
        script.call = call;
        script.failure = std::move(failure);
        return script;
    }
};

// A fake of the configuration service's connection: it records the calls it
// got, in order, and whether it was invalidated.
class ScriptedConfigConnection final : public TunnelConfigConnection {
public:
    explicit ScriptedConfigConnection(ConnectionScript script) : script_(std::move(script)) {}

    QCoro::Task<std::string> handshake() override {
        calls.push_back("handshake");
        co_await step(script_.handshake);
        co_return "qiv-tunnel 1.4.0";
    }
    QCoro::Task<std::optional<std::string>> storeConfiguration(Bytes payload) override {
        calls.push_back("store");
        stored = payload;
        co_await step(script_.call);
        auto reply = script_.storeReply;  // a copy, so the script answers every call alike
        co_return reply;
    }
    QCoro::Task<bool> clearConfiguration() override {
        calls.push_back("clear");
        co_await step(script_.call);
        co_return script_.clearReply;
    }
    void invalidate() override {
        invalidated = true;
        if (held) held->resolve(false);
    }

    // Lets a held step answer.
    void release() {
        if (held) held->resolve(true);
    }

    std::vector<std::string> calls;
    std::optional<Bytes> stored;
    bool invalidated = false;
    std::optional<OneShot<bool>> held;

private:
    QCoro::Task<void> step(ConnectionScript::Step what) {
        if (invalidated) throw std::runtime_error("连接已关闭");
        if (what == ConnectionScript::Step::Fail) throw std::runtime_error(script_.failure);
        if (what == ConnectionScript::Step::Hold) {
            OneShot<bool> released(false);
            held = released;
            if (!co_await released) throw std::runtime_error("连接已关闭");
        }
    }

    ConnectionScript script_;
};

// Hands out one scripted connection per scope and remembers them.
struct ScriptedConnector {
    std::map<TunnelConfigConnectionScope, ConnectionScript> scripts;
    std::vector<std::pair<TunnelConfigConnectionScope, std::shared_ptr<ScriptedConfigConnection>>> made;
    std::vector<TunnelPeerRequirement> requirements;

    TunnelConfigConnector connector() {
        return [this](TunnelConfigConnectionScope scope, const TunnelPeerRequirement& requirement) {
            requirements.push_back(requirement);
            auto connection = std::make_shared<ScriptedConfigConnection>(scripts[scope]);
            made.emplace_back(scope, connection);
            return std::shared_ptr<TunnelConfigConnection>(connection);
        };
    }
    std::shared_ptr<ScriptedConfigConnection> connection(TunnelConfigConnectionScope scope) const {
        for (const auto& [s, c] : made)
            if (s == scope) return c;
        return nullptr;
    }
};

}  // namespace qiv::test
