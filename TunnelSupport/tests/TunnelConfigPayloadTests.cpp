#include "TunnelSupport/Payload/TunnelConfigPayload.h"

#include "TunnelSupport/tests/PayloadSamples.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qiv {
namespace {

using json = nlohmann::json;
using samples::at;

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes encode(const SharedTunnelConfig& config) {
    return TunnelConfigPayload::make(config, at("2024-05-01T10:00:12.700Z")).encoded();
}

// Runs `action` and returns the description of the payload error it throws.
std::string tunnelConfigPayloadRefusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const TunnelConfigPayloadError& error) {
        return error.description();
    }
    return "(accepted)";
}

TEST(TunnelConfigPayload, ErrorTexts) {
    EXPECT_EQ(TunnelConfigPayloadError::payloadTooLarge(1048577, 1048576).description(),
              "连接配置过大（1048577 字节，上限 1048576）");
    EXPECT_EQ(TunnelConfigPayloadError::kernelConfigTooLarge(524289, 524288).description(),
              "内核配置过大（524289 字节，上限 524288）");
    EXPECT_EQ(TunnelConfigPayloadError::unsupportedVersion(3, 2).description(),
              "连接配置格式版本 3 不受支持（扩展支持 2），请更新 App 与系统扩展到同一版本");
    EXPECT_EQ(TunnelConfigPayloadError::malformed("x").description(), "连接配置无法解析：x");
    EXPECT_EQ(TunnelConfigPayloadError::invalidConfig("y").description(), "连接配置不合法：y");
    EXPECT_EQ(TunnelConfigPayloadError::invalidValueType().description(), "连接配置的值类型不对（应为二进制数据）");
}

TEST(TunnelConfigPayload, ValidationTableOnBothSides) {
    struct Case {
        const char* name;
        std::function<void(SharedTunnelConfig&)> change;
        const char* refusal;  // nullptr: accepted
    };
    const std::string bigKernel(524288, 'x');
    const Case cases[] = {
        {"valid", [](SharedTunnelConfig&) {}, nullptr},
        {"kernel of exactly the limit", [&](SharedTunnelConfig& c) { c.xrayConfigJSON = bigKernel; }, nullptr},
        {"kernel one byte over", [&](SharedTunnelConfig& c) { c.xrayConfigJSON = bigKernel + "y"; },
         "内核配置过大（524289 字节，上限 524288）"},
        {"kernel over by a multi-byte character",
         [&](SharedTunnelConfig& c) { c.xrayConfigJSON = bigKernel.substr(2) + "好"; },
         "内核配置过大（524289 字节，上限 524288）"},
        {"oversized blanks fail on size first",
         [](SharedTunnelConfig& c) { c.xrayConfigJSON = std::string(524289, ' '); },
         "内核配置过大（524289 字节，上限 524288）"},
        {"kernel of blanks", [](SharedTunnelConfig& c) { c.xrayConfigJSON = " \n\t\r\n "; },
         "连接配置不合法：内核配置为空"},
        {"server of blanks", [](SharedTunnelConfig& c) { c.serverAddress = "  \n"; }, "连接配置不合法：节点地址为空"},
        {"node id of blanks passes", [](SharedTunnelConfig& c) { c.nodeId = "  "; }, nullptr},
        {"empty node id", [](SharedTunnelConfig& c) { c.nodeId = ""; }, "连接配置不合法：节点标识为空"},
        {"id of 128 characters", [](SharedTunnelConfig& c) { c.configId = std::string(128, '~'); }, nullptr},
        {"id of 129 characters", [](SharedTunnelConfig& c) { c.configId = std::string(129, 'a'); },
         "连接配置不合法：配置标识不合法"},
        {"empty id", [](SharedTunnelConfig& c) { c.configId = ""; }, "连接配置不合法：配置标识不合法"},
        {"id with a space", [](SharedTunnelConfig& c) { c.configId = "a b"; }, "连接配置不合法：配置标识不合法"},
        {"id with a non-ASCII letter", [](SharedTunnelConfig& c) { c.configId = "idé"; },
         "连接配置不合法：配置标识不合法"},
        {"id with DEL", [](SharedTunnelConfig& c) { c.configId = "id\x7f"; }, "连接配置不合法：配置标识不合法"},
        {"MTU 1280", [](SharedTunnelConfig& c) { c.network.mtu = 1280; }, nullptr},
        {"MTU 9000", [](SharedTunnelConfig& c) { c.network.mtu = 9000; }, nullptr},
        {"MTU 1279", [](SharedTunnelConfig& c) { c.network.mtu = 1279; },
         "连接配置不合法：MTU 1279 不在 1280...9000 内"},
        {"MTU 9001", [](SharedTunnelConfig& c) { c.network.mtu = 9001; },
         "连接配置不合法：MTU 9001 不在 1280...9000 内"},
        {"IPv6 interface address", [](SharedTunnelConfig& c) { c.network.ipv4Address = "fd00::1"; },
         "连接配置不合法：虚拟网卡地址或掩码不是 IPv4 地址"},
        {"mask of three parts", [](SharedTunnelConfig& c) { c.network.ipv4SubnetMask = "255.255.0"; },
         "连接配置不合法：虚拟网卡地址或掩码不是 IPv4 地址"},
        {"no DNS", [](SharedTunnelConfig& c) { c.network.dnsServers.clear(); }, nullptr},
        {"empty second DNS entry",
         [](SharedTunnelConfig& c) {
             c.network.dnsServers = {"1.1.1.1", ""};
         },
         "连接配置不合法：DNS 服务器  不是 IP 地址"},
        {"DNS host name", [](SharedTunnelConfig& c) { c.network.dnsServers = {"dns.example"}; },
         "连接配置不合法：DNS 服务器 dns.example 不是 IP 地址"},
    };
    for (const Case& c : cases) {
        SharedTunnelConfig config = samples::validConfig();
        c.change(config);
        const std::string expected = c.refusal ? c.refusal : "(accepted)";
        EXPECT_EQ(tunnelConfigPayloadRefusal([&] { encode(config); }), expected) << "encoding: " << c.name;

        // The reader refuses the same: write the document past the writer's checks.
        json wire{
            {"version", 2}, {"generatedAt", "2024-05-01T10:00:12.000Z"}, {"config", JSONCoding::toJSON(config, false)}};
        // An empty id is the one exception: the reader gives such a document its legacy id.
        const std::string readerExpects = config.configId.empty() ? "(accepted)" : expected;
        EXPECT_EQ(tunnelConfigPayloadRefusal([&] { TunnelConfigPayload::decode(wire.dump()); }), readerExpects)
            << "decoding: " << c.name;
    }
}

TEST(TunnelConfigPayload, DecodingRefusesMalformedInputWithItsText) {
    const std::string noVersion = "连接配置无法解析：缺少版本号或不是 JSON 对象";
    const std::string fields = "连接配置无法解析：字段缺失或类型不对";
    const json config = JSONCoding::toJSON(samples::validConfig(), false);
    struct Case {
        const char* name;
        std::string input;
        std::string refusal;
    };
    const Case cases[] = {
        {"empty", "", noVersion},
        {"array", "[2]", noVersion},
        {"no version", R"({"config":{}})", noVersion},
        {"version as text", R"({"version":"2"})", noVersion},
        {"version as a fraction", R"({"version":2.5})", noVersion},
        {"truncated", R"({"version":2,"config":{)", noVersion},
        {"deeply nested", std::string(100000, '['), noVersion},
        {"version 3", R"({"version":3,"config":"anything"})",
         TunnelConfigPayloadError::unsupportedVersion(3, 2).description()},
        {"version 1", R"({"version":1})", TunnelConfigPayloadError::unsupportedVersion(1, 2).description()},
        {"no generatedAt", json{{"version", 2}, {"config", config}}.dump(), fields},
        {"generatedAt not a date", json{{"version", 2}, {"generatedAt", "noon"}, {"config", config}}.dump(), fields},
        {"no config", json{{"version", 2}, {"generatedAt", "2024-05-01T10:00:00Z"}}.dump(), fields},
        {"config of the wrong shape",
         json{{"version", 2}, {"generatedAt", "2024-05-01T10:00:00Z"}, {"config", {{"nodeId", 1}}}}.dump(), fields},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tunnelConfigPayloadRefusal([&] { TunnelConfigPayload::decode(c.input); }), c.refusal) << c.name;
    }
}

TEST(TunnelConfigPayload, SizeLimitOfTheEncodedPayload) {
    // Padding with blanks keeps the JSON valid whatever its length.
    const Bytes valid = encode(samples::validConfig());
    std::string exact = text(valid);
    exact.append(TunnelConfigPayload::maxEncodedBytes - exact.size(), ' ');
    ASSERT_EQ(exact.size(), 1048576u);
    EXPECT_NO_THROW(TunnelConfigPayload::decode(exact)) << "exactly the limit is parsed";

    const std::string over = std::string(1048577, '!');
    EXPECT_EQ(tunnelConfigPayloadRefusal([&] { TunnelConfigPayload::decode(over); }), "连接配置过大（1048577 字节，上限 1048576）")
        << "refused whatever it holds";

    // A configuration whose core text fits but whose escaping does not.
    SharedTunnelConfig config = samples::validConfig();
    config.xrayConfigJSON = std::string(524288, '"');
    try {
        encode(config);
        ADD_FAILURE() << "encoded";
    } catch (const TunnelConfigPayloadError& error) {
        EXPECT_EQ(error.kind(), TunnelConfigPayloadError::Kind::PayloadTooLarge);
        EXPECT_GT(error.first(), 1048576);
        EXPECT_EQ(error.second(), 1048576);
    }
}

TEST(TunnelConfigPayload, GenerationTimeIsWholeSeconds) {
    const auto payload = TunnelConfigPayload::make(samples::validConfig(), at("2024-05-01T10:00:12.700Z"));
    EXPECT_EQ(payload.version, 2);
    EXPECT_EQ(payload.generatedAt, at("2024-05-01T10:00:12.000Z"));
    const std::string written = text(payload.encoded());
    EXPECT_NE(written.find(R"("generatedAt":"2024-05-01T10:00:12.000Z")"), std::string::npos);
    EXPECT_EQ(written.rfind(R"({"config":{)", 0), 0u);
    EXPECT_EQ(written.substr(written.size() - 12), R"("version":2})");

    json wire = json::parse(written);
    wire["generatedAt"] = "2024-05-01T10:00:12.900Z";
    EXPECT_EQ(TunnelConfigPayload::decode(wire.dump()).generatedAt, at("2024-05-01T10:00:12.000Z"));
    EXPECT_EQ(TunnelConfigPayload::make(samples::validConfig(), at("1969-12-31T23:59:59.500Z")).generatedAt,
              at("1969-12-31T23:59:59.000Z"));
}

TEST(TunnelConfigPayload, GenerationTimesAtTheEdgeOfTheDateRangeStayInside) {
    json wire = json::parse(text(encode(samples::validConfig())));
    for (const char* time : {"1012-05-01T10:00:00.000Z", "9999-12-31T23:59:59.999Z"}) {
        wire["generatedAt"] = time;
        const auto payload = TunnelConfigPayload::decode(wire.dump());
        EXPECT_EQ(unixMilliseconds(payload.generatedAt) % 1000, 0) << time;
        EXPECT_EQ(TunnelConfigPayload::decode(payload.encoded()), payload) << time;
    }
}

TEST(TunnelConfigPayload, RoundTrip) {
    const auto payload = TunnelConfigPayload::make(samples::validConfig(), at("2024-05-01T10:00:12.700Z"));
    EXPECT_EQ(TunnelConfigPayload::decode(payload.encoded()), payload);
}

TEST(TunnelConfigPayload, ConfigIdRule) {
    EXPECT_TRUE(TunnelConfigPayload::isValidConfigId("!"));
    EXPECT_TRUE(TunnelConfigPayload::isValidConfigId(std::string(128, 'z')));
    EXPECT_FALSE(TunnelConfigPayload::isValidConfigId(std::string(129, 'z')));
    EXPECT_FALSE(TunnelConfigPayload::isValidConfigId(""));
    EXPECT_FALSE(TunnelConfigPayload::isValidConfigId("a\tb"));
    EXPECT_FALSE(TunnelConfigPayload::isValidConfigId(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace qiv
