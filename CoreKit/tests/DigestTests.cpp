#include "CoreKit/Digest.h"
#include "CoreKit/Types.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(Digest, Sha256KnownVectors) {
    struct Case {
        std::string message;
        std::string digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Digest::sha256Hex(c.message), c.digest) << c.message;
        EXPECT_EQ(Digest::sha256Hex(Bytes(c.message.begin(), c.message.end())), c.digest) << c.message;
    }
}

TEST(Digest, MillionAs) {
    const std::string message(1'000'000, 'a');
    EXPECT_EQ(Digest::sha256Hex(message), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Digest, BinaryInputIsNotCutAtZero) {
    const Bytes withZero{'a', 0x00, 'b'};
    EXPECT_NE(Digest::sha256Hex(withZero), Digest::sha256Hex(std::string_view("a")));
    EXPECT_EQ(Digest::sha256Hex(withZero), Digest::sha256Hex(std::string_view("a\0b", 3)));
}

TEST(Digest, RawDigestMatchesHex) {
    const auto raw = Digest::sha256(Bytes{'a', 'b', 'c'});
    EXPECT_EQ(raw[0], 0xBA);
    EXPECT_EQ(raw[31], 0xAD);
}

}  // namespace
}  // namespace qiv
