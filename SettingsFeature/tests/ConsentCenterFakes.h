#pragma once

#include "CoreKit/Async/OneShot.h"
#include "DomainKit/Consent/DataSharingConsentStore.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace qiv::test {

// Calls that a test holds and then releases one by one, in order.
class ConsentGates {
public:
    QCoro::Task<void> pass(bool hold) {
        if (!hold) co_return;
        OneShot<bool> gate(false);
        auto wait = gate.wait();
        gates_.push_back(std::move(gate));
        co_await wait;
    }
    std::size_t waiting() const { return gates_.size(); }
    void releaseOne() {
        OneShot<bool> gate = std::move(gates_.front());
        gates_.pop_front();
        gate.resolve(true);
    }
    void releaseAll() {
        while (!gates_.empty()) releaseOne();
    }

private:
    std::deque<OneShot<bool>> gates_;
};

// Per-account sets and an account-less one. A per-account write that began
// before a revoke of the same account stores nothing, as the real store does.
class ConsentCenterFakeStore final : public DataSharingConsentStore {
public:
    QCoro::Task<std::set<DataSharingConsent>> read() override {
        log.push_back("read");
        co_await gates.pass(holdReads);
        // A copy: co_return moves from an lvalue.
        std::set<DataSharingConsent> stored = accountless;
        co_return stored;
    }
    QCoro::Task<void> write(std::set<DataSharingConsent> granted) override {
        log.push_back("write");
        co_await gates.pass(holdWrites);
        accountless = std::move(granted);
    }
    QCoro::Task<std::set<DataSharingConsent>> read(std::string accountId) override {
        log.push_back("read:" + accountId);
        co_await gates.pass(holdReads);
        std::set<DataSharingConsent> stored = perAccount[accountId];
        co_return stored;
    }
    QCoro::Task<bool> write(std::set<DataSharingConsent> granted, std::string accountId, CancelToken) override {
        log.push_back("write:" + accountId);
        const int revokesBefore = revokes[accountId];
        co_await gates.pass(holdWrites);
        if (refuseWrites || revokes[accountId] != revokesBefore) co_return false;
        perAccount[accountId] = std::move(granted);
        co_return true;
    }
    QCoro::Task<bool> revoke(DataSharingConsent choice, std::string accountId, CancelToken) override {
        log.push_back("revoke:" + accountId);
        ++revokes[accountId];
        co_await gates.pass(holdRevokes);
        co_return perAccount[accountId].erase(choice) > 0;
    }

    std::map<std::string, std::set<DataSharingConsent>> perAccount;
    std::set<DataSharingConsent> accountless;
    std::map<std::string, int> revokes;
    std::vector<std::string> log;
    bool holdReads = false;
    bool holdWrites = false;
    bool holdRevokes = false;
    bool refuseWrites = false;
    ConsentGates gates;
};

using ConsentReport = std::tuple<DataSharingConsent, bool, std::optional<std::string>>;

// The account source and the report functions of a centre, with what it reported.
struct ConsentCenterFakeWorld {
    ConsentCenterFakeStore store;
    std::optional<std::string> account = "a";
    std::vector<ConsentReport> reports;
    bool holdReports = false;
    ConsentGates reportGates;

    DataSharingConsentCenter::AccountSource source() {
        return [this]() -> QCoro::Task<std::optional<std::string>> {
            // A copy: co_return moves from an lvalue.
            std::optional<std::string> current = account;
            co_return current;
        };
    }
    DataSharingConsentCenter::Report report() {
        return [this](DataSharingConsent consent, bool granted) -> QCoro::Task<void> {
            reports.emplace_back(consent, granted, std::nullopt);
            co_await reportGates.pass(holdReports);
        };
    }
    DataSharingConsentCenter::ReportForAccount reportForAccount() {
        return [this](DataSharingConsent consent, bool granted, std::string id) -> QCoro::Task<void> {
            reports.emplace_back(consent, granted, std::move(id));
            co_await reportGates.pass(holdReports);
        };
    }
};

// Starts `task`; `out` holds its result once it ends.
inline void consentCenterStart(std::optional<bool>& out, QCoro::Task<bool> task) {
    (void)[](std::optional<bool> * result, QCoro::Task<bool> t)->QCoro::Task<void> {
        *result = co_await std::move(t);
    }
    (&out, std::move(task));
}
inline void consentCenterStart(bool& done, QCoro::Task<void> task) {
    (void)[](bool* ended, QCoro::Task<void> t)->QCoro::Task<void> {
        co_await std::move(t);
        *ended = true;
    }
    (&done, std::move(task));
}

}  // namespace qiv::test
