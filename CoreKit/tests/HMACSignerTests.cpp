#include "CoreKit/HMACSigner.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

Bytes repeated(std::uint8_t byte, std::size_t count) {
    return Bytes(count, byte);
}

Bytes hmacSignerBytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// RFC 4231, test cases 1 to 4, 6 and 7 (case 5 tests truncated output).
TEST(HMACSigner, Rfc4231Vectors) {
    Bytes key4;
    for (std::uint8_t i = 1; i <= 25; ++i) key4.push_back(i);
    struct Case {
        const char* name;
        Bytes key;
        Bytes data;
        std::string mac;
    };
    const Case cases[] = {
        {"1", repeated(0x0b, 20), hmacSignerBytesOf("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"2", hmacSignerBytesOf("Jefe"), hmacSignerBytesOf("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"3", repeated(0xaa, 20), repeated(0xdd, 50),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"4", key4, repeated(0xcd, 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"6", repeated(0xaa, 131), hmacSignerBytesOf("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"7", repeated(0xaa, 131),
         hmacSignerBytesOf(
             "This is a test using a larger than block-size key and a larger than block-size data. The key "
             "needs to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HMACSigner(c.key).signatureHex(c.data), c.mac) << "RFC 4231 case " << c.name;
    }
}

TEST(HMACSigner, EmptyKeyAndMessage) {
    EXPECT_EQ(HMACSigner(Bytes{}).signatureHex(Bytes{}),
              "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(HMACSigner, TextAndItsUtf8BytesSignAlike) {
    const HMACSigner signer(repeated(0x42, 32));
    const std::string text = "POST\n/api/v1/设备\n1704067200000";
    const std::string signature = signer.signatureHex(text);
    EXPECT_EQ(signature.size(), 64u);
    EXPECT_EQ(signature, signer.signatureHex(hmacSignerBytesOf(text)));
    EXPECT_NE(signature, HMACSigner(repeated(0x43, 32)).signatureHex(text));
    EXPECT_NE(signature, signer.signatureHex(text + " "));
}

TEST(HMACSigner, IsAValue) {
    const HMACSigner a(repeated(1, 32));
    const HMACSigner copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_NE(HMACSigner(repeated(2, 32)), a);
    EXPECT_EQ(copy.signatureHex("x"), a.signatureHex("x"));
}

}  // namespace
}  // namespace qiv
