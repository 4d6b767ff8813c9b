#include "BrowserFeature/Views/Kit/BrowserMetrics.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(BrowserMetrics, CapsulesAreHalfTheirHeightAndTheGapsAreHalfPoints) {
    EXPECT_EQ(BrowserMetrics::omniboxRadius * 2, BrowserMetrics::omniboxHeight);
    EXPECT_EQ(BrowserMetrics::homeSearchRadius * 2, BrowserMetrics::homeSearchSize.height());
    EXPECT_EQ(BrowserMetrics::suggestGap, 4.5);
    EXPECT_EQ(BrowserMetrics::menuGapBelowButton, 4.5);
    EXPECT_EQ(BrowserMetrics::incognitoWindowSize, QSizeF(1100, 760));
    EXPECT_EQ(BrowserMetrics::incognitoWindowMinSize, QSizeF(720, 480));
}

}  // namespace
}  // namespace qiv
