#include "QivTunnel/Installer/TunnelInstaller.h"

#include "QivTunnel/Installer/TunnelCopy.h"
#include "TunnelSupport/Install/TunnelInstallerStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace qiv {

namespace {

namespace Exit = TunnelInstallerStatus;

constexpr mode_t programMode = 0755;
constexpr mode_t dataMode = 0644;
constexpr mode_t folderMode = 0755;

struct Request {
    std::string source;
    std::string identifier;
};

std::optional<Request> parse(const std::vector<std::string>& arguments) {
    if (arguments.size() != 5 || arguments[0] != "install") return std::nullopt;
    Request request;
    bool haveSource = false;
    bool haveIdentifier = false;
    for (std::size_t i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--source" && !haveSource) {
            request.source = arguments[i + 1];
            haveSource = true;
        } else if (arguments[i] == "--identifier" && !haveIdentifier) {
            request.identifier = arguments[i + 1];
            haveIdentifier = true;
        } else {
            return std::nullopt;
        }
    }
    return request;
}

// Says what failed; false, for the caller to return.
bool complain(const char* what, const std::filesystem::path& path, int error) {
    std::fprintf(stderr, "qiv-tunnel-install: %s %s: %s\n", what, path.c_str(), std::strerror(error));
    return false;
}

// Creates the missing folders above `file`, root's and readable by everyone:
// the application reads the installed manifest as its user.
bool makeFolders(const std::filesystem::path& file) {
    std::filesystem::path folder;
    for (const auto& part : file.parent_path()) {
        folder /= part;
        if (::mkdir(folder.c_str(), folderMode) == 0) {
            // The caller's umask is not ours to inherit.
            if (::chmod(folder.c_str(), folderMode) != 0) return complain("cannot set the mode of", folder, errno);
        } else if (errno != EEXIST) {
            return complain("cannot create", folder, errno);
        }
    }
    return true;
}

bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Replaces `target` with `bytes`, owned by root with `mode`: written to a
// temporary file beside it, synced, then renamed over it.
bool installFile(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    if (!makeFolders(target)) return false;
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return complain("cannot write beside", target, errno);
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            written = false;
        else
            done += static_cast<std::size_t>(n);
    }
    int error = written ? 0 : errno;
    if (written && (::fchown(fd, 0, 0) != 0 || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) {
        written = false;
        error = errno;
    }
    ::close(fd);
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return complain("cannot install", target, error);
    }
    return syncFolder(target.parent_path());
}

bool removeFile(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) == 0 || errno == ENOENT) return true;
    return complain("cannot remove", file, errno);
}

}  // namespace

TunnelInstaller::TunnelInstaller(Settings settings, TunnelUnitManager& units)
    : settings_(std::move(settings)), units_(units) {}

int TunnelInstaller::run(const std::vector<std::string>& arguments) {
    const auto request = parse(arguments);
    if (!request) {
        std::fputs("usage: qiv-tunnel-install install --source <folder> --identifier <identifier>\n", stderr);
        return Exit::usage;
    }
    // The copy is named by the build and the installer's place, never by the caller.
    const std::filesystem::path source = std::filesystem::path(request->source).lexically_normal();
    if (!source.is_absolute() || source != settings_.applicationCopy.lexically_normal()) {
        std::fprintf(stderr, "qiv-tunnel-install: %s is not the application's own copy (%s)\n", request->source.c_str(),
                     settings_.applicationCopy.c_str());
        return Exit::notApplicationCopy;
    }
    if (request->identifier != settings_.identifier) {
        std::fprintf(stderr, "qiv-tunnel-install: the identifier is not %s\n", settings_.identifier.c_str());
        return Exit::validationFailed;
    }
    auto read = TunnelCopy::read(settings_.applicationCopy, settings_.identifier);
    if (const int* status = std::get_if<int>(&read)) {
        std::fprintf(stderr, "qiv-tunnel-install: the copy in %s is refused (%d)\n", settings_.applicationCopy.c_str(),
                     *status);
        return *status;
    }
    const TunnelCopy& copy = std::get<TunnelCopy>(read);

    const TunnelInstallDestination& to = settings_.destination;
    if (!removeFile(to.manifest())) return Exit::installFailed;
    if (!installFile(to.program(), copy.program, programMode)) return Exit::installFailed;
    if (copy.core && !installFile(to.core(), *copy.core, programMode)) return Exit::installFailed;
    if (!installFile(to.unit(), copy.unit, dataMode)) return Exit::installFailed;
    if (!installFile(to.sysusers(), copy.sysusers, dataMode)) return Exit::installFailed;
    if (!installFile(to.manifest(), copy.manifest, dataMode)) return Exit::installFailed;

    if (!units_.createUsers(to.sysusers())) return Exit::serviceFailed;
    if (!units_.isRunning()) {
        // Installed for the next boot: there is no service manager to start it now.
        return units_.enable(unitName) ? Exit::restartRequired : Exit::serviceFailed;
    }
    if (!units_.reload() || !units_.enable(unitName) || !units_.restart(unitName)) return Exit::serviceFailed;
    return Exit::installed;
}

}  // namespace qiv
