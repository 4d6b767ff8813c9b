#pragma once

#include "VPNSystem/Install/TunnelProgramInstaller.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qiv {

// Runs the project's installer as root through pkexec, which asks for the
// administrator's consent:
//   pkexec <installer> install --source <folder of the application's copy> --identifier <identifier>
// The installer copies the program, its service unit and its manifest into place,
// writes the manifest last, enables and (re)starts the service, and exits with a
// status of TunnelInstallerStatus or the explained failures.
// pkexec itself exits 126 when the dialog was dismissed and 127 when not authorised
// or when it could not ask at all. It runs in a session of its own, without a
// controlling terminal: without a desktop authentication agent it would otherwise
// ask for the password on the terminal the application was started from, where
// nobody looks. Its messages are read in the C locale to tell the cases of 127 apart.
class PkexecTunnelInstaller final : public TunnelProgramInstaller {
public:
    // `program` is normally pkexec; `arguments` the installer and its arguments.
    PkexecTunnelInstaller(QString program, QStringList arguments);

    static QStringList installerArguments(const QString& installer, const QString& sourceFolder,
                                          const QString& identifier);

    // A normal exit of pkexec with what it wrote on its error output.
    static TunnelInstallerExit exitOf(int status, const QByteArray& errorOutput);

    QCoro::Task<TunnelInstallerExit> install(CancelToken token) override;

private:
    QString program_;
    QStringList arguments_;
};

}  // namespace qiv
