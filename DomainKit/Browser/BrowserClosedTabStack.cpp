#include "DomainKit/Browser/BrowserClosedTabStack.h"

#include <algorithm>

namespace qiv {

BrowserClosedTabStack::BrowserClosedTabStack(int limit) : limit_(std::max(limit, 1)) {}

void BrowserClosedTabStack::push(Entry entry) {
    entries_.push_back(std::move(entry));
    const auto excess = static_cast<std::ptrdiff_t>(entries_.size()) - limit_;
    if (excess > 0) entries_.erase(entries_.begin(), entries_.begin() + excess);
}

std::optional<BrowserClosedTabStack::Entry> BrowserClosedTabStack::pop() {
    if (entries_.empty()) return std::nullopt;
    Entry last = std::move(entries_.back());
    entries_.pop_back();
    return last;
}

}  // namespace qiv
