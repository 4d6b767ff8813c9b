#include "VPNSystem/Extension/PkexecTunnelInstaller.h"

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Log.h"

#include <QtCore/QPointer>
#include <QtCore/QProcess>

namespace qiv {

PkexecTunnelInstaller::PkexecTunnelInstaller(QString program, QStringList arguments)
    : program_(std::move(program)), arguments_(std::move(arguments)) {}

QStringList PkexecTunnelInstaller::installerArguments(const QString& installer, const QString& sourceFolder,
                                                      const QString& identifier) {
    return {installer,    QStringLiteral("install"),      QStringLiteral("--source"),
            sourceFolder, QStringLiteral("--identifier"), identifier};
}

QCoro::Task<TunnelInstallerExit> PkexecTunnelInstaller::install(CancelToken token) {
    OneShot<TunnelInstallerExit> ended({TunnelInstallerExit::Kind::FailedToStart, 0});
    // The process deletes itself when it is over, so a run outlives a caller that stopped waiting.
    auto* process = new QProcess();
    process->setProgram(program_);
    process->setArguments(arguments_);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, ended](int code, QProcess::ExitStatus status) {
        ended.resolve(status == QProcess::NormalExit ? TunnelInstallerExit{TunnelInstallerExit::Kind::Exited, code}
                                                     : TunnelInstallerExit{TunnelInstallerExit::Kind::Crashed, code});
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, ended](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        ended.resolve({TunnelInstallerExit::Kind::FailedToStart, 0});
        process->deleteLater();
    });
    QPointer<QProcess> guard = process;
    auto stop = token.onCancel([guard] {
        // pkexec still runs as the user while its dialog is up; later the signal is refused, harmlessly.
        if (guard && guard->state() != QProcess::NotRunning) guard->terminate();
    });
    process->start();
    co_return co_await ended;
}

}  // namespace qiv
