#pragma once

#include "BrowserFeature/Library/BrowserLibraryStoring.h"

#include <cstdint>
#include <optional>

namespace qiv {

// The library kept in memory: loading gives the last saved snapshot, or the
// initial one before any save.
class InMemoryBrowserLibraryStore final : public BrowserLibraryStoring {
public:
    explicit InMemoryBrowserLibraryStore(std::optional<BrowserLibrarySnapshot> initial = std::nullopt)
        : initial_(std::move(initial)) {}

    const std::optional<BrowserLibrarySnapshot>& saved() const { return saved_; }
    std::int64_t saveCount() const { return saveCount_; }

    std::optional<BrowserLibrarySnapshot> loadLibrary() override { return saved_ ? saved_ : initial_; }
    void saveLibrary(const BrowserLibrarySnapshot& snapshot) override {
        saved_ = snapshot;
        ++saveCount_;
    }

private:
    std::optional<BrowserLibrarySnapshot> saved_;
    std::int64_t saveCount_ = 0;
    std::optional<BrowserLibrarySnapshot> initial_;
};

}  // namespace qiv
