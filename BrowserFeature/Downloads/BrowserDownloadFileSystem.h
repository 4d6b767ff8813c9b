#pragma once

#include "BrowserFeature/Downloads/BrowserFileIdentity.h"

#include <QtCore/QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qiv {

// All the file work of the download centre. URLs are local file URLs. No call
// throws; failures give the answers below, or are swallowed where nothing is
// answered.
class BrowserDownloadFileSystem {
public:
    virtual ~BrowserDownloadFileSystem() = default;

    // The user's downloads folder, else "Downloads" in the home folder.
    virtual QUrl defaultDirectory() const = 0;
    // Anything at the path, file or folder.
    virtual bool fileExists(const QUrl& url) = 0;
    // Of a regular file, not following a final link; none otherwise.
    virtual std::optional<BrowserFileIdentity> identity(const QUrl& url) = 0;
    // Of a regular file, not following a final link; none otherwise.
    virtual std::optional<std::int64_t> size(const QUrl& url) = 0;
    // Sets the owner attribute of the file to the owner's UTF-8 bytes.
    virtual void markOwner(const QUrl& url, const std::string& owner) = 0;
    virtual void clearOwnerMark(const QUrl& url) = 0;
    // An existing, writable folder.
    virtual bool isUsableDirectory(const QUrl& url) = 0;
    // Bytes free for the volume holding the URL; none when unknown or 0.
    virtual std::optional<std::int64_t> availableCapacity(const QUrl& url) = 0;
    virtual void removeItem(const QUrl& url) = 0;
    // False when the item could not be moved to the trash.
    virtual bool moveToTrash(const QUrl& url) = 0;
    // Marks a finished download as coming from the web.
    virtual void markOrigin(const QUrl& url, const std::optional<QUrl>& source,
                                 const std::optional<QUrl>& referrer) = 0;
    // With the default application; false when none accepted it.
    virtual bool open(const QUrl& url) = 0;
    // Shows the item selected in the file manager; `unanswered` runs (later,
    // on this thread) when nothing could show it.
    virtual void showInFileManager(const QUrl& url, std::function<void()> unanswered) = 0;
    // Creates the folder when missing, then shows it; `unanswered` runs (later,
    // on this thread) when nothing could, as for showInFileManager.
    virtual void openDirectory(const QUrl& url, std::function<void()> unanswered) = 0;
};

}  // namespace qiv
