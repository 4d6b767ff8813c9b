#include "BrowserFeature/Stores/BrowserStorageLocation.h"

#include "CoreKit/AtomicFile.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QString>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <stdio.h>

namespace qiv {

namespace {

// Renames without replacing: an existing target fails with EEXIST. Falls back
// to a check before the rename on file systems without RENAME_NOREPLACE.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, error))) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::filesystem::path BrowserStorageLocation::directory(const std::optional<std::string>& bundleIdentifier) {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QStringLiteral("%1/.local/share").arg(qEnvironmentVariable("HOME"));
    const std::string folder = bundleIdentifier && !bundleIdentifier->empty() ? *bundleIdentifier : "QivBrowser";
    return std::filesystem::path(base.toStdString()) / folder / "Browser";
}

std::optional<std::filesystem::path> BrowserStorageLocation::preserveCorrupt(const std::filesystem::path& file,
                                                                             std::optional<Date> now) {
    const Date at = now ? *now : dateFromTimePoint(std::chrono::system_clock::now());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
    const std::string stem = file.stem().string() + ".corrupt-" + std::to_string(seconds);
    // A bounded search: a thousand kept files of one second means something else is wrong.
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const std::string suffix = attempt == 1 ? std::string() : "-" + std::to_string(attempt);
        const std::filesystem::path target = file.parent_path() / (stem + suffix + ".json");
        if (renameNoReplace(file, target)) return target;
        if (errno != EEXIST && errno != ENOTEMPTY) return std::nullopt;
    }
    return std::nullopt;
}

BrowserStorageLocation::Read BrowserStorageLocation::read(const std::filesystem::path& file, std::size_t maxBytes) {
    using Status = AtomicFile::ReadResult::Status;
    AtomicFile::ReadResult result = AtomicFile::readFile(file, maxBytes);
    switch (result.status) {
        case Status::Missing: return {Read::Status::Missing, {}};
        case Status::Read: return {Read::Status::Read, std::move(result.bytes)};
        case Status::Oversized: return {Read::Status::Unreadable, {}, true};
        case Status::NotRegular:
        case Status::Failed: break;
    }
    return {Read::Status::Unreadable, {}};
}

}  // namespace qiv
