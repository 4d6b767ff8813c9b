#pragma once

#include "CoreKit/DeviceIdentity.h"

namespace qiv {

// The device credentials a request or a sign-in needs. An identity that cannot
// be read or created throws DomainError::deviceIdentityUnavailable, the one
// error every caller reports for it.
DeviceCredentials requestCredentials(DeviceIdentity& identity);

}  // namespace qiv
