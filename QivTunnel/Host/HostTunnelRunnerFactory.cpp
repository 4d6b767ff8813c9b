#include "CoreKit/Async/Clock.h"
#include "CoreKit/Log.h"
#include "QivTunnel/Host/HostTunnelRunner.h"
#include "QivTunnel/Service/TunnelRunnerFactory.h"
#include "VPNKit/Health/BootTimeTunnelHealthScheduler.h"

#include <QString>

namespace qiv {
namespace {

// The clock, the sleeper and the health scheduler live as long as the runner that uses them.
struct RunnerClocks {
    SystemClock clock;
    TimerSleeper sleeper;
    BootTimeTunnelHealthScheduler scheduler;
};

class ProgramHostTunnelRunner final : private RunnerClocks, public HostTunnelRunner {
public:
    explicit ProgramHostTunnelRunner(HostTunnelRunner::Options options)
        : HostTunnelRunner(std::move(options), RunnerClocks::clock, RunnerClocks::sleeper, RunnerClocks::scheduler) {}
};

}  // namespace

std::unique_ptr<TunnelRunner> makeHostTunnelRunner(const TunnelProgramOptions& options) {
    // What a killed run left on the host is undone before any tunnel starts.
    for (const std::string& leftover : HostTunnelRunner::recoverHost(options.stateFolder)) {
        qCWarning(Log::tunnel()).noquote()
            << QStringLiteral("上次运行遗留的主机设置无法恢复：%1").arg(QString::fromStdString(leftover));
    }
    HostTunnelRunner::Options host;
    host.stateDir = options.stateFolder;
    host.corePath = options.core;
    host.coreUser = options.coreUser;
    return std::make_unique<ProgramHostTunnelRunner>(std::move(host));
}

}  // namespace qiv
