#include "BrowserFeature/Library/BrowserClearDataModel.h"

#include "BrowserFeature/Texts/BrowserStrings.h"

namespace qiv {

BrowserClearDataModel::BrowserClearDataModel(BrowserLibrary& library, BrowserWebsiteDataClearing* websiteData,
                                             const Clock& clock, std::function<void()> onHistoryCleared,
                                             QObject* parent)
    : QObject(parent),
      library_(library),
      websiteData_(websiteData),
      clock_(clock),
      onHistoryCleared_(std::move(onHistoryCleared)) {}

void BrowserClearDataModel::update(State next) {
    state_.set(std::move(next));
}

void BrowserClearDataModel::toggle(BrowserClearCategory category) {
    State next = state_.get();
    if (!next.selection.erase(category)) next.selection.insert(category);
    if (next.phase == Phase::Failed || next.phase == Phase::Done) next.phase = Phase::Idle;
    update(std::move(next));
}

void BrowserClearDataModel::setRange(BrowserClearRange range) {
    State next = state_.get();
    next.range = range;
    update(std::move(next));
}

std::string BrowserClearDataModel::detail(BrowserClearCategory category) const {
    const auto cutOff = since(state_->range, clock_.now());
    switch (category) {
        case BrowserClearCategory::History:
            return std::to_string(library_.state().historyCount(cutOff)) +
                   BrowserStrings::clearDataHistoryCountSuffix().toStdString();
        case BrowserClearCategory::RecentSearches:
            return std::to_string(library_.state().recentSearchCount(cutOff)) +
                   BrowserStrings::clearDataSearchCountSuffix().toStdString();
        case BrowserClearCategory::Cookies: return BrowserStrings::clearDataCookiesDetail().toStdString();
        case BrowserClearCategory::Cache: return BrowserStrings::clearDataCacheDetail().toStdString();
    }
    return {};
}

QCoro::Task<bool> BrowserClearDataModel::clear() {
    if (!canClear()) co_return false;
    State clearing = state_.get();
    clearing.phase = Phase::Clearing;
    update(clearing);
    // One cut-off for every step.
    const auto cutOff = since(state_->range, clock_.now());
    if (isSelected(BrowserClearCategory::History)) {
        library_.clearHistory(cutOff);
        if (onHistoryCleared_) onHistoryCleared_();
    }
    if (isSelected(BrowserClearCategory::RecentSearches)) library_.clearRecentSearches(cutOff);
    const bool cookies = isSelected(BrowserClearCategory::Cookies);
    const bool cache = isSelected(BrowserClearCategory::Cache);
    bool cleared = true;
    if (cookies || cache) {
        if (websiteData_ == nullptr) {
            cleared = false;
        } else {
            const auto alive = lifetime_.watch();
            cleared = co_await websiteData_->clearWebsiteData(cookies, cache, cutOff);
            if (!alive) co_return cleared;
        }
    }
    State finished = state_.get();
    finished.phase = cleared ? Phase::Done : Phase::Failed;
    update(std::move(finished));
    co_return cleared;
}

void BrowserClearDataModel::reset() {
    update(State{});
}

}  // namespace qiv
