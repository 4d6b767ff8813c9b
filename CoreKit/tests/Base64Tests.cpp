#include "CoreKit/Base64.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(Base64, Rfc4648Vectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        const Bytes bytes(plain.begin(), plain.end());
        EXPECT_EQ(Base64::encode(bytes), encoded);
        EXPECT_EQ(Base64::decode(encoded), bytes) << encoded;
    }
}

TEST(Base64, UsesPlusAndSlashWithoutLineBreaks) {
    const Bytes bytes(60, 0xFF);  // long enough that a MIME encoder would wrap
    const std::string text = Base64::encode(bytes);
    EXPECT_EQ(text, std::string(80, '/'));
    EXPECT_EQ(Base64::encode(Bytes{0xFB, 0xEF}), "++8=");
}

TEST(Base64, EveryByteValueRoundTrips) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(Base64::decode(Base64::encode(all)), all);
}

TEST(Base64, RejectsMalformedText) {
    for (const std::string text :
         {"Zg", "Zg=", "Z===", "====", "Zm=v", "Zm9v\n", "Zm9v Yg==", "Zm9-", "Zm9_", "Zg==Zg==", "=Zm9"}) {
        EXPECT_EQ(Base64::decode(text), std::nullopt) << text;
    }
}

TEST(Base64, URLFormReadsItsOwnAlphabetAndMakesUpThePadding) {
    EXPECT_EQ(Base64::encodeURL(Bytes{0xFB, 0xEF}), "--8");
    EXPECT_EQ(Base64::encodeURL(Bytes(3, 0xFF)), "____");
    const std::pair<std::string, std::optional<Bytes>> cases[] = {
        {"--8", Bytes{0xFB, 0xEF}},
        {"++8", Bytes{0xFB, 0xEF}},
        {"--8=", Bytes{0xFB, 0xEF}},
        {"Zg", Bytes{'f'}},
        {"", Bytes{}},
        {"Zm9vY", std::nullopt},  // a remainder of one never decodes
        {"Zg=", Bytes{'f'}},  // its own padding, made up by one more
        {"Zm9v\n", std::nullopt},
        {" Zm9v", std::nullopt},
        {"Zm=v", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(Base64::decodeURL(text), bytes) << text;
}

}  // namespace
}  // namespace qiv
