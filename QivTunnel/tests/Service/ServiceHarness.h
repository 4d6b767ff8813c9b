#pragma once

#include "QivTunnel/Protocol/TunnelFrame.h"
#include "QivTunnel/Protocol/TunnelProtocol.h"
#include "QivTunnel/Protocol/TunnelWire.h"
#include "QivTunnel/Service/TunnelService.h"
#include "QivTunnel/tests/Service/ScriptedTunnelRunner.h"
#include "TestSupport/Netns/HostTestSupport.h"

#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QtCore/QCborArray>
#include <QtNetwork/QLocalSocket>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace qiv::test {

// A connection that speaks the frames by hand, for checking the server's
// side of the protocol (and for sending it what no real client would).
class RawClient {
public:
    bool connect(const std::filesystem::path& path) {
        socket.connectToServer(QString::fromStdString(path.string()));
        return socket.waitForConnected(5000);
    }

    void sendRaw(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }

    // The whole reply map ({"id", "result"} or {"id", "error"}); none when the connection ended first.
    std::optional<QCborMap> call(const char* op, QCborMap fields = {}) {
        const qint64 id = ++lastId;
        fields.insert(QStringLiteral("id"), id);
        fields.insert(QStringLiteral("op"), QString::fromLatin1(op));
        sendRaw(TunnelFrame::encode(fields));
        std::optional<QCborMap> reply;
        spinUntil([&] {
            pump();
            for (auto it = replies.begin(); it != replies.end(); ++it) {
                if (it->value(QStringLiteral("id")).toInteger() == id) {
                    reply = *it;
                    replies.erase(it);
                    return true;
                }
            }
            return closed;
        });
        return reply;
    }

    QCborMap result(const char* op, QCborMap fields = {}) {
        auto reply = call(op, std::move(fields));
        EXPECT_TRUE(reply && reply->contains(QStringLiteral("result"))) << op;
        return reply ? reply->value(QStringLiteral("result")).toMap() : QCborMap{};
    }

    // The error code of a refused call, or empty.
    QString errorCode(const char* op, QCborMap fields = {}) {
        auto reply = call(op, std::move(fields));
        if (!reply) return {};
        return reply->value(QStringLiteral("error")).toMap().value(QStringLiteral("code")).toString();
    }

    void pump() {
        reader.append(socket.readAll());
        try {
            while (auto message = reader.next()) {
                if (message->contains(QStringLiteral("event"))) {
                    events.push_back(*message);
                } else if (message->contains(QStringLiteral("refused"))) {
                    refused = message->value(QStringLiteral("refused")).toMap();
                } else {
                    replies.push_back(*message);
                }
            }
        } catch (const TunnelFrameError&) {
            closed = true;
        }
        if (socket.state() == QLocalSocket::UnconnectedState) closed = true;
    }

    bool waitClosed() {
        return spinUntil([&] {
            pump();
            return closed;
        });
    }

    QLocalSocket socket;
    TunnelFrameReader reader;
    qint64 lastId = 0;
    std::vector<QCborMap> replies;
    std::vector<QCborMap> events;
    std::optional<QCborMap> refused;
    bool closed = false;
};

// A service on a fresh run and state folder, with a scripted runner. Peers
// are read from /proc as usual, except that a test may let its own process
// pass as another user (`actAs`) to hold connections of several users.
class ServiceHarness {
public:
    ServiceHarness() : runner(clock) {
        ::chmod(temp.path().c_str(), 0755);  // others must reach the sockets
    }

    void start(TunnelService::Settings overrides = {}) {
        TunnelService::Settings settings = overrides;
        settings.runFolder = temp.path() / "run";
        settings.stateFolder = temp.path() / "state";
        if (settings.clientExecutable.empty()) settings.clientExecutable = selfPath();
        if (settings.version.empty()) settings.version = "1.2.3 (45)";
        service = std::make_unique<TunnelService>(settings, runner, clock, clock, [this](pid_t pid, uid_t uid) {
            TunnelPeer peer = TunnelPeer::ofProcess(pid, actAs.value_or(uid));
            if (deletedExecutable) peer.executableDeleted = true;
            return peer;
        });
        service->start();
    }

    // Waits until the service has admitted it, so `actAs` may change afterwards.
    std::unique_ptr<RawClient> connect(bool management = true, bool admitted = true) {
        const std::size_t before = service->connectionCount();
        auto client = std::make_unique<RawClient>();
        EXPECT_TRUE(client->connect(management ? service->managementSocket() : service->configurationSocket()));
        if (admitted) {
            EXPECT_TRUE(spinUntil([&] { return service->connectionCount() > before; }));
        } else {
            EXPECT_TRUE(spinUntil([&] {
                client->pump();
                return client->refused.has_value() || client->closed;
            }));
        }
        return client;
    }

    // Saves a configuration for the connection's user and gives its identifier.
    static std::string saveConfiguration(RawClient& client, bool enabled = true) {
        TunnelVPNConfiguration configuration;
        configuration.localizedDescription = "Qiv 浏览器";
        configuration.enabled = enabled;
        configuration.protocolConfiguration.providerBundleIdentifier = "com.veltrasso.qiv.tunnel";
        configuration.protocolConfiguration.providerConfiguration =
            nlohmann::json{{"com.veltrasso.tunnel-meta", {{"formatVersion", 2}, {"configId", "c-1"}}}};
        const QCborMap result = client.result(TunnelProtocol::Op::save,
                                              QCborMap{{QStringLiteral("configuration"), configuration.toCbor()}});
        return TunnelVPNConfiguration::fromCbor(result.value(QStringLiteral("configuration")).toMap()).identifier;
    }

    static QCborMap withIdentifier(const std::string& identifier, QCborMap fields = {}) {
        fields.insert(QStringLiteral("identifier"), QString::fromStdString(identifier));
        return fields;
    }

    TemporaryFolder temp{TemporaryFolder::Reach::EveryUser};
    ManualClock clock;
    ScriptedTunnelRunner runner;
    std::optional<uid_t> actAs;
    bool deletedExecutable = false;
    std::unique_ptr<TunnelService> service;
};

}  // namespace qiv::test
