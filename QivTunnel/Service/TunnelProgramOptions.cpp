#include "QivTunnel/Service/TunnelProgramOptions.h"

#ifndef QIV_TUNNEL_DEFAULT_CORE
#define QIV_TUNNEL_DEFAULT_CORE "/usr/local/libexec/qiv-tunnel/proxy-core"
#endif
#ifndef QIV_TUNNEL_DEFAULT_CLIENT
#define QIV_TUNNEL_DEFAULT_CLIENT "/usr/local/bin/qiv-browser"
#endif

namespace qiv {

TunnelProgramOptions TunnelProgramOptions::defaults() {
    return {.runFolder = "/run/qiv-tunnel",
            .stateFolder = "/var/lib/qiv-tunnel",
            .core = QIV_TUNNEL_DEFAULT_CORE,
            .coreUser = "qiv-tunnel-core",
            .clientExecutable = QIV_TUNNEL_DEFAULT_CLIENT};
}

std::string TunnelProgramOptions::usage() {
    const TunnelProgramOptions d = defaults();
    return "usage: qiv-tunnel [--run-dir DIR] [--state-dir DIR] [--core PATH] [--core-user NAME] [--client PATH]\n"
           "  --run-dir    sockets (default " +
           d.runFolder.string() +
           ")\n"
           "  --state-dir  saved configurations (default " +
           d.stateFolder.string() +
           ")\n"
           "  --core       the proxy core, not included (default " +
           d.core.string() +
           ")\n"
           "  --core-user  the user the core runs as (default " +
           d.coreUser +
           ")\n"
           "  --client     the application binary (default " +
           d.clientExecutable.string() + ")\n";
}

std::variant<TunnelProgramOptions, std::string> TunnelProgramOptions::parse(const QStringList& arguments) {
    TunnelProgramOptions options = defaults();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString name = arguments.at(i);
        if (name == QStringLiteral("--help") || name == QStringLiteral("-h")) return usage();
        if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
            return "missing value for " + name.toStdString() + "\n" + usage();
        }
        const std::string value = arguments.at(++i).toStdString();
        const bool path = name != QStringLiteral("--core-user");
        if (path && value.front() != '/') return name.toStdString() + " needs an absolute path\n" + usage();
        if (name == QStringLiteral("--run-dir")) {
            options.runFolder = value;
        } else if (name == QStringLiteral("--state-dir")) {
            options.stateFolder = value;
        } else if (name == QStringLiteral("--core")) {
            options.core = value;
        } else if (name == QStringLiteral("--core-user")) {
            if (value == "root") return std::string("the core must not run as root\n") + usage();
            options.coreUser = value;
        } else if (name == QStringLiteral("--client")) {
            options.clientExecutable = value;
        } else {
            return "unknown option " + name.toStdString() + "\n" + usage();
        }
    }
    return options;
}

}  // namespace qiv
