#pragma once

#include "AccountFeature/Views/Pages/AccountPageParts.h"

#include <QtCore/QPointer>

#include <functional>

namespace qiv {

class AccountCenter;
class AccountSession;
class ShellState;

// "账号与安全": the profile and binding cards on the left, the security and
// danger cards on the right, one column below the shell's two-column width;
// the deletion banner above them while a deletion is not settled.
class AccountSecurityPageView : public AccountPageScroll {
    Q_OBJECT

public:
    AccountSecurityPageView(AccountCenter& center, ShellState& shell,
                            std::function<void(const QString&)> copyToPasteboard, QWidget* parent = nullptr);

    // As the last render laid the columns.
    bool isStacked() const { return stacked_; }

protected:
    QWidget* render() override;

private:
    QWidget* profileCard(QWidget* parent);
    QWidget* bindingCard(QWidget* parent, bool stacked);
    QWidget* securityCard(QWidget* parent);
    QWidget* dangerCard(QWidget* parent);
    void startBinding();

    AccountCenter& center_;
    AccountSession& session_;
    QPointer<ShellState> shell_;
    std::function<void(const QString&)> copyToPasteboard_;
    bool stacked_ = false;
};

}  // namespace qiv
