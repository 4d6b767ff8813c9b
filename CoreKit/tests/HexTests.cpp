#include "CoreKit/Hex.h"
#include "CoreKit/SecureRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <set>

namespace qiv {
namespace {

bool onlyLowercaseHex(const std::string& text) {
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(Hex, LowercaseWritesHighNibbleFirst) {
    EXPECT_EQ(Hex::lowercase(Bytes{0x00, 0xFF, 0x10}), "00ff10");
    EXPECT_EQ(Hex::lowercase(Bytes{}), "");
    EXPECT_EQ(Hex::lowercase(std::array<std::uint8_t, 4>{0xDE, 0xAD, 0xBE, 0xEF}), "deadbeef");
}

TEST(Hex, LowercaseCoversEveryByteValue) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const std::string text = Hex::lowercase(all);
    ASSERT_EQ(text.size(), 512u);
    EXPECT_TRUE(onlyLowercaseHex(text));
    EXPECT_EQ(text.substr(0, 6), "000102");
    EXPECT_EQ(text.substr(2 * 0xA9, 2), "a9");
    EXPECT_EQ(text.substr(510), "ff");
}

TEST(Hex, RandomGivesTwoCharactersPerByte) {
    const std::string nonce = Hex::random(16);
    EXPECT_EQ(nonce.size(), 32u);
    EXPECT_TRUE(onlyLowercaseHex(nonce));
    EXPECT_NE(Hex::random(16), nonce);
    EXPECT_EQ(Hex::random(1).size(), 2u);
}

TEST(Hex, RandomOfNoBytesIsEmpty) {
    EXPECT_EQ(Hex::random(0), "");
    EXPECT_EQ(Hex::random(-1), "");
    EXPECT_EQ(Hex::random(std::numeric_limits<int>::min()), "");
}

TEST(Hex, RandomUsesEveryCharacter) {
    // 4096 characters of a fair source miss one of 16 symbols with negligible
    // probability; a source stuck on a few values would not.
    const std::string text = Hex::random(2048);
    const std::set<char> seen(text.begin(), text.end());
    EXPECT_EQ(seen.size(), 16u);
}

TEST(SecureRandom, GivesTheCountAskedFor) {
    EXPECT_TRUE(SecureRandom::bytes(0).empty());
    EXPECT_EQ(SecureRandom::bytes(32).size(), 32u);
    EXPECT_NE(SecureRandom::bytes(32), SecureRandom::bytes(32));
}

}  // namespace
}  // namespace qiv
