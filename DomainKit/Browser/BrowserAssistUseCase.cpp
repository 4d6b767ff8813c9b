#include "DomainKit/Browser/BrowserAssistUseCase.h"

#include <optional>

namespace qiv {
namespace {

QCoro::Task<bool> isGranted(DataSharingConsentStore& consents, const std::optional<std::string>& account,
                            DataSharingConsent needed) {
    std::set<DataSharingConsent> granted;
    if (account) {
        granted = co_await consents.read(*account);
    } else {
        granted = co_await consents.read();
    }
    co_return granted.contains(needed);
}

// The one road of both calls; `account` picks the consent read and the send.
QCoro::Task<std::string> send(BrowserAssistRepository& assist, DataSharingConsentStore& consents,
                              BrowserAssistRequest request, std::optional<std::string> account, CancelToken token) {
    const DataSharingConsent needed = consent(request.kind);
    if (!co_await isGranted(consents, account, needed)) throw BrowserAssistUseCase::ConsentRequired(needed);
    token.throwIfCancelled();
    std::string text;
    if (account) {
        text = co_await assist.assist(std::move(request), *account, token);
    } else {
        text = co_await assist.assist(std::move(request), token);
    }
    // Withdrawn while the service answered: the text must not be used.
    if (!co_await isGranted(consents, account, needed)) throw CancelledError();
    token.throwIfCancelled();
    co_return text;
}

}  // namespace

QCoro::Task<std::string> BrowserAssistUseCase::operator()(BrowserAssistRequest request, CancelToken token) const {
    return send(assist_, consents_, std::move(request), std::nullopt, std::move(token));
}

QCoro::Task<std::string> BrowserAssistUseCase::operator()(BrowserAssistRequest request, std::string accountId,
                                                          CancelToken token) const {
    return send(assist_, consents_, std::move(request), std::move(accountId), std::move(token));
}

}  // namespace qiv
