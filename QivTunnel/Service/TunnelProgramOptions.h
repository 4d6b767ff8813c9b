#pragma once

#include <QtCore/QStringList>

#include <filesystem>
#include <string>
#include <variant>

namespace qiv {

// The command line of qiv-tunnel:
//   qiv-tunnel [--run-dir DIR] [--state-dir DIR] [--core PATH] [--core-user NAME] [--client PATH]
struct TunnelProgramOptions {
    std::filesystem::path runFolder;
    std::filesystem::path stateFolder;
    // The proxy core (not part of this project) and the user it runs as: never root.
    std::filesystem::path core;
    std::string coreUser;
    // The application binary every caller must run.
    std::filesystem::path clientExecutable;

    // The installed layout (set at build time).
    static TunnelProgramOptions defaults();
    // The options, or the text of what is wrong with the arguments (the program's name first).
    static std::variant<TunnelProgramOptions, std::string> parse(const QStringList& arguments);
    static std::string usage();
};

}  // namespace qiv
