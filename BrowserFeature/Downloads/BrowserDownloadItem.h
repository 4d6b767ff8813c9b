#pragma once

#include "BrowserFeature/Downloads/BrowserFileIdentity.h"
#include "BrowserFeature/Rules/BrowserDownloadKind.h"
#include "CoreKit/Types.h"

#include <QtCore/QUrl>

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// The record the download centre keeps of one download. Identified by `id`,
// which never changes; the centre changes every other field. Records of the
// incognito scope live only in memory.
class BrowserDownloadItem {
public:
    // Where a download stands; downloading and paused are the active states.
    class State {
    public:
        enum class Kind { Downloading, Paused, Failed, Cancelled, Completed };

        static State downloading() { return State(Kind::Downloading, {}); }
        static State paused() { return State(Kind::Paused, {}); }
        // `reason` is the failure text shown to the user.
        static State failed(std::string reason) { return State(Kind::Failed, std::move(reason)); }
        static State cancelled() { return State(Kind::Cancelled, {}); }
        static State completed() { return State(Kind::Completed, {}); }

        Kind kind() const noexcept { return kind_; }
        // Empty unless failed.
        const std::string& reason() const noexcept { return reason_; }
        bool isActive() const noexcept { return kind_ == Kind::Downloading || kind_ == Kind::Paused; }

        bool operator==(const State&) const = default;

    private:
        State(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}

        Kind kind_;
        std::string reason_;
    };

    // Every field but the partial-file identity, which starts empty.
    BrowserDownloadItem(std::string id, std::string fileName, QUrl fileURL, std::optional<QUrl> sourceURL,
                        std::string host, std::optional<std::string> mimeType, std::int64_t totalBytes,
                        std::int64_t receivedBytes, State state, bool canResume, Date createdAt,
                        std::optional<Date> finishedAt, bool isIncognito,
                        std::optional<std::string> publicResourceKind = std::nullopt);

    const std::string& id() const noexcept { return id_; }

    // By name and MIME type.
    BrowserDownloadKind kind() const;
    bool isActive() const noexcept { return state.isActive(); }
    // The day a download is listed under: when it finished, else when it began.
    Date groupDate() const noexcept { return finishedAt.value_or(createdAt); }

    bool operator==(const BrowserDownloadItem&) const = default;

private:
    std::string id_;

public:
    std::string fileName;
    QUrl fileURL;
    // Only http or https, without credentials.
    std::optional<QUrl> sourceURL;
    std::string host;
    std::optional<std::string> mimeType;
    std::optional<std::string> publicResourceKind;
    // Below 1: unknown.
    std::int64_t totalBytes = 0;
    std::int64_t receivedBytes = 0;
    State state;
    bool canResume = false;
    Date createdAt;
    std::optional<Date> finishedAt;
    bool isIncognito = false;
    std::optional<BrowserFileIdentity> partialFile;
};

}  // namespace qiv
