#include "SettingsFeature/Model/SettingsModel.h"

#include "SettingsFeature/Texts/SettingsStrings.h"

#include <exception>

namespace qiv {

SettingsModel::SettingsModel(SettingsStoring& store, LoginItemControlling& loginItems,
                             NotificationStatusReading& notifications, DataSharingConsentCenter& consents,
                             QObject* parent)
    : QObject(parent),
      loginItem_(loginItems.status()),
      closeWindowBehavior_(store.closeWindowBehavior()),
      consents_(consents),
      store_(store),
      loginItems_(loginItems),
      notifications_(notifications) {}

SettingsModel::~SettingsModel() = default;

void SettingsModel::setAccount(const std::optional<std::string>& accountId) {
    accountId_ = accountId && !accountId->empty() ? accountId : std::nullopt;
    autoConnectStored_ = accountId_ && store_.autoConnectAccounts().contains(*accountId_);
    Q_EMIT changed();
}

bool SettingsModel::autoConnectEnabled(const std::string& accountId) const {
    return store_.autoConnectAccounts().contains(accountId);
}

void SettingsModel::forgetAutoConnect(const std::string& accountId) {
    auto accounts = store_.autoConnectAccounts();
    if (accounts.erase(accountId) == 0) return;
    store_.setAutoConnectAccounts(accounts);
}

void SettingsModel::select(SettingsSection section) {
    if (section == SettingsSection::About || section == SettingsSection::Shortcuts) {
        openFrame_(frame(section));
        return;
    }
    section_ = section;
    Q_EMIT changed();
    openFrame_(DesignFrame::M10);
}

SettingsSection SettingsModel::highlightedSection(std::optional<DesignFrame> frame) const {
    if (frame == DesignFrame::M34) return SettingsSection::Shortcuts;
    if (section_ == SettingsSection::Shortcuts || section_ == SettingsSection::About) {
        return SettingsSection::Connection;
    }
    return section_;
}

QCoro::Task<void> SettingsModel::appear() {
    const auto alive = lifetime_.watch();
    loginItem_ = loginItems_.status();
    closeWindowBehavior_ = store_.closeWindowBehavior();
    autoConnectStored_ = accountId_ && store_.autoConnectAccounts().contains(*accountId_);
    Q_EMIT changed();
    const NotificationAuthorization authorization = co_await notifications_.authorization();
    if (!alive) co_return;
    notification_ = authorization;
    Q_EMIT changed();
    co_await consents_.load();
}

QCoro::Task<void> SettingsModel::refreshNotificationStatus() {
    const auto alive = lifetime_.watch();
    const NotificationAuthorization authorization = co_await notifications_.authorization();
    if (!alive) co_return;
    notification_ = authorization;
    Q_EMIT changed();
}

void SettingsModel::setConnection(const SettingsConnectionSnapshot& connection) {
    if (connection == connection_) return;
    connection_ = connection;
    Q_EMIT changed();
}

bool SettingsModel::autoConnectAvailable() const {
    return accountId_ && connection_.authorized;
}

bool SettingsModel::autoConnectDisplayedOn() const {
    return autoConnectStored_ && autoConnectAvailable();
}

QString SettingsModel::autoConnectSubtitle() const {
    return connection_.authorized ? SettingsStrings::autoConnectSubtitle()
                                  : SettingsStrings::autoConnectNeedsAuthorization();
}

void SettingsModel::setAutoConnect(bool on) {
    if (!accountId_ || !connection_.authorized) return;
    auto accounts = store_.autoConnectAccounts();
    if (on) {
        accounts.insert(*accountId_);
    } else {
        accounts.erase(*accountId_);
    }
    store_.setAutoConnectAccounts(accounts);
    autoConnectStored_ = on;
    Q_EMIT changed();
}

void SettingsModel::setLaunchAtLogin(bool on) {
    try {
        loginItems_.setEnabled(on);
    } catch (const std::exception&) {
        toast_ = SettingsStrings::settingFailed();
    }
    loginItem_ = loginItems_.status();
    Q_EMIT changed();
}

bool SettingsModel::launchAtLoginOn() const {
    return loginItem_ != LoginItemStatus::Disabled;
}

void SettingsModel::openLoginItemSettings() {
    loginItems_.openSystemSettings();
}

void SettingsModel::setCloseWindowBehavior(CloseWindowBehavior behavior) {
    store_.setCloseWindowBehavior(behavior);
    closeWindowBehavior_ = behavior;
    Q_EMIT changed();
}

bool SettingsModel::markCloseHintShownIfNeeded() {
    if (closeWindowBehavior_ != CloseWindowBehavior::KeepInMenuBar) return false;
    if (store_.closeHintShown()) return false;
    store_.setCloseHintShown(true);
    return true;
}

void SettingsModel::openNotificationSettings() {
    notifications_.openSystemSettings();
}

void SettingsModel::showToast(const QString& text) {
    toast_ = text;
    Q_EMIT changed();
}

void SettingsModel::consumeToast() {
    toast_.reset();
    Q_EMIT changed();
}

}  // namespace qiv
