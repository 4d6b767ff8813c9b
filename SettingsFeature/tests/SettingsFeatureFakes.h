#pragma once

#include "DomainKit/tests/AccountFakes.h"
#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/Store/InMemorySettingsStore.h"
#include "SettingsFeature/tests/ConsentCenterFakes.h"
#include "SettingsFeature/tests/ScriptedOperations.h"
#include "TestSupport/ManualClock.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace qiv::test {

// The autostart entry as a value; `refuse` makes the next change throw.
class SettingsFeatureFakeAutostartEntry final : public AutostartEntryControlling {
public:
    AutostartEntryStatus status() const override { return current; }
    void setEnabled(bool enabled) override {
        calls.push_back(enabled);
        if (refuse) throw std::runtime_error("refused");
        current = enabled ? AutostartEntryStatus::Enabled : AutostartEntryStatus::Disabled;
    }

    AutostartEntryStatus current = AutostartEntryStatus::Disabled;
    bool refuse = false;
    std::vector<bool> calls;
};

class SettingsFeatureFakeNotifications final : public NotificationStatusReading {
public:
    QCoro::Task<NotificationAuthorization> authorization() override {
        ++reads;
        co_return answer;
    }
    bool openSystemSettings() override {
        ++opened;
        return opens;
    }

    NotificationAuthorization answer = NotificationAuthorization::Authorized;
    int reads = 0;
    int opened = 0;
    // Whether a settings program starts.
    bool opens = true;
};

// The desktop's key grabs as a map; `refuse` fails those actions, as a clash does.
class SettingsFeatureFakeHotkeys final : public GlobalHotkeyRegistrar {
public:
    std::set<GlobalHotkeyAction> registerBindings(const HotkeyBindings& bindings) override {
        held.clear();
        std::set<GlobalHotkeyAction> failed;
        for (const auto& [action, combo] : bindings) {
            if (refuse.contains(action)) {
                failed.insert(action);
            } else {
                held.emplace(action, combo);
            }
        }
        return failed;
    }
    void unregisterAll() override { held.clear(); }
    std::optional<QString> unavailableText() const override { return unavailable; }
    std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t code) const override {
        const auto found = keymap.find(code);
        if (found == keymap.end()) return std::nullopt;
        return found->second;
    }

    // Native key code to the keysym it types unshifted.
    std::map<std::uint32_t, std::uint32_t> keymap;
    std::set<GlobalHotkeyAction> refuse;
    std::optional<QString> unavailable;
    HotkeyBindings held;
};

// Everything a settings feature needs, on fakes; the feature is made by `make`.
struct SettingsFeatureFakeWorld {
    ConsentCenterFakeWorld consents;
    InMemorySettingsStore store;
    SettingsFeatureFakeAutostartEntry autostartEntry;
    SettingsFeatureFakeHotkeys hotkeys;
    SettingsFeatureFakeNotifications notifications;
    // Unscripted notice and invitation requests fail.
    std::shared_ptr<ScriptedOperations> operations = std::make_shared<ScriptedOperations>();
    // The about model's configuration; a refresh fails until `fetched` is set.
    ScriptedConfigRepository config;
    // The support chat's time limit.
    ManualClock sleeper;
    // The models' wall clock, at the epoch.
    ManualClock wallClock{Date{}};

    SettingsServices services() {
        SettingsServices services;
        auto makeKey = [] { return std::string(24, '0'); };
        services.serviceCenter = std::make_shared<const ServiceCenterUseCase>(*operations, makeKey);
        services.invite = std::make_shared<const InviteUseCase>(*operations, makeKey);
        services.tickets = std::make_shared<const SupportTicketUseCase>(*operations);
        services.syncConfig = std::make_shared<const SyncConfigUseCase>(config);
        services.accountID = consents.source();
        services.reportConsentForAccount = consents.reportForAccount();
        services.consents = &consents.store;
        services.reportConsent = consents.report();
        services.clock = &wallClock;
        return services;
    }
    std::unique_ptr<SettingsFeature> make() {
        return std::make_unique<SettingsFeature>(
            services(),
            SettingsSystemPorts{
                .store = &store,
                .autostartEntry = &autostartEntry,
                .hotkeys = &hotkeys,
                .notifications = &notifications,
                .sleeper = &sleeper},
            SettingsAppInfo{"1.2.3", "45", "6.1.0"});
    }
};

}  // namespace qiv::test
