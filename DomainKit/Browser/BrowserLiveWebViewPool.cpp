#include "DomainKit/Browser/BrowserLiveWebViewPool.h"

#include <algorithm>

namespace qiv {

BrowserLiveWebViewPool::BrowserLiveWebViewPool(int maxLive) : maxLive_(std::max(maxLive, 1)) {}

std::vector<std::string> BrowserLiveWebViewPool::live() const {
    std::vector<std::pair<std::string, Entry>> ordered(entries_.begin(), entries_.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.second.accessedAt != b.second.accessedAt) return a.second.accessedAt > b.second.accessedAt;
        return a.second.sequence > b.second.sequence;
    });
    std::vector<std::string> ids;
    ids.reserve(ordered.size());
    for (auto& [id, entry] : ordered) ids.push_back(std::move(id));
    return ids;
}

BrowserLivePoolTransition BrowserLiveWebViewPool::activate(const std::string& id, Date at,
                                                           const std::set<std::string>& pinned,
                                                           const std::set<std::string>& spared) {
    entries_[id] = Entry{at, nextSequence_++};
    std::vector<std::string> evicted;
    while (entries_.size() > static_cast<std::size_t>(maxLive_)) {
        const std::vector<std::string> order = live();
        const auto leastRecent = [&](bool takingSpared) {
            return std::find_if(order.rbegin(), order.rend(), [&](const std::string& candidate) {
                return candidate != id && !pinned.contains(candidate) && spared.contains(candidate) == takingSpared;
            });
        };
        auto victim = leastRecent(false);
        if (victim == order.rend()) victim = leastRecent(true);
        if (victim == order.rend()) break;
        entries_.erase(*victim);
        evicted.push_back(*victim);
    }
    return {live(), std::move(evicted)};
}

BrowserLivePoolTransition BrowserLiveWebViewPool::reclaimForMemoryPressure(const std::optional<std::string>& keeping,
                                                                           const std::set<std::string>& pinned) {
    std::vector<std::string> evicted;
    for (const std::string& id : live()) {
        if (id != keeping && !pinned.contains(id)) evicted.push_back(id);
    }
    for (const std::string& id : evicted) entries_.erase(id);
    return {live(), std::move(evicted)};
}

}  // namespace qiv
