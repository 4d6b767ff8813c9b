#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AccountDeletionNotice.h"
#include "DomainKit/Account/AccountDeletionStatus.h"
#include "DomainKit/Account/DeviceList.h"
#include "DomainKit/Account/UserProfile.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qiv {

// The signed-in account's profile, devices, e-mail and password, on the
// backend. Every operation throws DomainError, or CancelledError once `token`
// is cancelled; arguments are taken by value because the calls run on after
// the caller's expression ends.
class AccountRepository {
public:
    virtual ~AccountRepository() = default;

    // The account's profile; also kept in the stored session when it is that session's account.
    virtual QCoro::Task<UserProfile> fetchProfile(CancelToken token = {}) = 0;
    virtual QCoro::Task<DeviceList> listDevices(CancelToken token = {}) = 0;
    // Signs one device of the account out.
    virtual QCoro::Task<void> kickDevice(std::string deviceId, CancelToken token = {}) = 0;
    // Binds an address and a password to the account; the profile after binding.
    virtual QCoro::Task<UserProfile> bindEmail(std::string email, std::string password, std::optional<std::string> code,
                                               CancelToken token = {}) = 0;
    // Has the server e-mail a code to `email` for binding it.
    virtual QCoro::Task<void> sendEmailBindCode(std::string email, CancelToken token = {}) = 0;
    // Leaves the stored tokens as they are.
    virtual QCoro::Task<void> changePassword(std::string oldPassword, std::string newPassword,
                                             CancelToken token = {}) = 0;
    // Deletes the account, or leaves the deletion awaiting confirmation when
    // its result is unknown.
    virtual QCoro::Task<AccountDeletionStatus> deleteAccount() = 0;
    // Settles a deletion awaiting confirmation, waiting out its window first.
    virtual QCoro::Task<AccountDeletionStatus> confirmPendingDeletion(CancelToken token = {}) = 0;
    virtual QCoro::Task<bool> hasPendingDeletion() = 0;
    // Handed out once.
    virtual QCoro::Task<std::optional<AccountDeletionNotice>> takeDeletionNotice() = 0;
    // The stored session's account; no request.
    virtual QCoro::Task<std::optional<std::string>> currentAccountId() = 0;
};

}  // namespace qiv
