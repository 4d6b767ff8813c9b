#include "CoreKit/AppGroupContainer.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

#include <system_error>
#include <utility>

namespace qiv {
namespace {

void createDirectories(const std::filesystem::path& directory) {
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
}

std::filesystem::path toPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

}  // namespace

AppGroupContainer::AppGroupContainer(std::optional<std::string> groupIdentifier,
                                     std::optional<std::filesystem::path> fallbackDirectory,
                                     const ContainerLookup& containerLookup) {
    if (groupIdentifier) {
        // QString::trimmed() drops Unicode white space and line breaks at both ends.
        std::string trimmed = QString::fromStdString(*groupIdentifier).trimmed().toStdString();
        if (!trimmed.empty()) groupIdentifier_ = std::move(trimmed);
    }
    if (groupIdentifier_ && containerLookup) {
        if (auto container = containerLookup(*groupIdentifier_)) {
            directoryURL_ = std::move(*container);
            isShared_ = true;
            return;
        }
    }
    directoryURL_ = fallbackDirectory ? std::move(*fallbackDirectory) : defaultFallbackDirectory();
    isShared_ = false;
    createDirectories(directoryURL_);
}

std::filesystem::path AppGroupContainer::subdirectory(const std::string& name) const {
    // An absolute name would otherwise replace the container path entirely.
    std::filesystem::path directory = directoryURL_ / std::filesystem::path(name).relative_path();
    createDirectories(directory);
    return directory;
}

std::optional<std::filesystem::path> AppGroupContainer::platformContainer(const std::string&) {
    return std::nullopt;
}

std::filesystem::path AppGroupContainer::defaultFallbackDirectory() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    return toPath(base) / "Veltrasso";
}

}  // namespace qiv
