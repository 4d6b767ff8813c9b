#include "SettingsFeature/Consent/DataSharingConsentCenter.h"

#include <utility>

namespace qiv {

DataSharingConsentCenter::DataSharingConsentCenter(DataSharingConsentStore& store, Report report,
                                                   std::optional<AccountSource> accountID,
                                                   ReportForAccount reportForAccount, QObject* parent)
    : QObject(parent),
      state_([this] { Q_EMIT changed(); }),
      store_(store),
      report_(std::move(report)),
      accountID_(std::move(accountID)),
      reportForAccount_(std::move(reportForAccount)) {}

DataSharingConsentCenter::DataSharingConsentCenter(const SettingsServices& services, QObject* parent)
    : DataSharingConsentCenter(*services.consents, services.reportConsent, services.accountID,
                               services.reportConsentForAccount, parent) {}

DataSharingConsentCenter::~DataSharingConsentCenter() {
    // Operations still suspended see the centre gone before the waiting
    // request is answered (false, by dropping its only producer handle).
    lifetime_.end();
    waiting_.reset();
}

QCoro::Task<std::optional<DataSharingConsentCenter::Scope>> DataSharingConsentCenter::capture() {
    const Generation::Value generation = generation_.current();
    if (!accountID_) co_return Scope{std::nullopt, generation};
    const auto alive = lifetime_.watch();
    const auto source = *accountID_;
    std::optional<std::string> id = co_await source();
    if (!alive || !generation_.isCurrent(generation) || !id) co_return std::nullopt;
    co_return Scope{std::move(id), generation};
}

QCoro::Task<bool> DataSharingConsentCenter::current(Scope scope) {
    if (!generation_.isCurrent(scope.generation)) co_return false;
    if (!accountID_) co_return true;
    const auto alive = lifetime_.watch();
    const auto source = *accountID_;
    const std::optional<std::string> id = co_await source();
    if (!alive || !generation_.isCurrent(scope.generation)) co_return false;
    if (!id) co_return !scope.accountId;
    co_return scope.accountId&&* scope.accountId == *id;
}

QCoro::Task<std::set<DataSharingConsent>> DataSharingConsentCenter::read(const Scope& scope) {
    if (scope.accountId) return store_.read(*scope.accountId);
    return store_.read();
}

void DataSharingConsentCenter::setGranted(std::set<DataSharingConsent> granted) {
    state_.mutate([&](State& s) { s.granted = std::move(granted); });
}

void DataSharingConsentCenter::setPendingRequest(std::optional<DataSharingConsent> consent) {
    state_.mutate([&](State& s) { s.pendingRequest = consent; });
}

QCoro::Task<void> DataSharingConsentCenter::load() {
    const auto alive = lifetime_.watch();
    const auto scope = co_await capture();
    if (!alive || !scope) co_return;
    auto stored = co_await read(*scope);
    if (!alive) co_return;
    const bool stillCurrent = co_await current(*scope);
    if (!alive || !stillCurrent) co_return;
    setGranted(std::move(stored));
}

QCoro::Task<bool> DataSharingConsentCenter::requestConsent(DataSharingConsent consent) {
    const auto alive = lifetime_.watch();
    const auto scope = co_await capture();
    if (!alive || !scope) co_return false;
    auto stored = co_await read(*scope);
    if (!alive || !co_await current(*scope) || !alive) co_return false;
    setGranted(stored);
    if (stored.contains(consent)) co_return true;

    // The newest request wins the dialog.
    answer(false);
    OneShot<bool> request(false);
    auto awaiter = request.wait();
    waiting_ = std::move(request);
    setPendingRequest(consent);
    const bool agreed = co_await awaiter;
    if (!alive || !agreed) co_return false;
    if (!co_await current(*scope) || !alive) co_return false;

    granting_.insert(consent);
    // Leaves `granting` on every way out below, unless the centre went.
    const auto done = [this, &alive, consent](bool result) {
        if (alive) granting_.erase(consent);
        return result;
    };
    auto fresh = co_await read(*scope);
    if (!alive) co_return false;
    if (!co_await current(*scope)) co_return done(false);
    fresh.insert(consent);
    if (scope->accountId) {
        const bool stored = co_await store_.write(fresh, *scope->accountId);
        if (!alive) co_return false;
        if (!stored) co_return done(false);
    } else {
        co_await store_.write(fresh);
        if (!alive) co_return false;
    }
    if (!co_await current(*scope)) co_return done(false);
    setGranted(fresh);

    if (scope->accountId) {
        const auto report = reportForAccount_;
        co_await report(consent, true, *scope->accountId);
    } else {
        const auto report = report_;
        co_await report(consent, true);
    }
    if (!alive) co_return false;
    const bool result = co_await current(*scope);
    co_return done(result);
}

void DataSharingConsentCenter::answer(bool agreed) {
    std::optional<OneShot<bool>> request = std::exchange(waiting_, std::nullopt);
    setPendingRequest(std::nullopt);
    if (request) request->resolve(agreed);
}

QCoro::Task<void> DataSharingConsentCenter::setEnabled(DataSharingConsent consent, bool enabled) {
    if (enabled) {
        (void)co_await requestConsent(consent);
    } else {
        co_await revoke(consent);
    }
}

QCoro::Task<void> DataSharingConsentCenter::revoke(DataSharingConsent consent) {
    if (!isGranted(consent) && pendingRequest() != consent && !granting_.contains(consent)) co_return;
    const auto alive = lifetime_.watch();
    const auto captured = co_await capture();
    if (!alive || !captured) co_return;
    // Everything else in flight loses; the revocation goes on under the new generation.
    const Scope scope{captured->accountId, generation_.advance()};
    if (pendingRequest() == consent) answer(false);
    auto without = granted();
    without.erase(consent);
    setGranted(std::move(without));
    Q_EMIT revocations(consent);
    if (!alive) co_return;
    onRevoked_(consent);

    if (scope.accountId) {
        (void)co_await store_.revoke(consent, *scope.accountId);
        if (!alive) co_return;
        // Reported for the account it was applied to even when the scope went
        // stale meanwhile: the store no longer holds it, so neither may the backend.
        const auto report = reportForAccount_;
        co_await report(consent, false, *scope.accountId);
        co_return;
    }
    auto stored = co_await store_.read();
    if (!alive || !co_await current(scope) || !alive) co_return;
    stored.erase(consent);
    co_await store_.write(stored);
    if (!alive || !co_await current(scope) || !alive) co_return;
    const auto report = report_;
    co_await report(consent, false);
}

void DataSharingConsentCenter::resetForAccountChange() {
    generation_.advance();
    answer(false);
    setGranted({});
}

}  // namespace qiv
