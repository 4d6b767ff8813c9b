#pragma once

#include "AccountFeature/Views/Pages/AccountPageParts.h"
#include "CoreKit/Async/Spawn.h"

#include <QtCore/QString>

class QLabel;
class QVBoxLayout;

namespace qiv {

class AccountDevicesModel;
class DevicesPageBar;
class DevicesPageRow;
struct AccountDeviceRow;
template <class Row, class Widget>
class QivRowsInSight;
using DevicesPageRows = QivRowsInSight<AccountDeviceRow, DevicesPageRow>;

// The devices page: the summary of signed-in devices against the account's
// limit with its bar and rule, and the list card (loading, failure with
// retry, empty, or one row per device; the current device marked "本机" and
// without a sign-out button). Built once: the summary and the list's state
// follow the model's `changed` in place, and the rows follow its row
// signals. A row is made only while it is in sight of the page (one widget
// per device id, kept while its device stays and in sight), so the page
// costs the same for five devices as for thousands. Each showing loads the
// list. The model must outlive the page.
class DevicesPageView : public AccountPageScroll {
    Q_OBJECT

public:
    explicit DevicesPageView(AccountDevicesModel& model, QWidget* parent = nullptr);
    ~DevicesPageView() override;

    // The row of a device; null when it is not listed or not in sight.
    QWidget* rowWidget(const QString& deviceId) const;
    // How many rows are made now.
    int rowsMade() const;

protected:
    QWidget* render() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    AccountDevicesModel& model_;
    TaskHandle loadTask_;
    QWidget* summary_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* limit_ = nullptr;
    DevicesPageBar* bar_ = nullptr;
    QLabel* rule_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* failed_ = nullptr;
    QWidget* empty_ = nullptr;
    DevicesPageRows* rows_ = nullptr;
};

}  // namespace qiv
