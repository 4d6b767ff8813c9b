#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using R = RemoteURLRejection;

// Addresses a hostile or broken backend might send: each gets its refusal,
// never a crash or a URL.
TEST(ValidateRemoteURLHostile, EveryHostileAddressIsRefused) {
    const std::string longPath = "https://a.example/" + std::string(2048, 'x');
    struct Case {
        const char* name;
        std::string text;
        R expected;
    };
    const Case cases[] = {
        {"credentials hidden before the real host", "https://good.example@evil.example/", R::EmbeddedCredentials},
        {"password in the authority", "http://u:p@a.example:8080/x", R::EmbeddedCredentials},
        {"backslash trick", "https://good.example\\@evil.example/", R::Malformed},
        {"script scheme in capitals", "JavaScript:alert(1)", R::SchemeNotAllowed},
        {"custom scheme", "qiv-internal://settings", R::SchemeNotAllowed},
        {"ftp", "ftp://files.example/x", R::SchemeNotAllowed},
        {"right-to-left override in the host", "https://exa\u202Emple.com/", R::IllegalCharacters},
        {"left-to-right isolate", "https://a.example/\u2066x", R::IllegalCharacters},
        {"zero-width joiner", "https://a\u200D.example/", R::IllegalCharacters},
        {"delete character", std::string("https://a.example/\x7F"), R::IllegalCharacters},
        {"line break inside", "https://a.example/\nx", R::IllegalCharacters},
        {"NUL inside", std::string("https://a.example/\0x", 20), R::IllegalCharacters},
        {"over-length", longPath, R::TooLong},
        {"over-length with a forbidden character", longPath + " x", R::TooLong},
        {"no host", "http://", R::MissingHost},
        {"empty after trimming", "\u3000\t", R::Empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const RemoteURLPurpose purpose : allRemoteURLPurposes) {
            const RemoteURLValidation result =
                ValidateRemoteURLUseCase{}(c.text, purpose, std::set<std::string>{"a.example"});
            EXPECT_FALSE(result.isAllowed());
            EXPECT_EQ(result.rejection, c.expected);
        }
    }
}

TEST(ValidateRemoteURLHostile, AllowListAdmitsExactHostsOnly) {
    const std::set<std::string> hosts{"cdn.example.com"};
    struct Case {
        const char* text;
        bool allowed;
    };
    const Case cases[] = {
        {"https://cdn.example.com/a.png", true},         {"https://CDN.example.com./a.png", true},
        {"https://img.cdn.example.com/a.png", false},    {"https://cdn.example.com.evil.example/a.png", false},
        {"https://evil.example/cdn.example.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValidateRemoteURLUseCase{}(c.text, RemoteURLPurpose::Image, hosts).isAllowed(), c.allowed);
    }
}

}  // namespace
}  // namespace qiv
