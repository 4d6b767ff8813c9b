#include "CoreKit/BuildNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace qiv {
namespace {

// A character that is not an ASCII digit fails the parse wherever it stands.
TEST(BuildNumberParse, AStrayCharacterAnywhere) {
    for (const std::string stray : {"a", "-", "+", " ", ".", "\t", "٣", "０"}) {
        for (const std::size_t at : {0u, 1u, 3u}) {
            std::string text = "1234";
            text.insert(at, stray);
            EXPECT_EQ(BuildNumber::parse(text), std::nullopt) << text;
        }
    }
}

TEST(BuildNumberParse, LengthAndLeadingZero) {
    EXPECT_EQ(BuildNumber::parse("123456789"), 123456789);
    EXPECT_EQ(BuildNumber::parse("900000001"), 900000001);
    for (const char* text : {"1234567890", "9999999999", "100000000000"}) {
        EXPECT_EQ(BuildNumber::parse(text), std::nullopt) << text;
    }
    for (const char* text : {"0", "042", "000000001"}) EXPECT_EQ(BuildNumber::parse(text), std::nullopt) << text;
    EXPECT_EQ(BuildNumber::parse("10"), 10);
}

}  // namespace
}  // namespace qiv
