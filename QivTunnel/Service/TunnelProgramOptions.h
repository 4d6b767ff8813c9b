#pragma once

#include <QtCore/QStringList>

#include <filesystem>
#include <string>
#include <variant>

namespace qiv {

// The command line of qiv-tunnel:
//   qiv-tunnel [--run-dir DIR] [--state-dir DIR] [--core PATH] [--core-user NAME] [--client PATH]
//   qiv-tunnel --help | -h | --version
struct TunnelProgramOptions {
    std::filesystem::path runFolder;
    std::filesystem::path stateFolder;
    // The proxy core (not part of this project) and the user it runs as: never root.
    std::filesystem::path core;
    std::string coreUser;
    // The application binary every caller must run.
    std::filesystem::path clientExecutable;

    // What was asked instead of a run (--help, --version): printed to stdout, exit 0.
    struct Answer {
        std::string text;
    };

    // The installed layout, found from where this program is installed (so
    // that it follows the prefix the install was given).
    static TunnelProgramOptions defaults();
    // The options, an answer, or the text of what is wrong with the
    // arguments (the program's name first; for stderr, exit 2).
    static std::variant<TunnelProgramOptions, std::string, Answer> parse(const QStringList& arguments,
                                                                         const std::string& version = {});
    static std::string usage();
};

}  // namespace qiv
