#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "ShellFeature/Pages/SidebarDestination.h"
#include "ShellFeature/State/ShellAccountSummary.h"
#include "ShellFeature/State/TrayConnectionSummary.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using F = DesignFrame;
using D = SidebarDestination;

std::string text(const QString& value) {
    return value.toStdString();
}

TEST(DesignFrameCodes, ExactAndUpperCase) {
    EXPECT_EQ(allDesignFrames.front(), F::M01);
    for (const F frame : allDesignFrames) EXPECT_EQ(fromWire<F>(toWire(frame)), frame);
    for (const char* code : {"m01", "M05", "M1", "M001", " M01", ""})
        EXPECT_EQ(fromWire<F>(code), std::nullopt) << code;
    EXPECT_EQ(toWire(F::M35), "M35");
}

TEST(DesignFrameFacts, Breadcrumbs) {
    const struct {
        F frame;
        QStringList segments;
    } cases[] = {
        {F::M04, {QStringLiteral("节点"), QStringLiteral("中国大陆")}},
        {F::M01, {QStringLiteral("主页")}},
        {F::M12, {}},
        {F::M17, {QStringLiteral("搜索浏览 · 无痕窗口")}},
        {F::M34, {QStringLiteral("设置"), QStringLiteral("快捷键")}},
    };
    for (const auto& c : cases) EXPECT_EQ(breadcrumb(c.frame), c.segments) << toWire(c.frame);
}

TEST(DesignFrameFacts, OtherWindowsHaveNoOwnerNorTitle) {
    for (const F frame : allDesignFrames) {
        const bool main = window(frame) == DesignFrameWindow::Main;
        EXPECT_EQ(sidebarOwner(frame).has_value(), main) << toWire(frame);
        EXPECT_EQ(title(frame).has_value(), main) << toWire(frame);
        // Only a title with a "/" has a page above it, which has the same owner
        // and whose title ends with the first segment ("选择节点" above "节点").
        const bool nested = title(frame).value_or(QString()).contains(u'/');
        EXPECT_EQ(breadcrumbParent(frame).has_value(), nested) << toWire(frame);
        if (const auto parent = breadcrumbParent(frame)) {
            EXPECT_EQ(sidebarOwner(*parent), sidebarOwner(frame)) << toWire(frame);
            EXPECT_TRUE(title(*parent)->endsWith(breadcrumb(frame).value(0))) << toWire(frame);
        }
    }
    EXPECT_EQ(window(F::M11), DesignFrameWindow::Login);
    EXPECT_EQ(window(F::M12), DesignFrameWindow::MenuBar);
    EXPECT_EQ(window(F::M13), DesignFrameWindow::Onboarding);
    EXPECT_EQ(text(implementationStep(F::M33)), "第二版");
    EXPECT_EQ(text(nodeId(F::M35)), "18:6272");
    EXPECT_EQ(text(subject(F::M12)), "菜单栏 + 通知");
}

TEST(SidebarDestinations, Members) {
    const struct {
        D destination;
        const char* word;
        const char* title;
        const char* hint;
        std::optional<F> root;
        const char* rootTitle;
    } cases[] = {
        {D::Browser, "browser", "Qiv", "Ctrl+1", F::M06, "搜索浏览"},
        {D::Collections, "collections", "收藏", "Ctrl+2", std::nullopt, "收藏"},
        {D::VPN, "vpn", "VPN", "Ctrl+3", F::M01, "主页"},
        {D::Me, "me", "我的", "Ctrl+4", F::M21, "个人中心"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(allSidebarDestinations[i], c.destination);
        EXPECT_EQ(toWire(c.destination), c.word);
        EXPECT_EQ(fromWire<D>(c.word), c.destination);
        EXPECT_EQ(text(title(c.destination)), c.title);
        EXPECT_EQ(shortcutNumber(c.destination), static_cast<int>(i) + 1);
        EXPECT_EQ(text(shortcutHint(c.destination)), c.hint);
        EXPECT_EQ(rootFrame(c.destination), c.root);
        EXPECT_EQ(text(rootTitle(c.destination)), c.rootTitle);
    }
    EXPECT_EQ(fromWire<D>("Browser"), std::nullopt);
    EXPECT_EQ(fromWire<D>("VPN"), std::nullopt);
}

TEST(TrayStatuses, TextsAndPlaceholders) {
    EXPECT_EQ(text(accessibilityLabel(TrayStatus::Connected)), "Qiv浏览器 · 已连接");
    // The ellipsis character, not three full stops.
    EXPECT_EQ(text(accessibilityLabel(TrayStatus::Connecting)), "Qiv浏览器 · 正在连接…");
    EXPECT_TRUE(breathes(TrayStatus::Connecting));
    EXPECT_FALSE(breathes(TrayStatus::Connected));
    EXPECT_EQ(iconStyle(TrayStatus::Failed), TrayIconStyle::Slashed);

    const auto connected = TrayConnectionSummary::placeholder(TrayStatus::Connected);
    EXPECT_TRUE(connected.isOn);
    EXPECT_FALSE(connected.isToggleEnabled);
    EXPECT_EQ(text(connected.nodeTitle), "自动极速");
    const auto failed = TrayConnectionSummary::placeholder(TrayStatus::Failed);
    EXPECT_FALSE(failed.isOn);
    EXPECT_EQ(text(failed.statusText), "连接失败");

    auto absent = connected;
    auto empty = connected;
    empty.nodeSubtitle = QString();
    EXPECT_NE(absent, empty);

    EXPECT_EQ(text(ShellAccountSummary::placeholder().displayName), "Qiv 用户");
    EXPECT_EQ(ShellAccountSummary::placeholder().statusLine, std::nullopt);
}

}  // namespace
}  // namespace qiv
