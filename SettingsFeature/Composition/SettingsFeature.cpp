#include "SettingsFeature/Composition/SettingsFeature.h"

#include "CoreKit/Async/Spawn.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <QtCore/QPointer>

#include <stdexcept>

namespace qiv {

SettingsFeature::SettingsFeature(SettingsServices services, SettingsSystemPorts ports, SettingsAppInfo app,
                                 QObject* parent)
    : QObject(parent), services_(std::move(services)), ports_(ports), app_(std::move(app)) {
    if (!ports_.store || !ports_.autostartEntry || !ports_.hotkeys || !ports_.notifications || !ports_.sleeper) {
        throw std::invalid_argument("SettingsFeature: a system port is missing");
    }
    consents_ = new DataSharingConsentCenter(services_, this);
    settings_ = new SettingsModel(*ports_.store, *ports_.autostartEntry, *ports_.notifications, *consents_, this);
    about_ = new AboutModel(services_, app_.version, app_.build, app_.osVersion, this);
    messages_ = new MessagesModel(services_, this);
    invite_ = new InviteModel(services_, this);
    supportCenter_ = new SupportCenterModel(services_, this);
    // It clears itself when the consent "ai" is withdrawn.
    supportChat_ = new SupportChatModel(services_, *consents_, *ports_.sleeper, this);
    // Every action is available; nothing is registered before the bridge's apply().
    shortcuts_ = new ShortcutSettingsModel(*ports_.store, *ports_.hotkeys, [](GlobalHotkeyAction) { return true; }, this);
    QPointer<SettingsModel> settings(settings_);
    consents_->setOnRevoked([settings](DataSharingConsent) {
        if (settings) settings->showToast(SettingsStrings::dataSharingDisabled());
    });
    setOpenFrame(openFrame_);
}

SettingsFeature::~SettingsFeature() {
    // Nothing stays grabbed for a model that is gone.
    delete std::exchange(shortcuts_, nullptr);
    // The chat listens to the centre's revocations.
    delete std::exchange(supportChat_, nullptr);
    // The model reads the centre until it goes.
    delete std::exchange(about_, nullptr);
    delete std::exchange(settings_, nullptr);
    delete std::exchange(consents_, nullptr);
}

void SettingsFeature::setOpenFrame(OpenFrame openFrame) {
    openFrame_ = openFrame ? std::move(openFrame) : OpenFrame([](DesignFrame) {});
    settings_->setOpenFrame(openFrame_);
    // The about model's ticket callback follows it here: the support page on its ticket list.
    QPointer<SupportCenterModel> support(supportCenter_);
    about_->setShowTickets([open = openFrame_, support] {
        open(DesignFrame::M16);
        spawn(
            [support]() -> QCoro::Task<void> {
                if (support) co_await support->showTicketsAfterDiagnostics();
            },
            support.data());
    });
}

void SettingsFeature::setOpenURL(OpenURL openURL) {
    openURL_ = openURL ? std::move(openURL) : OpenURL([](const QUrl&) { return false; });
    // The about, support and invitation models take it here.
    about_->setOpenURL(openURL_);
    supportCenter_->setOpenURL(openURL_);
    invite_->setOpenURL(openURL_);
}

void SettingsFeature::accountChanged(const std::optional<std::string>& accountId, bool signedOut) {
    const std::optional<std::string> newId = accountId && !accountId->empty() ? accountId : std::nullopt;
    // A revoked or expired session keeps the old account's choice for its next sign-in.
    if (const std::optional<std::string> old = settings_->accountId()) {
        const bool forget = newId ? *newId != *old : signedOut;
        if (forget) settings_->forgetAutoConnect(*old);
    }
    consents_->resetForAccountChange();
    settings_->setAccount(newId);
    // The messages, support (with its FAQ, tickets and composer), chat, invitation and about models reset here.
    about_->resetForAccountChange();
    messages_->reset();
    supportCenter_->reset();
    supportChat_->forget();
    invite_->reset();
    spawn(
        [consents = QPointer<DataSharingConsentCenter>(consents_)]() -> QCoro::Task<void> {
            if (consents) co_await consents->load();
        },
        consents_);
}

void SettingsFeature::remoteConfigurationApplied(const AppConfig& config) {
    supportChat_->updateAvailability(config.featureSupportChatEnabled());
    supportCenter_->applyConfiguration(config);
}

}  // namespace qiv
