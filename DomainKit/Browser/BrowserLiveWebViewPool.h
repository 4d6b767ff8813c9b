#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Browser/BrowserLivePoolTransition.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qiv {

// Which tabs keep a live web page: the `maxLive` most recently activated.
// Never evicts the tab being activated nor a pinned one (a page with active
// media), so it may stay above its limit; a spared one (a page still on its
// way to its first document, whose load would be lost) goes only when no
// other can. Holds ids and stamps only.
class BrowserLiveWebViewPool {
public:
    // A limit below 1 counts as 1.
    explicit BrowserLiveWebViewPool(int maxLive);

    int maxLive() const noexcept { return maxLive_; }
    // Most recently activated first; equal times by activation order.
    std::vector<std::string> live() const;
    bool isLive(const std::string& id) const { return entries_.contains(id); }

    BrowserLivePoolTransition activate(const std::string& id, Date at, const std::set<std::string>& pinned = {},
                                       const std::set<std::string>& spared = {});
    void release(const std::string& id) { entries_.erase(id); }
    // Gives up every page but `keeping` and the pinned ones.
    BrowserLivePoolTransition reclaimForMemoryPressure(const std::optional<std::string>& keeping,
                                                       const std::set<std::string>& pinned = {});

    bool operator==(const BrowserLiveWebViewPool&) const = default;

private:
    struct Entry {
        Date accessedAt;
        std::int64_t sequence;

        bool operator==(const Entry&) const = default;
    };

    int maxLive_;
    std::map<std::string, Entry> entries_;
    std::int64_t nextSequence_ = 0;
};

}  // namespace qiv
