#pragma once

namespace qiv {

// The answer of the start-up check of the session kept from the last run.
enum class LocalSessionCheck {
    None,                // nothing to use: the device has to sign in
    Usable,              // the stored session goes on as it is
    ExpiredDeviceValid,  // the tokens were refused and dropped; the device may sign in again
};

}  // namespace qiv
