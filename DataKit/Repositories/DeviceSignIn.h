#pragma once

#include "CoreKit/DeviceIdentity.h"
#include "DataKit/API/APIClient.h"
#include "DataKit/Records/AuthRecords.h"
#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/Account/AuthOutcome.h"

#include <QCoro/QCoroTask>

namespace qiv {

// Signs this installation in as a device, without user input: the device's
// description and key go to the backend, whose answer replaces the stored
// session. A small value, copied freely; the client, the store and the
// identity must outlive every call (they are the ones the client holds).
class DeviceSignIn {
public:
    DeviceSignIn(APIClient& client, SessionStore& sessionStore, DeviceIdentity& deviceIdentity,
                 DeviceMetaDTO deviceMeta);

    // One sign-in; throws DomainError:
    // - deviceIdentityUnavailable when the credentials cannot be read (nothing is sent);
    // - sessionChanged when another session was stored meanwhile (before the
    //   send nothing is sent; after it the answer is dropped and that session kept);
    // - deviceAlreadyRegistered when the server refused the device (its answer
    //   deviceAlreadyRegistered or sessionExpired), after the session it was
    //   sent with has been dropped with the recovery reason deviceAlreadyRegistered;
    // - every other failure of the send unchanged;
    // - CancelledError once `token` is cancelled; nothing is stored then.
    QCoro::Task<AuthOutcome> operator()(CancelToken token = {}) const;

private:
    APIClient* client_;
    SessionStore* sessionStore_;
    DeviceIdentity* deviceIdentity_;
    DeviceMetaDTO deviceMeta_;
};

}  // namespace qiv
