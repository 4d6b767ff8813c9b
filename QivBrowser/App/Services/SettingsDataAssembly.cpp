#include "QivBrowser/App/Services/SettingsDataAssembly.h"

#include "DataKit/Repositories/BrowserAssistRepositoryImpl.h"
#include "DataKit/Repositories/OperationsRepositoryImpl.h"
#include "DomainKit/Consent/ConsentUploader.h"

namespace qiv::SettingsDataAssembly {

SettingsDataSources live(APIClient& client, ConfigRepository& config, DataSharingConsentStore& consents,
                         ConsentUploader& uploader) {
    ConsentUploader* queue = &uploader;
    return SettingsDataSources{
        .operations = std::make_shared<OperationsRepositoryImpl>(client),
        .assist = std::make_shared<BrowserAssistRepositoryImpl>(client),
        .config = &config,
        .consents = &consents,
        .reportConsent = [queue](DataSharingConsent consent, bool granted) -> QCoro::Task<void> {
            co_await queue->report(consent, granted);
        },
        .reportConsentForAccount = [queue](DataSharingConsent consent, bool granted, std::string accountId)
            -> QCoro::Task<void> { co_await queue->report(consent, granted, std::move(accountId)); },
    };
}

}  // namespace qiv::SettingsDataAssembly
