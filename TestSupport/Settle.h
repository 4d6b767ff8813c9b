#pragma once

#include "TestSupport/RunTask.h"

#include <chrono>

namespace qiv::test {

// Lets queued deliveries and spawned tasks run for a moment.
inline void settle() {
    spinUntil([] { return false; }, std::chrono::milliseconds(5));
}

}  // namespace qiv::test
