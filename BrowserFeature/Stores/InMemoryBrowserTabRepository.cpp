#include "BrowserFeature/Stores/InMemoryBrowserTabRepository.h"

#include "BrowserFeature/Stores/BrowserSessionCodec.h"

namespace qiv {

QCoro::Task<std::optional<BrowserTabGroup>> InMemoryBrowserTabRepository::readNormalTabs() {
    if (!stored_) co_return std::nullopt;
    co_return BrowserSessionCodec::decode(*stored_, 30);
}

QCoro::Task<void> InMemoryBrowserTabRepository::writeNormalTabs(BrowserTabGroup group) {
    stored_ = BrowserSessionCodec::encode(group);
    ++writeCount_;
    co_return;
}

}  // namespace qiv
