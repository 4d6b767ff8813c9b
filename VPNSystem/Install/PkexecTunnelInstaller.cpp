#include "VPNSystem/Install/PkexecTunnelInstaller.h"

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Log.h"
#include "TunnelSupport/Install/TunnelInstallerStatus.h"

#include <QtCore/QPointer>
#include <QtCore/QProcess>

#include <memory>

#include <unistd.h>

namespace qiv {

PkexecTunnelInstaller::PkexecTunnelInstaller(QString program, QStringList arguments)
    : program_(std::move(program)), arguments_(std::move(arguments)) {}

QStringList PkexecTunnelInstaller::installerArguments(const QString& installer, const QString& sourceFolder,
                                                      const QString& identifier) {
    return {installer,    QStringLiteral("install"),      QStringLiteral("--source"),
            sourceFolder, QStringLiteral("--identifier"), identifier};
}

TunnelInstallerExit PkexecTunnelInstaller::exitOf(int status, const QByteArray& errorOutput) {
    using Kind = TunnelInstallerExit::Kind;
    if (status != TunnelInstallerStatus::notAuthorized) return {Kind::Exited, status};
    // pkexec's own messages (C locale) for the times it could not ask anybody.
    static const char* const noAgent[] = {
        "No authentication agent found",
        "Error creating textual authentication agent",
        "Error registering local authentication agent",
    };
    static const char* const noAuthority[] = {
        "Error getting authority",
        "Error checking for authorization",
    };
    for (const char* line : noAgent) {
        if (errorOutput.contains(line)) return {Kind::NoAuthorizationAgent, status};
    }
    for (const char* line : noAuthority) {
        if (errorOutput.contains(line)) return {Kind::NoAuthorization, status};
    }
    return {Kind::Exited, status};
}

QCoro::Task<TunnelInstallerExit> PkexecTunnelInstaller::install(CancelToken token) {
    OneShot<TunnelInstallerExit> ended({TunnelInstallerExit::Kind::FailedToStart, 0});
    // The process deletes itself when it is over, so a run outlives a caller that stopped waiting.
    auto* process = new QProcess();
    process->setProgram(program_);
    process->setArguments(arguments_);
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process->setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    process->setProcessEnvironment(environment);
    // No controlling terminal: pkexec's fallback agent cannot ask on one.
    process->setChildProcessModifier([] { (void)::setsid(); });
    // Read as it comes, so that a talkative installer never blocks on a full pipe.
    auto errors = std::make_shared<QByteArray>();
    QObject::connect(process, &QProcess::readyReadStandardError, process,
                     [process, errors] { errors->append(process->readAllStandardError()); });
    QObject::connect(process, &QProcess::finished, process,
                     [process, ended, errors](int code, QProcess::ExitStatus status) {
                         errors->append(process->readAllStandardError());
                         if (!errors->isEmpty())
                             qCInfo(Log::vpn()).noquote() << "pkexec:" << QString::fromUtf8(*errors).trimmed();
                         ended.resolve(status == QProcess::NormalExit
                                           ? exitOf(code, *errors)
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
