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
                                "http://127.0.0.1.example.com"}) {
        EXPECT_THROW(APIClientConfiguration::validatedBaseURL(refused), InvalidBaseURLError) << refused;
    }
}

TEST(APIClientConfiguration, DefaultsOfTheDataStack) {
    APIClientConfiguration configuration;
    EXPECT_EQ(configuration.platform, "macos");
    EXPECT_DOUBLE_EQ(configuration.timeoutInterval, 20);
    EXPECT_DOUBLE_EQ(configuration.proactiveRefreshLeeway, 30);
    EXPECT_DOUBLE_EQ(configuration.deletionConfirmationWindow(), 30);
    EXPECT_DOUBLE_EQ(configuration.pendingDeletionMaxAge, 86400);
    EXPECT_EQ(APIClientConfiguration::Platform::all(), (std::vector<std::string>{"ios", "macos"}));
}

}  // namespace
}  // namespace qiv
