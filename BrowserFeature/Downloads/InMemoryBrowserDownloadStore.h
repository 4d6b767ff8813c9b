#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadStoring.h"

#include <cstdint>
#include <optional>

namespace qiv {

// Download records kept in memory: loading gives the last saved snapshot, or
// the initial one before any save.
class InMemoryBrowserDownloadStore final : public BrowserDownloadStoring {
public:
    explicit InMemoryBrowserDownloadStore(std::optional<BrowserDownloadSnapshot> initial = std::nullopt)
        : initial_(std::move(initial)) {}

    const std::optional<BrowserDownloadSnapshot>& saved() const { return saved_; }
    std::int64_t saveCount() const { return saveCount_; }

    std::optional<BrowserDownloadSnapshot> loadDownloads() override { return saved_ ? saved_ : initial_; }
    void saveDownloads(const BrowserDownloadSnapshot& snapshot) override {
        saved_ = snapshot;
        ++saveCount_;
    }

private:
    std::optional<BrowserDownloadSnapshot> saved_;
    std::int64_t saveCount_ = 0;
    std::optional<BrowserDownloadSnapshot> initial_;
};

}  // namespace qiv
