#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qiv::test {

// Real files in a temporary folder, with a real owner attribute; what a
// temporary folder cannot show (free space, the trash, the desktop's opener)
// is kept here. Birth time is the file system's (its modification time where
// it keeps none) unless a test sets it for an inode.
class FakeBrowserDownloadFileSystem final : public BrowserDownloadFileSystem {
public:
    explicit FakeBrowserDownloadFileSystem(std::filesystem::path defaultFolder)
        : defaultFolder_(std::move(defaultFolder)) {}

    std::optional<std::int64_t> capacity;
    bool trashFails = false;
    bool openSucceeds = true;
    // Whether a file manager (or the folder's opener) answers.
    bool fileManager = true;
    std::set<std::string> unusable;  // folder paths reported unusable
    std::vector<std::string> opened, revealed, trashed, originMarked, openedFolders;
    std::map<std::int64_t, std::int64_t> birth;  // inode -> nanoseconds

    static std::string path(const QUrl& url) { return url.toLocalFile().toStdString(); }
    static void write(const std::filesystem::path& file, const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::optional<std::string> markOf(const QUrl& url) {
        auto id = identity(url);
        return id ? id->marker : std::nullopt;
    }

    QUrl defaultDirectory() const override { return QUrl::fromLocalFile(QString::fromStdString(defaultFolder_)); }
    bool fileExists(const QUrl& url) override {
        struct stat st {};
        return ::lstat(path(url).c_str(), &st) == 0;
    }
    std::optional<BrowserFileIdentity> identity(const QUrl& url) override {
        struct stat st {};
        if (::lstat(path(url).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        const auto inode = static_cast<std::int64_t>(st.st_ino);
        BrowserFileIdentity id;
        id.volume = "dev:" + std::to_string(st.st_dev);
        id.inode = inode;
        auto born = birth.find(inode);
        struct statx sx {};
        if (born != birth.end()) {
            id.createdNanoseconds = born->second;
        } else if (::statx(AT_FDCWD, path(url).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 &&
                   (sx.stx_mask & STATX_BTIME)) {
            id.createdNanoseconds = static_cast<std::int64_t>(sx.stx_btime.tv_sec) * 1'000'000'000 + sx.stx_btime.tv_nsec;
        } else {
            id.createdNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        }
        char mark[257];
        const auto length = ::lgetxattr(path(url).c_str(), ownerAttribute, mark, sizeof mark);
        if (length >= 1 && length <= 256) id.marker = std::string(mark, static_cast<std::size_t>(length));
        return id;
    }
    std::optional<std::int64_t> size(const QUrl& url) override {
        struct stat st {};
        if (::lstat(path(url).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        return static_cast<std::int64_t>(st.st_size);
    }
    void markOwner(const QUrl& url, const std::string& owner) override {
        ::lsetxattr(path(url).c_str(), ownerAttribute, owner.data(), owner.size(), 0);
    }
    void clearOwnerMark(const QUrl& url) override { ::lremovexattr(path(url).c_str(), ownerAttribute); }
    bool isUsableDirectory(const QUrl& url) override {
        std::error_code ignored;
        return unusable.count(path(url)) == 0 && std::filesystem::is_directory(path(url), ignored) &&
               ::access(path(url).c_str(), W_OK) == 0;
    }
    std::optional<std::int64_t> availableCapacity(const QUrl&) override { return capacity; }
    void removeItem(const QUrl& url) override {
        std::error_code ignored;
        std::filesystem::remove_all(path(url), ignored);
    }
    bool moveToTrash(const QUrl& url) override {
        if (trashFails) return false;
        std::error_code ignored;
        trashed.push_back(path(url));
        std::filesystem::remove_all(path(url), ignored);
        return true;
    }
    void markOrigin(const QUrl& url, const std::optional<QUrl>& source, const std::optional<QUrl>&) override {
        originMarked.push_back(path(url) + " " + (source ? source->toString().toStdString() : "-"));
    }
    bool open(const QUrl& url) override {
        opened.push_back(path(url));
        return openSucceeds;
    }
    void showInFileManager(const QUrl& url, std::function<void()> unanswered) override {
        revealed.push_back(path(url));
        if (!fileManager && unanswered) unanswered();
    }
    void openDirectory(const QUrl& url, std::function<void()> unanswered) override {
        std::error_code ignored;
        std::filesystem::create_directories(path(url), ignored);
        openedFolders.push_back(path(url));
        if (!fileManager && unanswered) unanswered();
    }

private:
    static constexpr const char* ownerAttribute = "user.qiv-test.download-owner";
    std::string defaultFolder_;
};

}  // namespace qiv::test
