#include "QivTunnel/Service/TunnelProgramOptions.h"

#include <array>
#include <system_error>

// Where the core and the application sit relative to this program's folder,
// and, for a program that cannot find itself, where the build said.
#ifndef QIV_TUNNEL_CORE_FROM_PROGRAM
#define QIV_TUNNEL_CORE_FROM_PROGRAM "../libexec/qiv-tunnel/proxy-core"
#endif
#ifndef QIV_TUNNEL_CLIENT_FROM_PROGRAM
#define QIV_TUNNEL_CLIENT_FROM_PROGRAM "../bin/qiv-browser"
#endif
#ifndef QIV_TUNNEL_DEFAULT_CORE
#define QIV_TUNNEL_DEFAULT_CORE "/usr/local/libexec/qiv-tunnel/proxy-core"
#endif
#ifndef QIV_TUNNEL_DEFAULT_CLIENT
#define QIV_TUNNEL_DEFAULT_CLIENT "/usr/local/bin/qiv-browser"
#endif

namespace qiv {
namespace {

constexpr std::array<const char*, 5> valueOptions = {"--run-dir", "--state-dir", "--core", "--core-user", "--client"};

bool takesValue(const QString& name) {
    for (const char* known : valueOptions)
        if (name == QLatin1String(known)) return true;
    return false;
}

}  // namespace

TunnelProgramOptions TunnelProgramOptions::defaults() {
    TunnelProgramOptions options{.runFolder = "/run/qiv-tunnel",
                                 .stateFolder = "/var/lib/qiv-tunnel",
                                 .core = QIV_TUNNEL_DEFAULT_CORE,
                                 .coreUser = "qiv-tunnel-core",
                                 .clientExecutable = QIV_TUNNEL_DEFAULT_CLIENT};
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && self.is_absolute()) {
        options.core = (self.parent_path() / QIV_TUNNEL_CORE_FROM_PROGRAM).lexically_normal();
        options.clientExecutable = (self.parent_path() / QIV_TUNNEL_CLIENT_FROM_PROGRAM).lexically_normal();
    }
    return options;
}

std::string TunnelProgramOptions::usage() {
    const TunnelProgramOptions d = defaults();
    return "usage: qiv-tunnel [--run-dir DIR] [--state-dir DIR] [--core PATH] [--core-user NAME] [--client PATH]\n"
           "       qiv-tunnel --help | --version\n"
           "The privileged tunnel program of Qiv 浏览器; run as root, normally by its systemd unit.\n"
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
           d.clientExecutable.string() +
           ")\n"
           "  -h, --help   this text\n"
           "  --version    the program's version\n";
}

std::variant<TunnelProgramOptions, std::string, TunnelProgramOptions::Answer> TunnelProgramOptions::parse(
    const QStringList& arguments, const std::string& version) {
    TunnelProgramOptions options = defaults();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString name = arguments.at(i);
        if (name == QStringLiteral("--help") || name == QStringLiteral("-h")) return Answer{usage()};
        if (name == QStringLiteral("--version")) return Answer{"qiv-tunnel " + version + "\n"};
        if (!takesValue(name)) {
            if (!name.startsWith(QLatin1Char('-'))) return "unexpected argument " + name.toStdString() + "\n" + usage();
            return "unknown option " + name.toStdString() + "\n" + usage();
        }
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
        } else {
            options.clientExecutable = value;
        }
    }
    return options;
}

}  // namespace qiv
