#include "QivTunnel/Service/TunnelProgram.h"

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Log.h"
#include "QivTunnel/Service/TunnelService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace qiv {
namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    (void)::write(signalPipe[1], &byte, 1);
    errno = saved;
}

const QLoggingCategory& tunnelProgramCategory() {
    return Log::logger("tunnel-service");
}

QCoro::Task<void> stopAndQuit(TunnelService* service) {
    co_await service->shutdown();
    QCoreApplication::exit(0);
}

}  // namespace

int runTunnelProgram(const TunnelProgramOptions& options,
                     const std::function<std::unique_ptr<TunnelRunner>(const TunnelProgramOptions&)>& makeRunner) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    SystemClock clock;
    TimerSleeper sleeper;
    std::unique_ptr<TunnelRunner> runner = makeRunner(options);
    TunnelService service({.runFolder = options.runFolder,
                           .stateFolder = options.stateFolder,
                           .clientExecutable = options.clientExecutable,
                           .version = QCoreApplication::applicationVersion().toStdString()},
                          *runner, clock, sleeper);
    try {
        service.start();
    } catch (const std::exception& error) {
        qCCritical(tunnelProgramCategory()).noquote()
            << QStringLiteral("隧道服务无法启动：%1").arg(QString::fromUtf8(error.what()));
        return 1;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    bool stopping = false;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof(buffer)) > 0) {}
        if (stopping) return;
        stopping = true;
        qCInfo(tunnelProgramCategory()).noquote() << "收到退出信号，正在停止隧道";
        runner->shutdown();
        (void)stopAndQuit(&service);
    });
    const int code = QCoreApplication::exec();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    return code;
}

}  // namespace qiv
