#pragma once

// The account centre over a session signed in by the device sign-in on
// scripted account ports and the manual clock, with the channel functions
// the composition supplies scripted too.

#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Center/AccountChannelModel.h"
#include "AccountFeature/Center/AccountClosureModel.h"
#include "AccountFeature/Center/AccountDevicesModel.h"
#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Center/EmailBindingForm.h"
#include "AccountFeature/Center/PasswordChangeForm.h"
#include "AccountFeature/tests/AccountSessionFixture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv::test {

// The channel functions, scripted: the scope the stored session gives, and
// the answers of a read and a bind.
struct AccountCenterChannelScript {
    ManualClock* clock = nullptr;
    std::optional<ChannelRequestScope> scope;
    Answer<std::string> info = std::string();
    Answer<std::string> bound = std::string("SPRING24");
    Nanoseconds delay{0};
    std::vector<std::string> calls;
};

inline Device accountCenterDevice(std::string id, bool current = false) {
    Device device;
    device.deviceId = std::move(id);
    device.platform = "linux";
    device.model = "ThinkPad";
    device.isCurrent = current;
    return device;
}

// The first device is the current one.
inline DeviceList accountCenterList(std::vector<std::string> ids) {
    DeviceList list;
    list.deviceLimit = 3;
    for (std::size_t i = 0; i < ids.size(); ++i) list.devices.push_back(accountCenterDevice(ids[i], i == 0));
    return list;
}

class AccountCenterTest : public AccountSessionTest {
protected:
    using ModalKind = AccountModal::Kind;
    using Banner = AccountClosureModel::DeletionBanner;

    std::shared_ptr<AccountCenterChannelScript> channelScript = std::make_shared<AccountCenterChannelScript>();
    std::unique_ptr<AccountSession> session;
    std::unique_ptr<AccountCenter> center;
    struct OpenedLogin {
        bool currentEmailBound = false;
        bool vpnConnected = false;
        bool reset = false;
        bool operator==(const OpenedLogin&) const = default;
    };
    std::vector<OpenedLogin> logins;
    bool vpnUp = false;
    // Announcements of every part of the centre.
    int centreChanges = 0;

    // A session signed in to `uid` by the device sign-in, and the centre over it.
    void start(std::string uid = "uA", std::optional<std::string> email = std::nullopt) {
        channelScript->clock = &clock;
        auth.signIns = {AuthOutcome{accountProfile(uid, email), false}};
        AccountServices services =
            AccountServices::assemble(auth, account, config, telemetry, vpn, events, clock, clock);
        services.prepareAuthentication = [p = preparation]() { return p->run(); };
        services.channelScope = [c = channelScript] { return c->scope; };
        services.channelInfo = [c = channelScript](ChannelRequestScope scope,
                                                   CancelToken token) -> QCoro::Task<std::string> {
            c->calls.push_back("info:" + scope.accountId);
            co_await pause(c->clock, c->delay);
            token.throwIfCancelled();
            co_return answerOrThrow(c->info);
        };
        services.channelBind = [c = channelScript](ChannelRequestScope scope, std::string code,
                                                   CancelToken token) -> QCoro::Task<std::string> {
            c->calls.push_back("bind:" + scope.accountId + ":" + code);
            co_await pause(c->clock, c->delay);
            token.throwIfCancelled();
            co_return answerOrThrow(c->bound);
        };
        session = std::make_unique<AccountSession>(std::move(services));
        runTask(session->start());
        channelScript->scope = ChannelRequestScope{uid, 1};
        center = std::make_unique<AccountCenter>(*session);
        center->hooks().clock = &clock;
        center->hooks().isVPNConnected = [this] { return vpnUp; };
        center->hooks().openLogin = [this](LoginContext context, bool reset) {
            const auto& switching = std::get<LoginSwitchAccount>(context);
            logins.push_back({switching.currentEmailBound, switching.vpnConnected, reset});
        };
        const auto count = [this] { ++centreChanges; };
        QObject::connect(&center->dialogs(), &AccountDialogModel::changed, count);
        QObject::connect(&center->channel(), &AccountChannelModel::changed, count);
        QObject::connect(&center->binding(), &EmailBindingForm::changed, count);
        QObject::connect(&center->password(), &PasswordChangeForm::changed, count);
        QObject::connect(&center->devices(), &AccountDevicesModel::changed, count);
        QObject::connect(&center->closure(), &AccountClosureModel::changed, count);
    }
    // Another account signs in on this computer.
    void signInAs(std::string uid, std::optional<std::string> email = std::nullopt) {
        const UserProfile next = accountProfile(uid, email);
        // The store holds the new session before the session announces it.
        channelScript->scope =
            ChannelRequestScope{uid, channelScript->scope ? channelScript->scope->authenticationGeneration + 1 : 1};
        runTask(session->authenticate([next]() -> QCoro::Task<UserProfile> { co_return next; }));
    }
    // Lets every held request answer, so nothing is left suspended.
    void finish() {
        settle();  // spawned work starts on the next turn
        clock.advance(std::chrono::seconds(60));
        settle();
    }
    void stop() {
        center.reset();
        session.reset();
    }
    void TearDown() override {
        if (center) finish();
        stop();
    }

    AccountDialogModel& dialogs() const { return center->dialogs(); }
    AccountChannelModel& channel() const { return center->channel(); }
    EmailBindingForm& binding() const { return center->binding(); }
    PasswordChangeForm& password() const { return center->password(); }
    AccountDevicesModel& devices() const { return center->devices(); }
    AccountClosureModel& closure() const { return center->closure(); }
    const std::optional<AccountModal>& modal() const { return center->dialogs().state().modal; }
    const std::optional<QString>& toast() const { return center->dialogs().state().toast; }
};

}  // namespace qiv::test
