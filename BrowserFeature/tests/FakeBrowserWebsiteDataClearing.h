#pragma once

#include "BrowserFeature/Library/BrowserWebsiteDataClearing.h"
#include "CoreKit/Async/OneShot.h"

#include <optional>
#include <vector>

namespace qiv::test {

// A website-data cleaner that records every call and gives a set answer, at
// once or, while held, when the test releases it.
class FakeBrowserWebsiteDataClearing final : public BrowserWebsiteDataClearing {
public:
    struct Call {
        bool cookiesAndSiteData;
        bool cache;
        std::optional<Date> since;
        bool operator==(const Call&) const = default;
    };

    explicit FakeBrowserWebsiteDataClearing(bool answer) : answer_(answer) {}

    std::vector<Call> calls;

    void hold() { held_.emplace(false); }
    void release() {
        if (held_) held_->resolve(answer_);
    }

    QCoro::Task<bool> clearWebsiteData(bool cookiesAndSiteData, bool cache, std::optional<Date> since) override {
        calls.push_back({cookiesAndSiteData, cache, since});
        if (held_) co_return co_await *held_;
        co_return answer_;
    }

private:
    bool answer_;
    std::optional<OneShot<bool>> held_;
};

}  // namespace qiv::test
