#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Browser/BrowserAssistRepository.h"
#include "DomainKit/Consent/DataSharingConsentStore.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <string>

namespace qiv {

// Sends an assist request only while the user's data-sharing consent for its
// kind is granted, checked before sending and again after the reply: a
// consent withdrawn meanwhile, or a cancelled token, drops the reply with
// CancelledError. Service failures pass through unchanged. The repository and
// the store must outlive every call.
class BrowserAssistUseCase {
public:
    // Nothing was sent: the user has not granted `consent`.
    class ConsentRequired : public std::exception {
    public:
        explicit ConsentRequired(DataSharingConsent consent) : consent_(consent) {}
        DataSharingConsent consent() const noexcept { return consent_; }
        const char* what() const noexcept override { return "需要先同意数据共享"; }
        bool operator==(const ConsentRequired& other) const noexcept { return consent_ == other.consent_; }

    private:
        DataSharingConsent consent_;
    };

    BrowserAssistUseCase(BrowserAssistRepository& assist, DataSharingConsentStore& consents)
        : assist_(assist), consents_(consents) {}

    // For whoever is signed in.
    QCoro::Task<std::string> operator()(BrowserAssistRequest request, CancelToken token = {}) const;
    // For `accountId`, with that account's consents.
    QCoro::Task<std::string> operator()(BrowserAssistRequest request, std::string accountId,
                                        CancelToken token = {}) const;

private:
    BrowserAssistRepository& assist_;
    DataSharingConsentStore& consents_;
};

}  // namespace qiv
