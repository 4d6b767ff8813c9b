#pragma once

#include "WireClient.h"

#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/ManualClock.h"

#include <gtest/gtest.h>

namespace qiv::test {

// A backend on its own port with time in the test's hand, and a device
// already signed in.
struct DevBackendTest : ::testing::Test {
    ManualClock clock;
    RunningDevBackend backend{clock};
    WireClient device{backend->port(), clock};

    void SetUp() override { ASSERT_EQ(device.signIn().code(), 0); }

    WireClient newDevice() { return WireClient(backend->port(), clock); }
};

}  // namespace qiv::test
