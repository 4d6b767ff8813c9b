#include "SettingsFeature/Model/SettingsModel.h"

#include "SettingsFeature/Texts/SettingsStrings.h"

#include <exception>

namespace qiv {

SettingsModel::SettingsModel(SettingsStoring& store, AutostartEntryControlling& autostartEntry,
                             NotificationStatusReading& notifications, DataSharingConsentCenter& consents,
                             QObject* parent)
    : QObject(parent),
      state_([this] { Q_EMIT changed(); },
             State{.autostartEntry = autostartEntry.status(),
                   .closeWindowBehavior = store.closeWindowBehavior(),
                   .choicesUnsaved = store.keepsOnlyThisRun(),
                   .choicesReadFromLink = store.readFromLink()}),
      consents_(consents),
      store_(store),
      autostartEntry_(autostartEntry),
      notifications_(notifications) {}

SettingsModel::~SettingsModel() = default;

void SettingsModel::setAccount(const std::optional<std::string>& accountId) {
    state_.mutate([&](State& s) {
        s.accountId = accountId && !accountId->empty() ? accountId : std::nullopt;
        s.autoConnectStored = s.accountId && store_.autoConnectAccounts().contains(*s.accountId);
    });
}

bool SettingsModel::autoConnectEnabled(const std::string& accountId) const {
    return store_.autoConnectAccounts().contains(accountId);
}

void SettingsModel::forgetAutoConnect(const std::string& accountId) {
    auto accounts = store_.autoConnectAccounts();
    if (accounts.erase(accountId) == 0) return;
    store_.setAutoConnectAccounts(accounts);
    noteStoreState();
}

void SettingsModel::noteStoreState() {
    state_.mutate([&](State& s) { s.choicesUnsaved = store_.keepsOnlyThisRun(); });
}

void SettingsModel::select(SettingsSection section) {
    if (section == SettingsSection::About || section == SettingsSection::Shortcuts) {
        openFrame_(frame(section));
        return;
    }
    state_.mutate([&](State& s) { s.section = section; });
    openFrame_(DesignFrame::M10);
}

SettingsSection SettingsModel::highlightedSection(std::optional<DesignFrame> frame) const {
    if (frame == DesignFrame::M34) return SettingsSection::Shortcuts;
    const SettingsSection section = state_->section;
    if (section == SettingsSection::Shortcuts || section == SettingsSection::About) return SettingsSection::Connection;
    return section;
}

QCoro::Task<void> SettingsModel::appear() {
    const auto alive = lifetime_.watch();
    state_.mutate([&](State& s) {
        s.autostartEntry = autostartEntry_.status();
        s.closeWindowBehavior = store_.closeWindowBehavior();
        s.autoConnectStored = s.accountId && store_.autoConnectAccounts().contains(*s.accountId);
        s.choicesUnsaved = store_.keepsOnlyThisRun();
    });
    const NotificationAuthorization authorization = co_await notifications_.authorization();
    if (!alive) co_return;
    setNotification(authorization);
    co_await consents_.load();
}

QCoro::Task<void> SettingsModel::refreshNotificationStatus() {
    const auto alive = lifetime_.watch();
    const NotificationAuthorization authorization = co_await notifications_.authorization();
    if (!alive) co_return;
    setNotification(authorization);
}

void SettingsModel::setNotification(NotificationAuthorization authorization) {
    state_.mutate([&](State& s) { s.notification = authorization; });
}

void SettingsModel::setConnection(const SettingsConnectionSnapshot& connection) {
    state_.mutate([&](State& s) { s.connection = connection; });
}

bool SettingsModel::autoConnectAvailable() const {
    return state_->accountId && state_->connection.authorized;
}

bool SettingsModel::autoConnectDisplayedOn() const {
    return state_->autoConnectStored && autoConnectAvailable();
}

QString SettingsModel::autoConnectSubtitle() const {
    return state_->connection.authorized ? SettingsStrings::autoConnectSubtitle()
                                         : SettingsStrings::autoConnectNeedsAuthorization();
}

void SettingsModel::setAutoConnect(bool on) {
    if (!autoConnectAvailable()) return;
    const std::string& accountId = *state_->accountId;
    auto accounts = store_.autoConnectAccounts();
    if (on) {
        accounts.insert(accountId);
    } else {
        accounts.erase(accountId);
    }
    store_.setAutoConnectAccounts(accounts);
    state_.mutate([&](State& s) {
        s.autoConnectStored = on;
        s.choicesUnsaved = store_.keepsOnlyThisRun();
    });
}

void SettingsModel::setLaunchAtLogin(bool on) {
    std::optional<QString> failure;
    try {
        autostartEntry_.setEnabled(on);
    } catch (const std::exception&) {
        failure = SettingsStrings::settingFailed();
    }
    state_.mutate([&](State& s) {
        if (failure) s.toast = failure;
        s.autostartEntry = autostartEntry_.status();
    });
}

bool SettingsModel::launchAtLoginOn() const {
    return state_->autostartEntry == AutostartEntryStatus::Enabled;
}

void SettingsModel::setCloseWindowBehavior(CloseWindowBehavior behavior) {
    store_.setCloseWindowBehavior(behavior);
    state_.mutate([&](State& s) {
        s.closeWindowBehavior = behavior;
        s.choicesUnsaved = store_.keepsOnlyThisRun();
    });
}

bool SettingsModel::markCloseHintShownIfNeeded() {
    if (state_->closeWindowBehavior != CloseWindowBehavior::KeepInMenuBar) return false;
    if (store_.closeHintShown()) return false;
    store_.setCloseHintShown(true);
    noteStoreState();
    return true;
}

void SettingsModel::setTrayShown(bool shown) {
    state_.mutate([&](State& s) { s.trayShown = shown; });
}

CloseWindowBehavior SettingsModel::closingWillDo() const {
    return state_->trayShown ? state_->closeWindowBehavior : CloseWindowBehavior::Quit;
}

void SettingsModel::openNotificationSettings() {
    if (!notifications_.openSystemSettings()) showToast(SettingsStrings::notificationSettingsUnavailable());
}

void SettingsModel::showToast(const QString& text) {
    state_.mutate([&](State& s) { s.toast = text; });
}

void SettingsModel::consumeToast() {
    state_.mutate([](State& s) { s.toast.reset(); });
}

}  // namespace qiv
