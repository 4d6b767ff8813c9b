#include "DomainKit/Consent/RecordConsentUseCase.h"

#include "DomainKit/Consent/ConsentPolicy.h"
#include "DomainKit/DomainError.h"

namespace qiv {

QCoro::Task<std::set<DataSharingConsent>> RecordConsentUseCase::granted() const {
    co_return co_await store_.read();
}

QCoro::Task<bool> RecordConsentUseCase::setDataSharing(DataSharingConsent choice, bool granted) const {
    std::set<DataSharingConsent> set = co_await store_.read();
    if (granted) {
        set.insert(choice);
    } else {
        set.erase(choice);
    }
    co_await store_.write(std::move(set));
    try {
        co_await consents_.record(std::vector<ConsentRecord>{DataSharing::record(choice, granted, now_())});
    } catch (const std::exception&) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::vector<ConsentRecord>> RecordConsentUseCase::recordAgreements(std::vector<Agreement> items) const {
    const Date at = now_();
    std::vector<ConsentRecord> records;
    records.reserve(items.size());
    for (Agreement& item : items) {
        records.push_back(ConsentRecord::of(item.document, std::move(item.version), item.granted, at));
    }
    if (auto problem = ConsentPolicy::validationProblem(records)) throw DomainError::validation(std::move(*problem));
    co_return co_await consents_.record(std::move(records));
}

QCoro::Task<std::vector<ConsentRecord>> RecordConsentUseCase::serverState() const {
    co_return co_await consents_.current();
}

}  // namespace qiv
