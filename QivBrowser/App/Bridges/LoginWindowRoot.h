#pragma once

#include "AccountFeature/Views/Login/LoginWindowView.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace qiv {

class AccountShellBridge;

// The login window's content over the account bridge: the login view of the
// bridge's login model with its legal links, built again when the bridge
// publishes another model and given new links in place; while there is no
// model, a clear area that asks the bridge for one once it is shown. Main
// thread; the bridge must outlive it.
class LoginWindowRoot : public QWidget {
    Q_OBJECT

public:
    explicit LoginWindowRoot(AccountShellBridge& bridge, QWidget* parent = nullptr);

    // None while there is no model.
    LoginWindowView* view() const { return view_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();

    AccountShellBridge& bridge_;
    QPointer<LoginWindowView> view_;
};

}  // namespace qiv
