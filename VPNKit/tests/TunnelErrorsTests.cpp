#include "VPNKit/Runtime/TunnelDisconnectReasonReader.h"
#include "VPNKit/Runtime/TunnelFailureClassifier.h"
#include "VPNKit/Runtime/TunnelProviderError.h"

#include "CoreKit/JSONCoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qiv {
namespace {

using Code = TunnelProviderError::Code;
using Reason = TunnelDisconnectReason;

TunnelSystemError other(std::string description, std::string domain = "org.example.Other", std::int64_t code = 7) {
    return {.domain = std::move(domain), .code = code, .description = std::move(description), .underlying = nullptr};
}

TunnelSystemError provider(std::int64_t code, std::string description) {
    return {.domain = "com.veltrasso.PacketTunnel",
            .code = code,
            .description = std::move(description),
            .underlying = nullptr};
}

// `inner` wrapped in `levels` errors of another domain; the outermost says "top".
TunnelSystemError nested(TunnelSystemError inner, int levels) {
    for (int i = levels; i > 0; --i) inner = other(i == 1 ? "top" : "wrapper " + std::to_string(i)).wrapping(inner);
    return inner;
}

TEST(TunnelProviderError, CodesAndBuilders) {
    EXPECT_EQ(std::string(TunnelProviderError::domain), "com.veltrasso.PacketTunnel");
    struct Case {
        std::int64_t raw;
        std::optional<Code> code;
    };
    const Case cases[] = {{0, std::nullopt},           {1, Code::ConfigMissing},
                          {2, Code::ConfigExpired},    {3, Code::NetworkSettings},
                          {4, Code::TunnelDescriptor}, {5, Code::EngineStart},
                          {6, Code::Expired},          {7, std::nullopt},
                          {8, std::nullopt},           {9, Code::ConnectionInvalid},
                          {10, Code::NodeRetired},     {11, Code::NodeUnreachable},
                          {13, std::nullopt},          {99, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(TunnelProviderError::codeFromRaw(c.raw), c.code) << c.raw;

    const auto retired = TunnelProviderError::make(Code::NodeRetired, "节点已下线");
    EXPECT_EQ(retired, provider(10, "节点已下线"));
    EXPECT_EQ(TunnelProviderError::expiryError(TunnelExpiryReason::ProfileExpired), provider(6, "连接配置已过期"));
}

TEST(TunnelDisconnectReasonReader, ReadingTable) {
    struct Case {
        const char* name;
        std::optional<TunnelSystemError> error;
        std::optional<Reason> expected;
    };
    const Case cases[] = {
        {"no error", std::nullopt, std::nullopt},
        {"code 9", provider(9, "x"), Reason::connectionInvalid()},
        {"code 10", provider(10, "任何文字"), Reason::nodeRetired()},
        {"code 11", provider(11, ""), Reason::nodeUnreachable()},
        {"expiry", TunnelProviderError::expiryError(TunnelExpiryReason::ProfileExpired),
         Reason::other("连接配置已过期")},
        {"unknown code, blank text", provider(99, "  \n "), std::nullopt},
        {"unknown code, text trimmed", provider(99, " 引擎退出\n"), Reason::other("引擎退出")},
        {"provider error one level down", nested(provider(9, "x"), 1), Reason::connectionInvalid()},
        {"provider error fourth in the chain", nested(provider(11, "x"), 3), Reason::nodeUnreachable()},
        {"provider error fifth: the top's underlying text", nested(provider(9, "x"), 4), Reason::other("wrapper 2")},
        {"other error, blank", other(" \n"), std::nullopt},
        {"other error, text", other("  系统断开了连接 "), Reason::other("系统断开了连接")},
        {"other error, its underlying text", other("outer").wrapping(other(" inner ")), Reason::other("inner")},
    };
    for (const Case& c : cases) EXPECT_EQ(TunnelDisconnectReasonReader::reason(c.error), c.expected) << c.name;
}

TEST(TunnelFailureClassifier, ClassificationTable) {
    const std::string fallback = "隧道未能启动，请稍后重试";
    const auto noNetwork = other("无网络", TunnelSystemError::vpnConnectionDomain, 2);
    struct Case {
        const char* name;
        std::optional<TunnelSystemError> error;
        DomainError expected;
    };
    const Case cases[] = {
        {"no error", std::nullopt, DomainError::vpnConfigurationFailed(fallback)},
        {"provider error keeps its blanks", provider(5, " 引擎未能启动 "),
         DomainError::vpnConfigurationFailed(" 引擎未能启动 ")},
        {"provider error fourth in the chain", nested(provider(5, "深处"), 3),
         DomainError::vpnConfigurationFailed("深处")},
        {"provider error fifth is not found", nested(provider(5, "深处"), 4),
         DomainError::vpnConfigurationFailed("top")},
        {"no network wrapping a provider error", noNetwork.wrapping(provider(3, "网络设置失败")),
         DomainError::vpnConfigurationFailed("网络设置失败")},
        {"no network", noNetwork, DomainError::network()},
        {"code 2 of another domain", other("x", "org.example.Other", 2), DomainError::vpnConfigurationFailed("x")},
        {"another code of the connection domain", other(" 配置无效 ", TunnelSystemError::vpnConnectionDomain, 1),
         DomainError::vpnConfigurationFailed("配置无效")},
        {"blank description", other(" \n\t"), DomainError::vpnConfigurationFailed(fallback)},
    };
    for (const Case& c : cases) {
        const DomainError result = TunnelFailureClassifier::classify(c.error);
        EXPECT_EQ(result.kind(), c.expected.kind()) << c.name;
        EXPECT_EQ(result.detail(), c.expected.detail()) << c.name;
    }
    EXPECT_EQ(TunnelFailureClassifier::classify(noNetwork).userMessage(), "网络连接失败，请检查网络后重试");
}

// A start the program ended for its node is that node's failure; every other
// end reads as classify() has it.
TEST(TunnelFailureClassifier, AFailedStartIsTheNodesFailureOnlyForTheNodesCodes) {
    const auto wrapped = [](std::int64_t code) {
        return TunnelSystemError{TunnelSystemError::vpnConnectionDomain, 1, "连接失败", nullptr}.wrapping(
            TunnelSystemError{TunnelFailureClassifier::providerErrorDomain, code, "节点不可达", nullptr});
    };
    for (const std::int64_t code : {9, 10, 11}) {
        EXPECT_EQ(TunnelFailureClassifier::classifyFailedStart(wrapped(code)),
                  DomainError::tunnelConnectFailed("节点不可达"))
            << code;
    }
    // The core or the TUN failing is no fault of the node; nothing or no network as ever.
    EXPECT_EQ(TunnelFailureClassifier::classifyFailedStart(wrapped(5)),
              DomainError::vpnConfigurationFailed("节点不可达"));
    EXPECT_EQ(TunnelFailureClassifier::classifyFailedStart(wrapped(3)),
              DomainError::vpnConfigurationFailed("节点不可达"));
    EXPECT_EQ(TunnelFailureClassifier::classifyFailedStart(std::nullopt),
              DomainError::vpnConfigurationFailed(TunnelFailureClassifier::defaultText));
    EXPECT_EQ(TunnelFailureClassifier::classifyFailedStart(other("无网络", TunnelSystemError::vpnConnectionDomain, 2)),
              DomainError::network());
}

TEST(TunnelSystemError, TravelsAsJSONWithABoundedChain) {
    const auto error = nested(provider(9, "凭据失效"), 2);
    const auto text = JSONCoding::encode(error, false);
    EXPECT_EQ(JSONCoding::decode<TunnelSystemError>(text, false), error);

    TunnelSystemError deep = provider(1, "bottom");
    for (int i = 0; i < 20; ++i) deep = other("level").wrapping(deep);
    const auto read = JSONCoding::decode<TunnelSystemError>(JSONCoding::encode(deep, false), false);
    int depth = 0;
    for (const TunnelSystemError* e = &read; e != nullptr; e = e->underlying.get()) ++depth;
    EXPECT_EQ(depth, TunnelSystemError::maxReadDepth);
    EXPECT_THROW(JSONCoding::decode<TunnelSystemError>(R"({"domain":"d","code":"1","description":""})", false),
                 JSONDecodingError);
}

}  // namespace
}  // namespace qiv
