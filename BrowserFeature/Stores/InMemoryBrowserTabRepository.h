#pragma once

#include "DomainKit/Browser/BrowserTabRepository.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// Tabs kept as the bytes "tabs.json" would hold, in memory. Main thread only.
class InMemoryBrowserTabRepository final : public BrowserTabRepository {
public:
    explicit InMemoryBrowserTabRepository(std::optional<std::string> stored = std::nullopt)
        : stored_(std::move(stored)) {}

    const std::optional<std::string>& stored() const { return stored_; }
    std::int64_t writeCount() const { return writeCount_; }

    // Decoded with the fixed limit 30.
    QCoro::Task<std::optional<BrowserTabGroup>> readNormalTabs() override;
    // An incognito group throws and changes nothing.
    QCoro::Task<void> writeNormalTabs(BrowserTabGroup group) override;

private:
    std::optional<std::string> stored_;
    std::int64_t writeCount_ = 0;
};

}  // namespace qiv
