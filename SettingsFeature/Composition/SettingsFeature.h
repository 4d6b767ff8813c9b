#pragma once

#include "SettingsFeature/About/AboutModel.h"
#include "SettingsFeature/Composition/SettingsAppInfo.h"
#include "SettingsFeature/Composition/SettingsSystemPorts.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"
#include "SettingsFeature/Invite/InviteModel.h"
#include "SettingsFeature/Messages/MessagesModel.h"
#include "SettingsFeature/Hotkeys/ShortcutSettingsModel.h"
#include "SettingsFeature/Model/SettingsModel.h"
#include "SettingsFeature/Services/SettingsServices.h"
#include "SettingsFeature/Support/SupportCenterModel.h"
#include "SettingsFeature/Support/SupportChatModel.h"
#include "ShellFeature/Pages/DesignFrame.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <functional>
#include <optional>
#include <string>

namespace qiv {

// The settings area, composed once at start-up: its models, made here and
// never replaced, and the two hooks the application gives it. The rest of the
// application reaches the models only through it, and tells it of every
// change of the signed-in account, which it turns into each model's reset.
//
// The models of the hotkey, about, messages, support, chat and invitation
// pages join here with their features: each is made in the constructor,
// takes the hooks in setOpenFrame/setOpenURL and is reset in accountChanged,
// at the places marked there. Main thread; the ports must outlive it.
class SettingsFeature : public QObject {
    Q_OBJECT

public:
    using OpenFrame = std::function<void(DesignFrame)>;
    // Whether the address was opened.
    using OpenURL = std::function<bool(const QUrl&)>;

    SettingsFeature(SettingsServices services, SettingsSystemPorts ports, SettingsAppInfo app,
                    QObject* parent = nullptr);
    ~SettingsFeature() override;

    const SettingsServices& services() const { return services_; }
    const SettingsSystemPorts& ports() const { return ports_; }
    const SettingsAppInfo& app() const { return app_; }
    DataSharingConsentCenter& consents() const { return *consents_; }
    SettingsModel& settings() const { return *settings_; }
    AboutModel& about() const { return *about_; }
    MessagesModel& messages() const { return *messages_; }
    InviteModel& invite() const { return *invite_; }
    ShortcutSettingsModel& shortcuts() const { return *shortcuts_; }
    SupportCenterModel& supportCenter() const { return *supportCenter_; }
    SupportChatModel& supportChat() const { return *supportChat_; }

    const OpenFrame& openFrame() const { return openFrame_; }
    const OpenURL& openURL() const { return openURL_; }
    // Each is handed on to the models that use it, every time.
    void setOpenFrame(OpenFrame openFrame);
    void setOpenURL(OpenURL openURL);

    // The signed-in account's id changed (to or from none too); `signedOut`:
    // it went because the user signed out or deleted the account. The old
    // account's auto-connect is forgotten only then or when another account
    // comes; every model is reset, and the new account's consents load on
    // the next turn.
    void accountChanged(const std::optional<std::string>& accountId, bool signedOut);

    // The application applied a remote configuration (every second): the
    // support page's channels and its chat switch follow it; the switch off
    // clears the chat.
    void remoteConfigurationApplied(const AppConfig& config);

private:
    SettingsServices services_;
    SettingsSystemPorts ports_;
    SettingsAppInfo app_;
    DataSharingConsentCenter* consents_;
    SettingsModel* settings_;
    AboutModel* about_;
    MessagesModel* messages_;
    InviteModel* invite_;
    ShortcutSettingsModel* shortcuts_;
    SupportCenterModel* supportCenter_;
    SupportChatModel* supportChat_;
    OpenFrame openFrame_ = [](DesignFrame) {};
    OpenURL openURL_ = [](const QUrl&) { return false; };
};

}  // namespace qiv
