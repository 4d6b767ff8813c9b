#include "VPNKit/Config/SharedTunnelConfigStore.h"

#include "CoreKit/AtomicFile.h"
#include "CoreKit/JSONCoding.h"
#include "CoreKit/Log.h"
#include "VPNKit/Control/TunnelDisconnectMarkerStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include <QString>

namespace qiv {
namespace {

[[noreturn]] void fail(int number, const char* what) {
    throw std::system_error(number, std::generic_category(), what);
}

// Backup tools that honour the cache-directory tag leave the folder out.
constexpr const char* backupExclusionTag =
    "Signature: 8a477f597d28d172789f06886806bc55\n"
    "# This folder holds a VPN credential: it is not backed up.\n";

}  // namespace

SharedTunnelConfigStore::SharedTunnelConfigStore(const std::filesystem::path& directory)
    : directory_(directory),
      file_(directory / subdirectory / fileName),
      markerFile_(TunnelDisconnectMarkerStore::fileURL(directory)) {}

nlohmann::json SharedTunnelConfigStore::providerConfiguration(const std::filesystem::path& directory) {
    return nlohmann::json::object({{providerConfigurationKey, directory.string()}});
}

std::optional<std::filesystem::path> SharedTunnelConfigStore::directoryIn(
    const std::optional<nlohmann::json>& providerConfiguration) {
    if (!providerConfiguration || !providerConfiguration->is_object()) return std::nullopt;
    const auto entry = providerConfiguration->find(providerConfigurationKey);
    if (entry == providerConfiguration->end() || !entry->is_string()) return std::nullopt;
    const std::string text = entry->get<std::string>();
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) return std::nullopt;
    const std::filesystem::path directory(text);
    for (const auto& part : directory.relative_path()) {
        if (part == "." || part == "..") return std::nullopt;
    }
    return directory;
}

void SharedTunnelConfigStore::prepareFolder() const {
    const std::filesystem::path folder = file_.parent_path();
    // Folders made here are their owner's alone whatever the umask: the tunnel
    // program refuses a directory that others could write into.
    std::vector<std::filesystem::path> missing;
    for (auto at = folder.parent_path(); !at.empty() && at != at.root_path(); at = at.parent_path()) {
        struct stat existing {};
        if (::lstat(at.c_str(), &existing) == 0) break;
        missing.push_back(at);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) == 0) {
            ::chmod(it->c_str(), 0700);  // a umask may have taken the owner's bits too
        } else if (errno != EEXIST) {
            fail(errno, "cannot create folder");
        }
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail(errno, "cannot create folder");
    // Only its owner may enter the folder: a folder of someone else's, or a
    // link in its place, is refused rather than written into.
    struct stat attributes {};
    if (::lstat(folder.c_str(), &attributes) != 0) fail(errno, "cannot inspect folder");
    if (!S_ISDIR(attributes.st_mode)) throw std::runtime_error("the tunnel folder is not a folder");
    if (attributes.st_uid != ::geteuid()) throw std::runtime_error("the tunnel folder belongs to another user");
    if ((attributes.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        fail(errno, "cannot protect folder");

    try {
        const std::filesystem::path tag = folder / "CACHEDIR.TAG";
        if (!std::filesystem::exists(tag)) AtomicFile::write(tag, backupExclusionTag);
    } catch (const std::exception& failure) {
        qCCritical(Log::vpn()).noquote()
            << QStringLiteral("共享配置目录排除备份失败：%1").arg(QString::fromUtf8(failure.what()));
    }
}

void SharedTunnelConfigStore::save(const SharedTunnelConfig& config) {
    const std::lock_guard guard(lock_);
    const std::string bytes = JSONCoding::encode(config, /*snakeCaseKeys=*/false);
    prepareFolder();
    AtomicFile::write(file_, bytes);
}

SharedTunnelConfig SharedTunnelConfigStore::load() {
    const std::lock_guard guard(lock_);
    using Status = AtomicFile::ReadResult::Status;
    const AtomicFile::ReadResult file = AtomicFile::readFile(file_, maxFileBytes);
    switch (file.status) {
        case Status::Missing: throw SharedTunnelConfigStoreError::notFound();
        case Status::Failed: fail(file.error, "cannot read the shared tunnel configuration");
        case Status::NotRegular:
        case Status::Oversized: throw SharedTunnelConfigStoreError::corrupted();
        case Status::Read: break;
    }
    try {
        return JSONCoding::decode<SharedTunnelConfig>(file.bytes, /*snakeCaseKeys=*/false);
    } catch (const std::exception&) {
        throw SharedTunnelConfigStoreError::corrupted();
    }
}

void SharedTunnelConfigStore::remove() noexcept {
    const std::lock_guard guard(lock_);
    ::unlink(file_.c_str());
    ::unlink(markerFile_.c_str());
}

}  // namespace qiv
