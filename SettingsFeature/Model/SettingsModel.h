#pragma once

#include "CoreKit/AnnouncedState.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"
#include "SettingsFeature/Model/SettingsConnectionSnapshot.h"
#include "SettingsFeature/Model/SettingsPorts.h"
#include "SettingsFeature/Model/SettingsSection.h"
#include "SettingsFeature/Store/SettingsStoring.h"
#include "ShellFeature/Pages/DesignFrame.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <string>

namespace qiv {

// The state behind the settings page and its router: the selected section,
// launch at login, the close-window choice with its one-time hint, the
// signed-in account and its auto-connect switch, the VPN connection's facts,
// the notification permission and a one-shot toast. It keeps nothing itself:
// the store keeps the choices, the ports ask the desktop. Main thread; the
// store, the ports and the centre must outlive it.
class SettingsModel : public QObject {
    Q_OBJECT

public:
    struct State {
        SettingsSection section = SettingsSection::Connection;
        AutostartEntryStatus autostartEntry = AutostartEntryStatus::Disabled;
        CloseWindowBehavior closeWindowBehavior = CloseWindowBehavior::KeepInMenuBar;
        // Never an empty text.
        std::optional<std::string> accountId;
        bool autoConnectStored = false;
        SettingsConnectionSnapshot connection;
        // None until first read.
        std::optional<NotificationAuthorization> notification;
        std::optional<QString> toast;
        // Whether a tray shows the application's item; without one closing the window quits.
        bool trayShown = true;
        // The store cannot save the choices: they last for this run only.
        bool choicesUnsaved = false;
        // The choices were read through a symbolic link that this run never writes.
        bool choicesReadFromLink = false;

        bool operator==(const State&) const = default;
    };

    SettingsModel(SettingsStoring& store, AutostartEntryControlling& autostartEntry, NotificationStatusReading& notifications,
                  DataSharingConsentCenter& consents, QObject* parent = nullptr);
    ~SettingsModel() override;

    const State& state() const { return state_.get(); }
    SettingsSection section() const { return state_->section; }
    AutostartEntryStatus autostartEntry() const { return state_->autostartEntry; }
    CloseWindowBehavior closeWindowBehavior() const { return state_->closeWindowBehavior; }
    const std::optional<std::string>& accountId() const { return state_->accountId; }
    bool autoConnectStored() const { return state_->autoConnectStored; }
    const SettingsConnectionSnapshot& connection() const { return state_->connection; }
    std::optional<NotificationAuthorization> notification() const { return state_->notification; }
    const std::optional<QString>& toast() const { return state_->toast; }
    bool trayShown() const { return state_->trayShown; }
    bool choicesUnsaved() const { return state_->choicesUnsaved; }
    bool choicesReadFromLink() const { return state_->choicesReadFromLink; }
    DataSharingConsentCenter& consents() const { return consents_; }

    // Opens a page of the main window; does nothing until set.
    void setOpenFrame(std::function<void(DesignFrame)> openFrame) { openFrame_ = std::move(openFrame); }
    void openFrame(DesignFrame frame) const { openFrame_(frame); }
    void setClearBrowsingDataAvailable(std::function<bool()> available) {
        clearBrowsingDataAvailable_ = std::move(available);
    }
    void setClearBrowsingData(std::function<void()> clear) { clearBrowsingData_ = std::move(clear); }

    // Account. An empty id counts as none.
    void setAccount(const std::optional<std::string>& accountId);
    // From the store, not from the published state.
    bool autoConnectEnabled(const std::string& accountId) const;
    void forgetAutoConnect(const std::string& accountId);

    // Navigation.
    void select(SettingsSection section);
    SettingsSection highlightedSection(std::optional<DesignFrame> frame) const;

    // Each time the page comes on screen: autostart entry, close choice and
    // auto-connect from the system and the store, then the notification
    // permission, then the consents.
    QCoro::Task<void> appear();
    QCoro::Task<void> refreshNotificationStatus();

    // Connection and auto-connect.
    void setConnection(const SettingsConnectionSnapshot& connection);
    bool autoConnectAvailable() const;
    bool autoConnectDisplayedOn() const;
    QString autoConnectSubtitle() const;
    // Ignored without an account or before the VPN is authorized.
    void setAutoConnect(bool on);

    // Launch at login. A refusal shows the failure toast; either way the
    // status is read back, so the switch shows what the system holds.
    void setLaunchAtLogin(bool on);
    bool launchAtLoginOn() const;

    // Close window.
    void setCloseWindowBehavior(CloseWindowBehavior behavior);
    // True once per user: the first time the window closes while it stays in the tray.
    bool markCloseHintShownIfNeeded();
    // From the application's tray item, whenever a tray host comes or goes.
    void setTrayShown(bool shown);
    // What closing the main window does now: quit without a tray, whatever the choice.
    CloseWindowBehavior closingWillDo() const;

    // Without a settings program to start, the toast says where to look.
    void openNotificationSettings();

    bool showsClearBrowsingData() const { return clearBrowsingDataAvailable_(); }
    void clearBrowsingData() { clearBrowsingData_(); }

    void showToast(const QString& text);
    void consumeToast();

Q_SIGNALS:
    void changed();

private:
    void setNotification(NotificationAuthorization authorization);
    // Each write may find the store refusing it.
    void noteStoreState();

    AnnouncedState<State> state_;
    DataSharingConsentCenter& consents_;
    SettingsStoring& store_;
    AutostartEntryControlling& autostartEntry_;
    NotificationStatusReading& notifications_;
    std::function<void(DesignFrame)> openFrame_ = [](DesignFrame) {};
    std::function<bool()> clearBrowsingDataAvailable_ = [] { return true; };
    std::function<void()> clearBrowsingData_ = [] {};
    LifetimeGuard lifetime_;
};

}  // namespace qiv
