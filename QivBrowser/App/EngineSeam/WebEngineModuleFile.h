#pragma once

#include <sys/types.h>

#include <QtCore/QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qiv {

// What the program checks of its web engine's module before it loads it
// (QivBrowser/Main/WebEngineLoader.cpp): where it may come from, that no one
// but the user or the system can have put it there, and that the file is a
// whole shared object that carries the build mark of this program's build.
// Loading code runs it in the program, so a module that fails any of these is
// never handed to the dynamic loader. Any thread; only reads files.
class WebEngineModuleFile {
public:
    // Why a module is not loaded.
    struct Problem {
        enum class Kind {
            Missing,
            // The module, or a folder on its way from /, is owned by another user.
            Untrusted,
            // The module, or a folder on its way from /, may be written by
            // another user (through its group, or by everyone): its mode
            // must change, which a retry cannot do.
            Writable,
            // As Writable, through an entry of its access list.
            WritableThroughAccessList,
            Empty,
            // Not a shared object of this machine, or cut short.
            Damaged,
            // A shared object without the build mark.
            Unmarked,
            // A module of another build (the program was updated on disk, say).
            OtherBuild,
            // The dynamic loader refused it (a library it needs is missing, say).
            NotLoadable,
            NoEntry,
        };
        Kind kind = Kind::Missing;
        // The file or folder concerned.
        std::string path;
        // For the log only: what exactly was wrong, in the system's words where it gave them.
        std::string detail;
        // Who else may write it, in the user's words (a Writable kind only).
        std::string writer;

        bool operator==(const Problem&) const = default;
    };

    // The longest mark read (WebEngineBuildNote.h).
    static constexpr std::size_t markLimit = 256;

    // Where the module is looked for: beside the program in a build tree (the
    // build writes `buildTreeMarker` beside it), else in `installedFolder`
    // relative to the program's folder, as the install laid it out. Never both.
    static std::filesystem::path locate(const std::filesystem::path& programFolder, const std::string& buildTreeMarker,
                                        const std::filesystem::path& installedFolder, const std::string& fileName);

    // The users who hold a group: those it names as members and those whose
    // primary group it is. None when the group, or a member it names, is
    // unknown.
    using GroupHolders = std::function<std::optional<std::vector<uid_t>>(gid_t group)>;
    // The system's users and groups, as the name service gives them.
    static std::optional<std::vector<uid_t>> systemGroupHolders(gid_t group);

    // The module's real path when it, and every folder from / down to it, is
    // owned by root or `user`, and none can be written by anyone else, by its
    // mode or any entry of its access list (a folder that others may write
    // only when it is sticky, as /tmp is: there no one else may move or
    // replace what is in it). A group may write it when that group holds its
    // owner and no one else: a user's private group, which a umask of 002
    // gives every file the user makes. A folder's default access list is not
    // read: it only shapes files made later, which are judged by their own.
    // Otherwise the problem, naming the first file or folder that failed.
    static std::variant<std::filesystem::path, Problem> trusted(const std::filesystem::path& module, uid_t user,
                                                                const GroupHolders& holders = systemGroupHolders);

    // The build mark of the shared object at `path`, after checking that the
    // whole of it is there: its header, its program headers and every part
    // the loader maps lie inside the file, so that loading it cannot read
    // past its end. Otherwise the problem.
    static std::variant<std::string, Problem> buildMark(const std::filesystem::path& path);

    // The text the browser shows in place of its pages when the module is not loaded.
    static QString message(const Problem& problem);
    // `path` as one word of a shell's command line.
    static QString shellQuoted(const std::string& path);
    // The line for the log.
    static QString logLine(const Problem& problem);
};

}  // namespace qiv
