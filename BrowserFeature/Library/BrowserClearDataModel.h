#pragma once

#include "CoreKit/AnnouncedState.h"
#include "BrowserFeature/Library/BrowserClearCategory.h"
#include "BrowserFeature/Library/BrowserClearRange.h"
#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Library/BrowserWebsiteDataClearing.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <set>
#include <string>

namespace qiv {

// The clear-browsing-data sheet's model. Main thread only. History and recent
// searches are cleared from the shared library by range, exactly; cookies,
// site data and caches through the web engine's cleaner. A false answer from
// the cleaner, or no cleaner while either is chosen, ends `failed`, never
// `done`; what the library already cleared stays cleared.
class BrowserClearDataModel : public QObject {
    Q_OBJECT

public:
    enum class Phase { Idle, Clearing, Failed, Done };

    struct State {
        BrowserClearRange range = BrowserClearRange::All;
        std::set<BrowserClearCategory> selection = defaultClearSelection();
        Phase phase = Phase::Idle;

        bool operator==(const State&) const = default;
    };

    // Shown while the phase is Failed.

    // `library`, `clock` and `websiteData` (may be null) must outlive the model.
    BrowserClearDataModel(BrowserLibrary& library, BrowserWebsiteDataClearing* websiteData, const Clock& clock,
                          std::function<void()> onHistoryCleared, QObject* parent = nullptr);

    const State& state() const { return state_.get(); }

    bool isSelected(BrowserClearCategory category) const { return state_->selection.count(category) > 0; }
    // A finished or failed run is forgotten as soon as the choice changes.
    void toggle(BrowserClearCategory category);
    // Does not touch the phase.
    void setRange(BrowserClearRange range);
    // "3 项记录", "0 条搜索词", or the category's fixed line; counts as of now.
    std::string detail(BrowserClearCategory category) const;
    bool canClear() const { return !state_->selection.empty() && state_->phase != Phase::Clearing; }
    bool needsCookieConfirmation() const { return isSelected(BrowserClearCategory::Cookies); }

    // Whether everything chosen was cleared; false at once when it cannot clear.
    QCoro::Task<bool> clear();
    void reset();

Q_SIGNALS:
    void changed();

private:
    void update(State next);

    BrowserLibrary& library_;
    BrowserWebsiteDataClearing* websiteData_;
    const Clock& clock_;
    std::function<void()> onHistoryCleared_;
    AnnouncedState<State> state_{[this] { Q_EMIT changed(); }};
    LifetimeGuard lifetime_;
};

}  // namespace qiv
