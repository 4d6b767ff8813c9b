#pragma once

#include "AccountFeature/Views/Pages/AccountPageParts.h"
#include "CoreKit/Async/Spawn.h"

#include <QtCore/QPointer>

#include <functional>

namespace qiv {

class AccountCenter;
class AccountSession;
class ProfileChannelCard;
class ShellState;

// "个人中心": the gradient header (avatar, name, ID with its copy button,
// messages and settings buttons, the e-mail entry), the entry grid, the
// channel card where the services offer one, and the logout link. The page
// is built again when the session, the devices or the closure change; the
// channel card is one widget for the page's life that follows its own model.
class ProfilePageView : public AccountPageScroll {
    Q_OBJECT

public:
    ProfilePageView(AccountCenter& center, ShellState& shell, QString appVersion,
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
    // The card's lifetime follows the page on screen while the model offers it.
    void followChannelCard();

    AccountCenter& center_;
    AccountSession& session_;
    ProfileChannelCard* channelCard_ = nullptr;
    QPointer<ShellState> shell_;
    QString appVersion_;
    std::function<void(const QString&)> copyToPasteboard_;
    bool channelShown_ = false;
    TaskHandle channelTask_;
};

}  // namespace qiv
