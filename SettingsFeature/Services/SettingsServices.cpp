#include "SettingsFeature/Services/SettingsServices.h"

#include "DomainKit/Operations/OperationsPolicy.h"

namespace qiv {

namespace {

// The assist use case with the repository it runs over.
struct SettingsAssistHolder {
    std::shared_ptr<BrowserAssistRepository> repository;
    BrowserAssistUseCase useCase;
};

}  // namespace

SettingsServices SettingsServices::make(const SettingsDataSources& sources, std::function<Date()> now,
                                        std::optional<AccountID> accountID) {
    auto holder = std::make_shared<SettingsAssistHolder>(
        SettingsAssistHolder{sources.assist, BrowserAssistUseCase(*sources.assist, *sources.consents)});
    return SettingsServices{
        .accountID = std::move(accountID),
        .reportConsentForAccount = sources.reportConsentForAccount,
        .assist = std::shared_ptr<const BrowserAssistUseCase>(holder, &holder->useCase),
        .syncConfig = std::make_shared<const SyncConfigUseCase>(*sources.config),
        .consents = sources.consents,
        .reportConsent = sources.reportConsent,
        .now = std::move(now),
        .serviceCenter =
            std::make_shared<const ServiceCenterUseCase>(sources.operations, &OperationsPolicy::makeIdempotencyKey),
        .invite = std::make_shared<const InviteUseCase>(sources.operations, &OperationsPolicy::makeIdempotencyKey),
    };
}

}  // namespace qiv
