#include "TunnelSupport/Policy/KernelConfigPolicy.h"

#include "VPNKit/Config/XrayConfigBuilder.h"
#include "VPNKit/tests/TunnelProfileSamples.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

namespace qiv {
namespace {

namespace Policy = KernelConfigPolicy;
using Violation = Policy::Violation;
using json = nlohmann::json;

constexpr const char* tun = R"({"protocol":"tun","port":0,"tag":"tun-in"})";
constexpr const char* outbound = R"({"protocol":"freedom","tag":"direct"})";

// A document with the given root members added to a valid one.
std::string doc(const std::string& extraMembers = "", const std::string& inbounds = std::string("[") + tun + "]",
                const std::string& outbounds = std::string("[") + outbound + "]") {
    return R"({"inbounds":)" + inbounds + R"(,"outbounds":)" + outbounds + extraMembers + "}";
}

std::optional<Violation> refusal(const std::string& text) {
    try {
        Policy::prepare(text);
    } catch (const Violation& violation) {
        return violation;
    }
    return std::nullopt;
}

TEST(KernelConfigPolicy, Refusals) {
    struct Case {
        std::string text;
        Violation violation;
        std::string description;
    };
    const Case cases[] = {
        {"[]", Violation::notJSONObject(), "内核配置不是 JSON 对象"},
        {"1", Violation::notJSONObject(), "内核配置不是 JSON 对象"},
        {"{", Violation::notJSONObject(), "内核配置不是 JSON 对象"},
        {"{}", Violation::noOutbounds(), "内核配置没有出站"},
        {R"({"outbounds":)" + std::string(600, '[') + std::string(600, ']') + "}", Violation::notJSONObject(),
         "内核配置不是 JSON 对象"},
        {R"({"Log":{},"log":{},"zzz":1})", Violation::caseInsensitiveDuplicateKey("$", "log"),
         "内核配置在 $ 有忽略大小写后重复的键「log」"},
        {doc(R"(,"log":{"a":1},"log":{"a":2})"), Violation::caseInsensitiveDuplicateKey("$", "log"),
         "内核配置在 $ 有忽略大小写后重复的键「log」"},
        {doc("", "[{\"protocol\":\"tun\",\"settings\":{\"x\":1,\"x\":2}}]"),
         Violation::caseInsensitiveDuplicateKey("$.inbounds[0].settings", "x"),
         "内核配置在 $.inbounds[0].settings 有忽略大小写后重复的键「x」"},
        {doc("", std::string("[") + tun + "]", R"([{"a":[1,{"s":[]}]},{"settings":{"WebHook":"u"}}])"),
         Violation::disallowedKey("$.outbounds[1].settings", "WebHook"),
         "系统扩展不允许内核配置中的「WebHook」（位置 $.outbounds[1].settings）"},
        {doc(R"(,"routing":{"ké":1})"), Violation::nonASCIIKey("$.routing"),
         "内核配置的键名含非 ASCII 字符（位置 $.routing）"},
        {doc(R"(,"routing":{"x":{"customSockopt":1}})"), Violation::disallowedKey("$.routing.x", "customSockopt"),
         "系统扩展不允许内核配置中的「customSockopt」（位置 $.routing.x）"},
        {doc(R"(,"dns":{"servers":[{"Type":"XiCmP"}]})"), Violation::disallowedMask("$.dns.servers[0]"),
         "系统扩展不允许 xicmp（位置 $.dns.servers[0]）"},
        {doc(R"(,"api":{})"), Violation::disallowedTopLevelKey("api"), "系统扩展不允许内核配置顶层的「api」"},
        {doc("", std::string("[") + tun + "]", "[]"), Violation::noOutbounds(), "内核配置没有出站"},
        {doc("", std::string("[") + tun + "]", "{}"), Violation::noOutbounds(), "内核配置没有出站"},
        {doc("", std::string("[") + tun + "," + tun + "]"), Violation::multipleInbounds(2),
         "系统扩展只允许一个 tun 入站（实际 2 个）"},
        {doc("", tun), Violation::missingTunInbound(), "内核配置没有 tun 入站"},
        {doc("", "[]"), Violation::missingTunInbound(), "内核配置没有 tun 入站"},
        {doc("", R"([{"protocol":"socks","port":1080}])"), Violation::disallowedInbound("socks"),
         "系统扩展只允许 tun 入站，拒绝「socks」入站"},
        {doc("", R"([{"protocol":7}])"), Violation::disallowedInbound("未知"),
         "系统扩展只允许 tun 入站，拒绝「未知」入站"},
        {doc("", "[3]"), Violation::disallowedInbound("未知"), "系统扩展只允许 tun 入站，拒绝「未知」入站"},
        {doc("", R"([{"protocol":"tun","listen":"0.0.0.0"}])"), Violation::disallowedTunInboundKey("listen"),
         "tun 入站不允许「listen」"},
        {doc("", R"([{"protocol":"tun","port":10808}])"), Violation::tunInboundPort(), "tun 入站的 port 只能为 0"},
        {doc("", R"([{"protocol":"tun","port":"0"}])"), Violation::tunInboundPort(), "tun 入站的 port 只能为 0"},
        {doc("", R"([{"protocol":"tun","port":false}])"), Violation::tunInboundPort(), "tun 入站的 port 只能为 0"},
        {doc("", R"([{"protocol":"tun","port":null}])"), Violation::tunInboundPort(), "tun 入站的 port 只能为 0"},
    };
    for (const Case& c : cases) {
        const auto found = refusal(c.text);
        ASSERT_TRUE(found.has_value()) << c.text;
        EXPECT_EQ(*found, c.violation) << c.text;
        EXPECT_EQ(found->description(), c.description) << c.text;
        EXPECT_STREQ(found->what(), c.description.c_str());
    }
}

TEST(KernelConfigPolicy, SizeLimit) {
    // Padding inside a string member keeps the document valid at any length.
    const auto ofLength = [](std::size_t length) {
        const std::string head = doc(R"(,"routing":{"pad":")");
        std::string text = head.substr(0, head.size() - 1);
        text += std::string(length - text.size() - 3, 'x') + "\"}}";
        EXPECT_EQ(text.size(), length);
        return text;
    };
    EXPECT_EQ(refusal(ofLength(524289)), Violation::tooLarge(524289, 524288));
    EXPECT_EQ(Violation::tooLarge(524289, 524288).description(), "内核配置过大（524289 字节，上限 524288）");
    EXPECT_EQ(refusal(ofLength(524288)), std::nullopt);
}

// Runs `work` in a child whose data (heap and private mappings) may grow by
// at most `room` bytes; true when it finished and returned true.
bool runsWithin(std::size_t room, const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::ifstream status("/proc/self/status");
        std::size_t dataKiB = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmData:", 0) == 0) dataKiB = std::stoul(line.substr(7));
        }
        const rlim_t limit = static_cast<rlim_t>(dataKiB) * 1024 + room;
        const struct rlimit data = {limit, limit};
        if (dataKiB == 0 || ::setrlimit(RLIMIT_DATA, &data) != 0) ::_exit(3);
        try {
            ::_exit(work() ? 0 : 1);
        } catch (...) {
            ::_exit(2);  // out of memory, or a refusal the work did not expect
        }
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The policy's memory stays near the size of its input: a configuration as
// large as allowed, as deep as allowed, with the longest keys that fit, is
// checked (and refused at its deepest point with the full path) within a
// small multiple of its size. Paths written out per level cost hundreds of
// megabytes here.
TEST(KernelConfigPolicy, MemoryStaysNearTheSizeOfTheInput) {
    const std::size_t depth = 500;
    const std::size_t keyLength = (Policy::maxBytes - doc().size() - 64) / depth - 5;
    const std::string key(keyLength, 'k');
    const auto deep = [&](const std::string& innermost) {
        std::string nested;
        for (std::size_t i = 0; i < depth; ++i) nested += "{\"" + key + "\":";
        nested += innermost;
        nested += std::string(depth, '}');
        return doc(R"(,"routing":)" + nested);
    };
    const std::string accepted = deep("{}");
    const std::string refused = deep(R"({"webhook":1})");
    ASSERT_LE(refused.size(), Policy::maxBytes);
    ASSERT_GT(refused.size(), Policy::maxBytes * 9 / 10);

    EXPECT_TRUE(runsWithin(64 << 20, [&] { return !Policy::prepare(accepted).empty(); }));
    EXPECT_TRUE(runsWithin(64 << 20, [&] {
        const auto violation = refusal(refused);
        return violation && violation->kind() == Violation::Kind::DisallowedKey &&
               violation->path().size() == 1 + 8 + depth * (1 + keyLength);  // "$" ".routing" then each level
    }));
    // The same within reach of the parent: the limit is what told them apart.
    EXPECT_EQ(refusal(refused)->path().substr(0, 11 + keyLength), "$.routing." + key + ".");
}

TEST(KernelConfigPolicy, AcceptedTextIsNormalised) {
    const std::string input =
        R"({"routing":{"rules":[{"b":1,"a":"x/y"}]},"outbounds":[{"tag":"direct","protocol":"freedom"}],)"
        R"("inbounds":[{"tag":"tun-in","protocol":"tun"}],"log":{"loglevel":"debug","access":"/tmp/a"},)"
        R"("dns":{"servers":[{"type":"udp"}]}})";
    const std::string out = Policy::prepare(input);
    EXPECT_EQ(out, R"({"dns":{"servers":[{"type":"udp"}]},"inbounds":[{"protocol":"tun","tag":"tun-in"}],)"
                   R"("log":{"access":"none","error":"none","loglevel":"warning"},)"
                   R"("outbounds":[{"protocol":"freedom","tag":"direct"}],"routing":{"rules":[{"a":"x/y","b":1}]}})");
    EXPECT_EQ(json::parse(Policy::prepare(doc()))["log"], json::parse(Policy::enforcedLog)) << "log added when missing";
    EXPECT_NO_THROW(Policy::prepare(doc("", R"([{"protocol":"tun","port":0.0}])")));
}

TEST(KernelConfigPolicy, BuiltDocumentPassesWithOnlyItsLogChanged) {
    const std::string built = XrayConfigBuilder::build(samples::outboundProfile(TunnelProfile::RoutingMode::Rule),
                                                       std::nullopt, XrayConfigBuilder::LogLevel::Info);
    json expected = json::parse(built);
    expected["log"] = json::parse(Policy::enforcedLog);
    EXPECT_EQ(json::parse(Policy::prepare(built)), expected);
}

TEST(KernelConfigPolicy, PrepareForKernel) {
    std::string seen;
    const std::string out = Policy::prepareForKernel(doc(), [&](const std::string& text) { seen = text; });
    EXPECT_EQ(seen, out);
    EXPECT_THROW(Policy::prepareForKernel(doc(), [](const std::string&) { throw std::runtime_error("kernel"); }),
                 std::runtime_error);
    bool called = false;
    EXPECT_THROW(Policy::prepareForKernel("[]", [&](const std::string&) { called = true; }), Violation);
    EXPECT_FALSE(called) << "a refused text never reaches the kernel";
}

}  // namespace
}  // namespace qiv
