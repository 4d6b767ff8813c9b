#pragma once

#include "AccountFeature/Views/Pages/AccountPageParts.h"
#include "CoreKit/Async/Spawn.h"

#include <QtCore/QPointer>

#include <functional>

namespace qiv {

class AccountCenterModel;
class AccountSession;
class ShellState;

// "个人中心": the gradient header (avatar, name, ID with its copy button,
// messages and settings buttons, the e-mail entry), the entry grid, the
// channel card where the services offer one, and the logout link.
class ProfilePageView : public AccountPageScroll {
    Q_OBJECT

public:
    ProfilePageView(AccountCenterModel& model, ShellState& shell, QString appVersion,
                    std::function<void(const QString&)> copyToPasteboard, QWidget* parent = nullptr);
    ~ProfilePageView() override;

    // The channel card is on screen (its appeared call made, its disappeared one not yet).
    bool channelCardShown() const { return channelShown_; }

protected:
    QWidget* render() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* header(QWidget* parent);
    QWidget* entryGrid(QWidget* parent);
    QWidget* channelCard(QWidget* parent);
    // The card's lifetime follows the page on screen while the model offers it.
    void followChannelCard();

    AccountCenterModel& model_;
    AccountSession& session_;
    QPointer<ShellState> shell_;
    QString appVersion_;
    std::function<void(const QString&)> copyToPasteboard_;
    bool channelShown_ = false;
    TaskHandle channelTask_;
};

}  // namespace qiv
