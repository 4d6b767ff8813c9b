#include "SettingsFeature/Services/SettingsServices.h"

#include "DomainKit/Operations/OperationsPolicy.h"

namespace qiv {

namespace {

// The assist use case with the repository it runs over.
struct SettingsAssistHolder {
    std::shared_ptr<BrowserAssistRepository> repository;
    BrowserAssistUseCase useCase;
};

// The operations use cases with the repository they run over.
struct SettingsOperationsHolder {
    std::shared_ptr<OperationsRepository> repository;
    ServiceCenterUseCase serviceCenter;
    SupportTicketUseCase tickets;
    InviteUseCase invite;

    explicit SettingsOperationsHolder(std::shared_ptr<OperationsRepository> operations)
        : repository(std::move(operations)),
          serviceCenter(*repository, &OperationsPolicy::makeIdempotencyKey),
          tickets(*repository),
          invite(*repository, &OperationsPolicy::makeIdempotencyKey) {}
};

}  // namespace

SettingsServices SettingsServices::make(const SettingsDataSources& sources, const Clock& clock,
                                        std::optional<AccountID> accountID) {
    auto holder = std::make_shared<SettingsAssistHolder>(
        SettingsAssistHolder{sources.assist, BrowserAssistUseCase(*sources.assist, *sources.consents)});
    auto operations = std::make_shared<SettingsOperationsHolder>(sources.operations);
    return SettingsServices{
        .accountID = std::move(accountID),
        .reportConsentForAccount = sources.reportConsentForAccount,
        .assist = std::shared_ptr<const BrowserAssistUseCase>(holder, &holder->useCase),
        .serviceCenter = std::shared_ptr<const ServiceCenterUseCase>(operations, &operations->serviceCenter),
        .tickets = std::shared_ptr<const SupportTicketUseCase>(operations, &operations->tickets),
        .invite = std::shared_ptr<const InviteUseCase>(operations, &operations->invite),
        .syncConfig = std::make_shared<const SyncConfigUseCase>(*sources.config),
        .consents = sources.consents,
        .reportConsent = sources.reportConsent,
        .clock = &clock,
    };
}

}  // namespace qiv
