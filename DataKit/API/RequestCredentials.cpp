#include "DataKit/API/RequestCredentials.h"

#include "DomainKit/DomainError.h"

namespace qiv {

DeviceCredentials requestCredentials(DeviceIdentity& identity) {
    try {
        return identity.credentials();
    } catch (const DeviceIdentityError&) {
        throw DomainError::deviceIdentityUnavailable();
    }
}

}  // namespace qiv
