#include "DomainKit/Config/TokenCarryingURL.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using R = RemoteURLRejection;

std::optional<R> rejection(std::optional<std::string_view> text, RemoteURLPurpose purpose = RemoteURLPurpose::Navigate,
                           const std::optional<std::set<std::string>>& hosts = std::nullopt) {
    const auto result = ValidateRemoteURLUseCase{}(text, purpose, hosts);
    EXPECT_NE(result.url.has_value(), result.rejection.has_value()) << "exactly one is set";
    return result.rejection;
}

TEST(ValidateRemoteURL, RefusesInTheOrderOfItsTests) {
    const std::string longPath = "https://a.example/" + std::string(2048 - 18, 'x');
    ASSERT_EQ(longPath.size(), 2048u);
    const std::pair<std::optional<std::string>, std::optional<R>> cases[] = {
        {std::nullopt, R::Empty},
        {" \n\t\u3000 ", R::Empty},
        {longPath, std::nullopt},
        {longPath + "y", R::TooLong},
        {longPath + " y", R::TooLong},  // too long wins over the space
        {"https://a.example/a b", R::IllegalCharacters},
        {"https://a.example/a\tb", R::IllegalCharacters},
        {"https://a.example/\u200Bx", R::IllegalCharacters},
        {"https://a.example/\u202Ex", R::IllegalCharacters},
        {"https://a.example/\uFEFF", R::IllegalCharacters},
        {"//a.example/x", R::Malformed},
        {"https://a.example/%zz", R::Malformed},
        {"http://[::1", R::Malformed},
        {"mailto:a@b.c", R::SchemeNotAllowed},
        {"file:///etc/passwd", R::SchemeNotAllowed},
        {"data:text/plain,hi", R::SchemeNotAllowed},
        {"javascript:alert(1)", R::SchemeNotAllowed},
        {"HTTPS://A.example/x", std::nullopt},
        {"https:///path", R::MissingHost},
        {"https://user@a.example/", R::EmbeddedCredentials},
        {"https://user:pw@a.example/", R::EmbeddedCredentials},
        {"https://@a.example/", R::EmbeddedCredentials},
        {"https://a.example/path@x", std::nullopt},  // an "@" outside the authority is no user part
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(rejection(text), expected) << text.value_or("<none>");
    }
}

TEST(ValidateRemoteURL, AcceptedAddressIsTheTrimmedText) {
    const auto result = ValidateRemoteURLUseCase{}("  \n https://a.example/p?q=1#f \r\n", RemoteURLPurpose::Navigate);
    ASSERT_TRUE(result.isAllowed());
    EXPECT_EQ(result.url->toString(), "https://a.example/p?q=1#f");
    EXPECT_TRUE(ValidateRemoteURLUseCase{}(std::nullopt, RemoteURLPurpose::Other).isEmpty());
}

TEST(ValidateRemoteURL, HostListAppliesToImageAndFallbackOnly) {
    const std::set<std::string> hosts{"Cdn.Example.COM..", "bad.example:443", "x/y", ""};
    for (const auto purpose : allRemoteURLPurposes) {
        const bool needsList = purpose == RemoteURLPurpose::Image || purpose == RemoteURLPurpose::Fallback;
        EXPECT_EQ(requiresHostAllowlist(purpose), needsList);
        const std::optional<R> refused = needsList ? std::optional(R::HostNotAllowed) : std::nullopt;
        EXPECT_EQ(rejection("https://cdn.example.com/i.png", purpose, std::nullopt), refused) << "no list";
        EXPECT_EQ(rejection("https://cdn.example.com/i.png", purpose, std::set<std::string>{}), refused)
            << "empty list";
        EXPECT_EQ(rejection("https://cdn.example.com/i.png", purpose, hosts), std::nullopt) << "case and dots";
        EXPECT_EQ(rejection("https://img.cdn.example.com/", purpose, hosts), refused) << "no sub-domains";
        EXPECT_EQ(rejection("https://bad.example/", purpose, hosts), refused) << "entries with a port are ignored";
    }
}

TEST(TokenCarryingURL, HttpsOnlyExceptToThisMachine) {
    const std::pair<const char*, bool> cases[] = {
        {"https://st.example.com/down", true},
        {"HTTPS://st.example.com/down", true},
        {"http://st.example.com/down", false},
        {"http://127.0.0.1:8080/down", true},
        {"http://[::1]:8080/down", true},
        {"http://LOCALHOST:9/down", true},
        {"http://127.0.0.2/down", false},
        {"http://localhost.example.com/", false},
        {"ftp://st.example.com/down", false},
        {"https://user@st.example.com/", false},
        {"", false},
    };
    for (const auto& [text, accepted] : cases) {
        EXPECT_EQ(TokenCarryingURL::validated(text).has_value(), accepted) << text;
    }
}

}  // namespace
}  // namespace qiv
