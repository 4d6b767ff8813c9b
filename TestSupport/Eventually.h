#pragma once

#include "TestSupport/WaitOnEvents.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

// Runs the event loop until `condition` holds, and fails the test at once when
// it still does not after `ms`. QtTest's QTRY macros report only to a QtTest
// run: under GoogleTest a condition that never came went unseen, after a wait
// three times as long, and the rest of the test was skipped. The loop waits
// on its events (waitOnEvents), so what runs on this thread is never held back.
#define QIV_ASSERT_EVENTUALLY(condition, ms)                                                             \
    ASSERT_TRUE(::qiv::test::waitOnEvents([&]() -> bool { return static_cast<bool>(condition); }, (ms))) \
        << "still not so after " << (ms) << " ms: " #condition

#define QIV_ASSERT_EVENTUALLY_EQ(actual, expected, ms)                                             \
    ASSERT_TRUE(::qiv::test::waitOnEvents([&]() -> bool { return (actual) == (expected); }, (ms))) \
        << "still not so after " << (ms) << " ms: " #actual " == " #expected
