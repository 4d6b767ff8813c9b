#include "DataKit/API/APIClientConfiguration.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(APIClientConfiguration, BaseURLMustBeHttpsOrLoopbackHttp) {
    for (const char* accepted :
         {"https://api.example.com", "https://api.example.com:8443/base/", "http://127.0.0.1:8080",
          "http://localhost:9000/", "http://[::1]:80", " https://x.example.com \n"}) {
        EXPECT_NO_THROW(APIClientConfiguration::validatedBaseURL(accepted)) << accepted;
    }
    for (const char* refused : {"", "   ", "http://api.example.com", "http://10.0.0.1", "http://localhost.example.com",
                                "ftp://api.example.com", "https://", "https://user:pw@api.example.com", "not a url",
                                "http://127.0.0.1.example.com", "http://127.0.0.2"}) {
        EXPECT_THROW(APIClientConfiguration::validatedBaseURL(refused), InvalidBaseURLError) << refused;
    }
}

TEST(APIClientConfiguration, ValuesOfTheDataStack) {
    const APIClientConfiguration configuration = APIClientConfiguration::forDataStack(
        QUrl(QStringLiteral("https://api.example.com")), "0.0.0", 0, "Debian 12", "zh-CN");
    EXPECT_EQ(configuration.platform, "macos");
    EXPECT_EQ(configuration.appVersion, "0.0.0");
    EXPECT_EQ(configuration.acceptLanguage, "zh-CN");
    EXPECT_DOUBLE_EQ(configuration.timeoutInterval, 20);
    EXPECT_DOUBLE_EQ(configuration.proactiveRefreshLeeway, 30);
    EXPECT_DOUBLE_EQ(configuration.deletionConfirmationWindow(), 30);
    EXPECT_DOUBLE_EQ(configuration.pendingDeletionMaxAge, 86400);
    EXPECT_EQ(APIClientConfiguration::Platform::all(), (std::vector<std::string>{"ios", "macos"}));
}

// Nothing is filled in behind the caller's back: a configuration made without
// values has none of the data stack's.
TEST(APIClientConfiguration, NoFieldTakesAValueSilently) {
    const APIClientConfiguration empty{};
    EXPECT_EQ(empty.platform, "");
    EXPECT_EQ(empty.timeoutInterval, 0);
    EXPECT_EQ(empty.proactiveRefreshLeeway, 0);
    EXPECT_EQ(empty.deviceCacheTTL, 0);
    EXPECT_EQ(empty.pendingDeletionMaxAge, 0);
}

}  // namespace
}  // namespace qiv
