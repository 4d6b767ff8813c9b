#include "CoreKit/QSettingsKeyValueStore.h"

#include "CoreKit/AtomicFile.h"
#include "CoreKit/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qiv {

namespace {

QString settingsPathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// QSettings' own key form: no empty parts, no leading or trailing "/".
QString settingsNormalKey(const std::string& key) {
    const QStringList parts = QString::fromStdString(key).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

// QSettings does the INI form; it only ever sees a file of its own in a fresh
// private folder beside the settings file, never the settings file itself.
std::unique_ptr<QTemporaryDir> settingsStage(const std::filesystem::path& folder) {
    auto stage = std::make_unique<QTemporaryDir>(settingsPathText(folder / ".settings-stage-XXXXXX"));
    if (!stage->isValid()) return nullptr;
    return stage;
}

// `folder` none: staged in the system's temporary folder, for a settings
// folder that is a link and so never gets a file of ours.
std::optional<std::map<QString, QVariant>> settingsDecode(const std::string& bytes,
                                                          const std::optional<std::filesystem::path>& folder) {
    const auto stage = folder ? settingsStage(*folder) : std::make_unique<QTemporaryDir>();
    if (!stage || !stage->isValid()) return std::nullopt;
    const QString staged = stage->filePath(QStringLiteral("settings.ini"));
    {
        QFile out(staged);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            return std::nullopt;
    }
    std::map<QString, QVariant> values;
    const QSettings settings(staged, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) values.emplace(key, settings.value(key));
    return values;
}

std::optional<std::string> settingsEncode(const std::map<QString, QVariant>& values,
                                          const std::filesystem::path& folder) {
    const auto stage = settingsStage(folder);
    if (!stage) return std::nullopt;
    const QString staged = stage->filePath(QStringLiteral("settings.ini"));
    {
        QSettings settings(staged, QSettings::IniFormat);
        // The staged file is private and thrown away; the real one is replaced atomically below.
        settings.setAtomicSyncRequired(false);
        for (const auto& [key, value] : values) settings.setValue(key, value);
        settings.sync();
        if (settings.status() != QSettings::NoError) return std::nullopt;
    }
    if (values.empty()) return std::string();
    // Read back no further than the bound: a larger file is refused, not written.
    return AtomicFile::read(staged.toStdString(), QSettingsKeyValueStore::maxFileBytes);
}

// Moves `file` to "<stem>.oversized-<seconds>[-n]<extension>" beside it, never over another file.
std::optional<std::filesystem::path> settingsSetAside(const std::filesystem::path& file) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string stem = file.stem().string() + ".oversized-" + std::to_string(seconds);
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const std::string suffix = attempt == 1 ? std::string() : "-" + std::to_string(attempt);
        const std::filesystem::path target = file.parent_path() / (stem + suffix + file.extension().string());
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool settingsIsLink(const std::filesystem::path& path) {
    struct stat attributes {};
    return ::lstat(path.c_str(), &attributes) == 0 && S_ISLNK(attributes.st_mode);
}

// The file that a link at `path` (or a linked folder) leads to, read only
// when it is a regular file of this user and within the bound. The opened
// file itself is examined, so it cannot be swapped between the look and the
// read; nothing blocks on a pipe, and nothing is ever written there.
std::optional<std::string> settingsReadLinked(const std::filesystem::path& path, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat attributes {};
    if (::fstat(fd, &attributes) == 0 && S_ISREG(attributes.st_mode) && attributes.st_uid == ::geteuid() &&
        static_cast<std::uint64_t>(attributes.st_size) <= maxBytes) {
        bytes.emplace();
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // A file that grew past the bound since the look is not read at all.
            if (n < 0 || bytes->size() + static_cast<std::size_t>(n) > maxBytes) {
                bytes.reset();
                break;
            }
            if (n == 0) break;
            bytes->append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return bytes;
}

}  // namespace

QSettingsKeyValueStore::QSettingsKeyValueStore(const QString& fileName)
    : file_(std::filesystem::path(fileName.toStdString()).lexically_normal()) {
    load();
}

void QSettingsKeyValueStore::load() {
    using Status = AtomicFile::ReadResult::Status;
    const std::filesystem::path folder = file_.parent_path();
    if (settingsIsLink(folder)) {
        refused_ = true;
        readThroughLink_ = loadLinked(std::nullopt);
        qCWarning(Log::storage()) << (readThroughLink_ ? "设置文件夹是符号链接，已读取设置，本次运行不写入："
                                                       : "设置文件夹是符号链接，本次运行不读写设置：")
                                  << settingsPathText(folder);
        return;
    }
    // No link is followed and nothing over the bound is read.
    AtomicFile::ReadResult found = AtomicFile::readFile(file_, maxFileBytes);
    switch (found.status) {
        case Status::Missing: return;
        case Status::Read:
            if (auto decoded = settingsDecode(found.bytes, folder)) {
                values_ = std::move(*decoded);
                return;
            }
            break;
        case Status::Oversized:
            if (const auto aside = settingsSetAside(file_)) {
                qCWarning(Log::storage()) << "设置文件过大，已移到一旁：" << settingsPathText(*aside);
                return;
            }
            break;
        case Status::NotRegular:
            refused_ = true;
            // A link (as a dotfile manager lays it) to a file of this user is read, never written.
            readThroughLink_ = settingsIsLink(file_) && loadLinked(folder);
            qCWarning(Log::storage()) << (readThroughLink_ ? "设置文件是符号链接，已读取设置，本次运行不写入它："
                                                           : "设置文件不是普通文件（可能是符号链接），本次运行不读写它：")
                                      << settingsPathText(file_);
            return;
        case Status::Failed: break;
    }
    refused_ = true;
    qCWarning(Log::storage()) << "设置文件无法读取，本次运行不写它：" << settingsPathText(file_);
}

bool QSettingsKeyValueStore::loadLinked(const std::optional<std::filesystem::path>& stageFolder) {
    const auto bytes = settingsReadLinked(file_, maxFileBytes);
    if (!bytes) return false;
    auto decoded = settingsDecode(*bytes, stageFolder);
    if (!decoded) return false;
    values_ = std::move(*decoded);
    return true;
}

bool QSettingsKeyValueStore::isRefused() const {
    const std::lock_guard guard(lock_);
    return refused_;
}

std::optional<std::string> QSettingsKeyValueStore::string(const std::string& key) const {
    const std::lock_guard guard(lock_);
    const auto found = values_.find(settingsNormalKey(key));
    if (found == values_.end() || found->second.metaType() == QMetaType::fromType<QByteArray>()) return std::nullopt;
    return found->second.toString().toStdString();
}

std::optional<Bytes> QSettingsKeyValueStore::bytes(const std::string& key) const {
    const std::lock_guard guard(lock_);
    const auto found = values_.find(settingsNormalKey(key));
    if (found == values_.end() || found->second.metaType() != QMetaType::fromType<QByteArray>()) return std::nullopt;
    const QByteArray data = found->second.toByteArray();
    return Bytes(data.begin(), data.end());
}

bool QSettingsKeyValueStore::placeIsSafe() {
    const std::filesystem::path folder = file_.parent_path();
    struct stat attributes {};
    const bool folderIsLink = settingsIsLink(folder);
    // A link at the file's place would be replaced, never written through; it is left alone all the same.
    const bool fileIsOther = ::lstat(file_.c_str(), &attributes) == 0 && !S_ISREG(attributes.st_mode);
    if (!folderIsLink && !fileIsOther) return true;
    refused_ = true;
    qCWarning(Log::storage()) << "设置文件的位置已被替换为符号链接或其他文件，不再写入：" << settingsPathText(file_);
    return false;
}

bool QSettingsKeyValueStore::commit(Values next) {
    if (refused_ || !placeIsSafe()) return false;
    const std::filesystem::path folder = file_.parent_path();
    if (!folder.empty() && !QDir().mkpath(settingsPathText(folder))) return false;
    if (!placeIsSafe()) return false;
    const auto bytes = settingsEncode(next, folder);
    if (!bytes) {
        qCWarning(Log::storage()) << "设置无法写入（可能超过大小上限）：" << settingsPathText(file_);
        return false;
    }
    try {
        AtomicFile::write(file_, *bytes);
    } catch (const std::exception& error) {
        qCWarning(Log::storage()) << "设置无法写入：" << settingsPathText(file_) << error.what();
        return false;
    }
    values_ = std::move(next);
    return true;
}

bool QSettingsKeyValueStore::setString(const std::string& key, const std::string& value) {
    const std::lock_guard guard(lock_);
    Values next = values_;
    next[settingsNormalKey(key)] = QString::fromStdString(value);
    return commit(std::move(next));
}

bool QSettingsKeyValueStore::setBytes(const std::string& key, const Bytes& value) {
    const std::lock_guard guard(lock_);
    Values next = values_;
    next[settingsNormalKey(key)] =
        QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size()));
    return commit(std::move(next));
}

bool QSettingsKeyValueStore::remove(const std::string& key) {
    const std::lock_guard guard(lock_);
    const QString name = settingsNormalKey(key);
    Values next = values_;
    // As QSettings does: the key and every key below it.
    std::erase_if(next, [&](const auto& entry) {
        return entry.first == name || entry.first.startsWith(name + QLatin1Char('/'));
    });
    if (next.size() == values_.size()) return true;
    return commit(std::move(next));
}

}  // namespace qiv
