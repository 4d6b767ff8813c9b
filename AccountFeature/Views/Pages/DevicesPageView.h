#pragma once

#include "AccountFeature/Views/Pages/AccountPageParts.h"
#include "CoreKit/Async/Spawn.h"

namespace qiv {

class AccountCenterModel;

// The devices page: the summary of signed-in devices against the account's
// limit with its bar and rule, and the list card (loading, failure with
// retry, empty, or one row per device; the current device marked "本机" and
// without a sign-out button). Each showing loads the list.
class DevicesPageView : public AccountPageScroll {
    Q_OBJECT

public:
    explicit DevicesPageView(AccountCenterModel& model, QWidget* parent = nullptr);
    ~DevicesPageView() override;

protected:
    QWidget* render() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    AccountCenterModel& model_;
    TaskHandle loadTask_;
};

}  // namespace qiv
