#include "VPNSystem/SpeedTest/SpeedtestExpectedPackets.h"
#include "VPNSystem/SpeedTest/SpeedtestUDPCredentials.h"

#include "CoreKit/Base64.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// Sixteen bytes 0xFB 0xEF ... written with the URL alphabet: "-" and "_".
const std::string credentialsTestNonce = "--8--8--8--8--8--8--8-";
// The same sixteen bytes through the standard alphabet.
const Bytes credentialsTestNonceBytes = *Base64::decode("++8++8++8++8++8++8++8+==");
const std::string credentialsTestKey = Base64::encodeURL(Bytes(32, 0x42));

std::string credentialsTestToken(const std::string& kid, const std::string& exp,
                                 const std::string& nonce = credentialsTestNonce) {
    return "st1." + kid + ".srv." + exp + "." + nonce + ".sig";
}

TEST(SpeedtestUDPCredentials, ReadsTokensAndKeysByEveryRule) {
    struct Case {
        const char* name;
        std::string token;
        std::optional<std::string> key;
        std::optional<std::uint64_t> exp;  // none: no credentials
    };
    const std::string nonce = credentialsTestNonce;
    const Case cases[] = {
        {"well formed", credentialsTestToken("k1", "7"), credentialsTestKey, 7},
        {"empty third and sixth parts", "st1.k1..7." + nonce + ".", credentialsTestKey, 7},
        {"a seventh part", "st1.k1..7." + nonce + "..", credentialsTestKey, std::nullopt},
        {"five parts", "st1.k1.7." + nonce + ".x", credentialsTestKey, std::nullopt},
        {"no key", credentialsTestToken("k1", "7"), std::nullopt, std::nullopt},
        {"tag in upper case", "ST1.k1.x.7." + nonce + ".x", credentialsTestKey, std::nullopt},
        {"key id of eight", credentialsTestToken("abcd1234", "7"), credentialsTestKey, 7},
        {"key id of nine", credentialsTestToken("abcd12345", "7"), credentialsTestKey, std::nullopt},
        {"key id in upper case", credentialsTestToken("K1", "7"), credentialsTestKey, std::nullopt},
        {"empty key id", credentialsTestToken("", "7"), credentialsTestKey, std::nullopt},
        {"expiry with a plus", credentialsTestToken("k1", "+7"), credentialsTestKey, 7},
        {"minus zero", credentialsTestToken("k1", "-0"), credentialsTestKey, 0},
        {"minus one", credentialsTestToken("k1", "-1"), credentialsTestKey, std::nullopt},
        {"7a", credentialsTestToken("k1", "7a"), credentialsTestKey, std::nullopt},
        {"a leading blank", credentialsTestToken("k1", " 7"), credentialsTestKey, std::nullopt},
        {"empty expiry", credentialsTestToken("k1", ""), credentialsTestKey, std::nullopt},
        {"a lone sign", credentialsTestToken("k1", "+"), credentialsTestKey, std::nullopt},
        {"largest", credentialsTestToken("k1", "18446744073709551615"), credentialsTestKey, UINT64_MAX},
        {"2^64", credentialsTestToken("k1", "18446744073709551616"), credentialsTestKey, std::nullopt},
        {"nonce of 15 bytes", credentialsTestToken("k1", "7", Base64::encodeURL(Bytes(15, 1))), credentialsTestKey,
         std::nullopt},
        {"nonce not base64url", credentialsTestToken("k1", "7", "!!!!!!!!!!!!!!!!!!!!!!"), credentialsTestKey,
         std::nullopt},
        {"key of 31 bytes", credentialsTestToken("k1", "7"), Base64::encodeURL(Bytes(31, 1)), std::nullopt},
        {"key with a blank", credentialsTestToken("k1", "7"), " " + credentialsTestKey, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto credentials = SpeedtestUDPCredentials::make(c.token, c.key);
        EXPECT_EQ(credentials.has_value(), c.exp.has_value()) << c.name;
        if (credentials && c.exp) {
            EXPECT_EQ(credentials->exp, *c.exp) << c.name;
            EXPECT_EQ(credentials->nonce, credentialsTestNonceBytes) << c.name;
            EXPECT_EQ(credentials->key, Bytes(32, 0x42)) << c.name;
        }
    }
    // The URL alphabet and the standard one read alike.
    EXPECT_EQ(SpeedtestUDPCredentials::make(credentialsTestToken("k1", "7", "++8++8++8++8++8++8++8+"), credentialsTestKey),
              SpeedtestUDPCredentials::make(credentialsTestToken("k1", "7"), credentialsTestKey));
}

TEST(SpeedtestUDPCredentials, BuildsThePacketAndItsTagByteForByte) {
    const auto credentials = SpeedtestUDPCredentials::make(credentialsTestToken("k1", "258"), credentialsTestKey);
    ASSERT_TRUE(credentials);
    const auto packet = credentials->packet(0x01020304, 0x1122334455667788);
    ASSERT_EQ(packet.size(), 56u);
    Bytes expected = {'Q', 'S', 'T', '1', 0x6B, 0x31, 0, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), credentialsTestNonceBytes.begin(), credentialsTestNonceBytes.end());
    for (const std::uint8_t b : {0, 0, 0, 0, 0, 0, 1, 2}) expected.push_back(b);
    for (const std::uint8_t b : {1, 2, 3, 4}) expected.push_back(b);
    for (const std::uint8_t b : {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}) expected.push_back(b);
    // The tag, computed here with OpenSSL directly.
    const Bytes key(32, 0x42);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), 32, expected.data(), expected.size(), mac, &length);
    expected.insert(expected.end(), mac, mac + 8);
    EXPECT_EQ(Bytes(packet.begin(), packet.end()), expected);

    // A key id of eight fills its field without a zero byte.
    const auto eight = SpeedtestUDPCredentials::make(credentialsTestToken("abcd1234", "1"), credentialsTestKey);
    ASSERT_TRUE(eight);
    const auto header = eight->packet(0, 0);
    EXPECT_EQ(std::string(header.begin() + 4, header.begin() + 12), "abcd1234");

    // Two sequences share the header and differ in sequence and tag.
    const auto other = credentials->packet(0x01020305, 0x1122334455667788);
    EXPECT_TRUE(std::equal(packet.begin(), packet.begin() + 36, other.begin()));
    EXPECT_FALSE(std::equal(packet.begin() + 36, packet.begin() + 40, other.begin() + 36));
    EXPECT_FALSE(std::equal(packet.begin() + 48, packet.end(), other.begin() + 48));
}

TEST(SpeedtestUDPCredentials, AcceptsEachEchoOnceAndOnlyWhenWhole) {
    const auto credentials = SpeedtestUDPCredentials::make(credentialsTestToken("k1", "9"), credentialsTestKey);
    const auto foreign = SpeedtestUDPCredentials::make(credentialsTestToken("k2", "9"), credentialsTestKey);
    ASSERT_TRUE(credentials && foreign);
    SpeedtestExpectedPackets expected(*credentials);
    const auto first = credentials->packet(0, 1000);
    const auto second = credentials->packet(1, 1020);
    expected.sent(0, first);
    expected.sent(1, second);

    auto altered = Bytes(first.begin(), first.end());
    altered[47] ^= 1;  // the send time, one millisecond off
    const auto unsent = credentials->packet(2, 1040);
    const auto theirs = foreign->packet(0, 1000);
    const Bytes ignored[] = {altered,
                             Bytes(first.begin(), first.end() - 1),
                             [&] {
                                 Bytes longer(first.begin(), first.end());
                                 longer.push_back(0);
                                 return longer;
                             }(),
                             Bytes(unsent.begin(), unsent.end()),
                             Bytes(theirs.begin(), theirs.end()),
                             Bytes{}};
    for (const Bytes& datagram : ignored) expected.receive(datagram);
    EXPECT_EQ(expected.receivedCount(), 0u);

    for (int i = 0; i < 3; ++i) expected.receive(first);
    EXPECT_EQ(expected.receivedCount(), 1u);
    expected.receive(second);
    EXPECT_EQ(expected.receivedCount(), 2u);
}

}  // namespace
}  // namespace qiv
