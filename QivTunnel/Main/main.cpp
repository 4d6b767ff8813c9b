// qiv-tunnel: the privileged side of the VPN (see QivTunnel/Service/TunnelProgram.h).
#include "QivTunnel/Service/TunnelProgram.h"
#include "QivTunnel/Service/TunnelRunnerFactory.h"

#include <QtCore/QCoreApplication>

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qiv-tunnel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QIV_TUNNEL_VERSION));
    const auto parsed = qiv::TunnelProgramOptions::parse(QCoreApplication::arguments(), QIV_TUNNEL_VERSION);
    if (const auto* answer = std::get_if<qiv::TunnelProgramOptions::Answer>(&parsed)) {
        std::fputs(answer->text.c_str(), stdout);
        return 0;
    }
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        std::fputs(problem->c_str(), stderr);
        return 2;
    }
    if (::geteuid() != 0) {
        std::fputs("qiv-tunnel must run as root\n", stderr);
        return 1;
    }
    return qiv::runTunnelProgram(std::get<qiv::TunnelProgramOptions>(parsed), qiv::makeHostTunnelRunner);
}
