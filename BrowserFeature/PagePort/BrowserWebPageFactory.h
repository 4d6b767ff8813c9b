#pragma once

#include "BrowserFeature/PagePort/BrowserWebPage.h"
#include "BrowserFeature/PagePort/BrowserWebPageEvents.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qiv {

// Makes the page of one tab for one window scope. The page starts with
// nothing loaded, keeps `events` weakly and tags every report with `tabID`.
//
// A factory whose storage is renewed (its site data cleared all at once)
// gives only the pages made from then on the fresh storage: the live pages
// made before keep the old until they go. It tells the owners of pages so
// during the renewal, and they make their live pages again.
class BrowserWebPageFactory {
public:
    virtual ~BrowserWebPageFactory() = default;

    virtual std::unique_ptr<BrowserWebPage> makePage(const std::string& tabID, BrowserWebPageEventsLink events) = 0;

    // A page is likely to be asked for soon (the user is about to type an
    // address): readies ahead what a page needs, without making one, so that
    // the page does not wait for it. May be called often. Main thread.
    virtual void prepare() {}

    // `renewed` runs on each renewal while `context` lives. Main thread.
    void onStorageRenewed(QObject* context, std::function<void()> renewed) {
        renewalListeners_.push_back({QPointer<QObject>(context), std::move(renewed)});
    }

protected:
    void announceStorageRenewed() {
        std::erase_if(renewalListeners_, [](const RenewalListener& listener) { return listener.context.isNull(); });
        // A copy: a listener may add another while it runs.
        const auto listeners = renewalListeners_;
        for (const auto& listener : listeners)
            if (listener.context) listener.renewed();
    }

private:
    struct RenewalListener {
        QPointer<QObject> context;
        std::function<void()> renewed;
    };
    std::vector<RenewalListener> renewalListeners_;
};

}  // namespace qiv
