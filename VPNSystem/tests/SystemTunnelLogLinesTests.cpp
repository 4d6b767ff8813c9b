#include "TestSupport/LogCapture.h"
#include "VPNSystem/HandOff/TunnelConfigHandoff.h"
#include "VPNSystem/HandOff/TunnelConfigServiceClient.h"
#include "VPNSystem/tests/SystemTunnelFakes.h"

#include <gtest/gtest.h>

#include <functional>

namespace qiv {
namespace {

using namespace test;

// The controller's log lines, written out whole: a value joined in with the
// stream operator would gain a space on each side.
TEST(SystemTunnelLogLines, AreWrittenExactlyAsWorded) {
    struct Case {
        const char* name;
        std::function<void(ControllerRig&)> act;
        QString line;
    };
    const auto renewal = [](ControllerRig& rig, std::int64_t generation) {
        auto profile = rig.profile();
        profile.expiresAt = rig.clock.now() + std::chrono::hours(2);
        (void)runTask(rig.controller->updateActiveProfile(profile, generation));
    };
    const std::vector<Case> cases{
        {"a start whose configuration went through the service", [](ControllerRig& rig) { rig.connectOnce(); },
         QStringLiteral("已请求启动隧道：jp-tokyo-01，配置经 配置服务")},
        {"a start whose configuration rode in the start options",
         [](ControllerRig& rig) {
             rig.withoutService();
             rig.connectOnce();
         },
         QStringLiteral("已请求启动隧道：jp-tokyo-01，配置经 options")},
        {"no configuration service",
         [](ControllerRig& rig) {
             rig.withoutService();
             rig.connectOnce();
         },
         QStringLiteral("配置服务下发不可用（没有配置服务名或 App 未签名），改经 options 传连接配置")},
        {"a renewal the guard refuses",
         [&](ControllerRig& rig) {
             rig.connectOnce();
             renewal(rig, 0);
         },
         QStringLiteral("放弃写回续取的连接配置：generationChanged")},
        {"a reload the tunnel does not confirm",
         [&](ControllerRig& rig) {
             rig.connectOnce();
             rig.session->replies = {reply(TunnelMessageResponse::failure("busy"))};
             renewal(rig, 1);
         },
         QStringLiteral(R"(扩展未确认重新读取配置：{"failure":{"_0":"busy"}})")},
        {"a removal that cannot read the configuration",
         [](ControllerRig& rig) {
             rig.managers.loadFails = true;
             runTask(rig.controller->disconnectAndRemoveConfiguration());
         },
         QStringLiteral("读取 VPN 配置失败，按有配置处理：读不到")},
        {"a removal that cannot save the metadata",
         [](ControllerRig& rig) {
             rig.managers.install();
             rig.managers.saveFails = true;
             runTask(rig.controller->disconnectAndRemoveConfiguration());
         },
         QStringLiteral("去掉 meta 的 configId 失败（root 存储仍经配置服务清除）：过期")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        LogCapture log;
        c.act(rig);
        std::vector<QString> vpnLines;
        for (const auto& line : log.lines()) {
            if (line.category == QStringLiteral("com.veltrasso.client.vpn")) vpnLines.push_back(line.text);
        }
        EXPECT_NE(std::find(vpnLines.begin(), vpnLines.end(), c.line), vpnLines.end())
            << c.line.toStdString() << "\nlogged:\n"
            << log.joined().toStdString();
    }
}

TEST(SystemTunnelTexts, TheConfigurationServiceTextsKeepTheirWording) {
    EXPECT_STREQ(TunnelConfigServiceClient::unsignedText, "App 未签名，不建立配置服务连接");
    EXPECT_STREQ(TunnelConfigHandoff::noServiceText, "配置服务下发不可用");
    EXPECT_STREQ(TunnelConfigHandoff::refusedText, "隧道程序拒绝了连接配置，请更新到最新版本后重试");
}

}  // namespace
}  // namespace qiv
