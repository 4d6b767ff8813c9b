#pragma once

#include "CoreKit/Async/Clock.h"
#include "VPNSystem/HandOff/TunnelConfigConnection.h"
#include "QivTunnel/Client/TunnelConfigSocketClient.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// One connection to the tunnel program's configuration socket, over the
// socket client. Each call is the client's own exchange (its own socket,
// handshake first, the folder, the socket's owner and the peer's uid checked
// before anything is sent). invalidate() ends the calls still waiting: they
// throw, and a late answer is dropped. A connection without a client (no
// such socket is offered) fails every call with `unavailableText`.
class TunnelProgramConfigConnection final : public TunnelConfigConnection {
public:
    static constexpr const char* invalidatedText = "配置服务连接已关闭";

    TunnelProgramConfigConnection(std::shared_ptr<TunnelConfigServiceProtocol> client, std::string unavailableText);

    QCoro::Task<std::string> handshake() override;
    QCoro::Task<std::optional<std::string>> storeConfiguration(Bytes payload) override;
    QCoro::Task<bool> clearConfiguration() override;
    void invalidate() override;

private:
    template <class Reply>
    QCoro::Task<Reply> relay(std::function<QCoro::Task<Reply>(TunnelConfigServiceProtocol&)> call);

    std::shared_ptr<TunnelConfigServiceProtocol> client_;
    std::string unavailableText_;
    std::mutex lock_;
    bool invalid_ = false;
    std::vector<std::function<void()>> enders_;
};

// Where the application finds the configuration service. Privileged: the
// installed program's socket in its run folder. Plain: the socket of a
// tunnel program a developer runs from a build with its own run folder
// (`qiv-tunnel --run-dir`); the installed program offers no second socket, so
// without a development folder the plain scope is unavailable. Both must be
// folders of the server's user (root), whatever the scope.
struct TunnelProgramConfigSettings {
    static constexpr const char* noPlainServiceText = "没有开发版隧道程序的配置服务";

    std::filesystem::path privilegedRunFolder = "/run/qiv-tunnel";
    std::optional<std::filesystem::path> plainRunFolder;
    Nanoseconds timeout = TunnelConfigServiceProtocol::callTimeout;
};

// Connections by scope. The requirement's uid is the server's, checked on the
// folder, the socket and the accepting peer; its program path is not checked,
// since another user's process executable cannot be read. The sleeper must
// outlive the connector and its connections.
TunnelConfigConnector makeTunnelProgramConfigConnector(TunnelProgramConfigSettings settings, Sleeper& sleeper);

}  // namespace qiv
