#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Types.h"
#include "DomainKit/Browser/BrowserAssistRepository.h"
#include "DomainKit/Browser/BrowserAssistUseCase.h"
#include "DomainKit/Config/ConfigRepository.h"
#include "DomainKit/Config/SyncConfigUseCase.h"
#include "DomainKit/Consent/DataSharingConsentStore.h"
#include "DomainKit/Operations/InviteUseCase.h"
#include "DomainKit/Operations/OperationsRepository.h"
#include "DomainKit/Operations/ServiceCenterUseCase.h"
#include "DomainKit/Operations/SupportTicketUseCase.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qiv {

// The data layer's part of the settings area, built once by the application's
// composition. The configuration and the consent store must outlive every
// record copied from it; the functions may be called from any thread.
struct SettingsDataSources {
    using ReportConsent = std::function<QCoro::Task<void>(DataSharingConsent, bool)>;
    using ReportConsentForAccount = std::function<QCoro::Task<void>(DataSharingConsent, bool, std::string)>;

    // Shared: the sources and every use case over them keep them.
    std::shared_ptr<OperationsRepository> operations;
    std::shared_ptr<BrowserAssistRepository> assist;
    ConfigRepository* config = nullptr;
    DataSharingConsentStore* consents = nullptr;
    // Queue the decision for whoever is signed in (nothing without anyone),
    // or for the given account; they return once it is queued.
    ReportConsent reportConsent;
    ReportConsentForAccount reportConsentForAccount;
};

// What the settings area's models call. A value: copies share the use cases.
struct SettingsServices {
    using AccountID = std::function<QCoro::Task<std::optional<std::string>>()>;

    // The signed-in account's id; absent: the consent centre works without accounts.
    std::optional<AccountID> accountID;
    SettingsDataSources::ReportConsentForAccount reportConsentForAccount;
    std::shared_ptr<const BrowserAssistUseCase> assist;
    // The three over the one operations repository; the two that make keys
    // make them with OperationsPolicy::makeIdempotencyKey.
    std::shared_ptr<const ServiceCenterUseCase> serviceCenter;
    std::shared_ptr<const SupportTicketUseCase> tickets;
    std::shared_ptr<const InviteUseCase> invite;
    std::shared_ptr<const SyncConfigUseCase> syncConfig;
    DataSharingConsentStore* consents = nullptr;
    SettingsDataSources::ReportConsent reportConsent;
    // The models' wall clock; must be present and outlive every copy.
    const Clock* clock = nullptr;

    // The sources' repositories, configuration and consent store must be present.
    static SettingsServices make(const SettingsDataSources& sources, const Clock& clock,
                                 std::optional<AccountID> accountID);
};

}  // namespace qiv
