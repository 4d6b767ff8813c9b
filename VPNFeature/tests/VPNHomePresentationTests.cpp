#include "VPNFeature/Presentation/FlagEmoji.h"
#include "VPNFeature/tests/VPNModelFixture.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Phase = VPNHomeModel::Phase;
using Tone = NetworkRow::Tone;
using StepState = AuthorizationGuideStep::State;

enum class Reach {
    Idle,
    IdleWithError,
    Preparing,
    Connecting,
    ConnectingWithNode,
    AwaitingPrompt,
    AwaitingSystem,
    Retrying,
    Connected,
    ConnectedWithIP,
    ConnectedFetching,
    Reasserting,
    Disconnecting
};

struct VPNHomePresentationTest : VPNModelFixture {
    // Brings the model to `where` through its real inputs: the status stream,
    // connect attempts and their stages.
    void reach(Reach where) {
        nodes.profiles.clear();
        nodes.profileDelay = 0s;
        nodes.exitIPDelay = 0s;
        build();
        tunnel.summary = runningSummary("n1");
        runTask(model->start());
        const Date now = clock.now();
        switch (where) {
            case Reach::Idle: return;
            case Reach::IdleWithError:
                nodes.profiles.push_back(std::make_exception_ptr(DomainError::network()));
                model->connection().connect(false, "user");
                advance(1s);
                return;
            case Reach::Connected:
            case Reach::ConnectedWithIP:
            case Reach::ConnectedFetching:
            case Reach::Reasserting:
            case Reach::Disconnecting:
                nodes.exitIPDelay = where == Reach::ConnectedFetching ? 100s : 0s;
                tunnel.report(VPNStatus::connected(now - 65s));
                settle();
                if (where == Reach::ConnectedWithIP || where == Reach::ConnectedFetching)
                    model->connection().refreshExitIP();
                if (where == Reach::Reasserting) tunnel.report(VPNStatus::reasserting());
                if (where == Reach::Disconnecting) tunnel.report(VPNStatus::disconnecting());
                settle();
                return;
            default: break;
        }
        nodes.profileDelay = 100s;
        nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
        model->connection().connect(false, "user");
        settle();
        clock.advance(3s);
        const int number = model->connection().attempt();
        switch (where) {
            case Reach::Connecting: tunnel.report(VPNStatus::connecting()); break;
            case Reach::ConnectingWithNode:
                model->connection().handle(ConnectStage::nodeAssigned(nodeOf("n1"), TunnelProfile::RoutingMode::Rule),
                                           number);
                tunnel.report(VPNStatus::connecting());
                break;
            case Reach::AwaitingPrompt:
                model->connection().handle(ConnectStage::awaitingUser(ConnectUserStep::PermissionPrompt), number);
                break;
            case Reach::AwaitingSystem:
                model->connection().handle(ConnectStage::awaitingUser(ConnectUserStep::SystemPermission), number);
                break;
            case Reach::Retrying: model->connection().handle(ConnectStage::retrying(1, 2), number); break;
            default: break;
        }
        settle();
    }
};

TEST_F(VPNHomePresentationTest, PhaseTable) {
    struct Case {
        const char* name;
        Reach where;
        const char* pill;
        StatusTone tone;
        const char* button;
        const char* label;
        bool canPress;
        const char* detail;
        bool detailIsError;
        const char* timer;
        bool muted;
        std::vector<NetworkRow> rows;
        bool hint;
        bool canRefresh;
    };
    const NetworkRow dnsIdle{"DNS 防泄露", "连接后生效", Tone::Muted};
    const std::vector<NetworkRow> switching{{"出口 IP", "获取中…", Tone::Muted},
                                            {"DNS 防泄露", "切换中…", Tone::Muted}};
    const NetworkRow dnsOn{"DNS 防泄露", "已生效", Tone::Success};
    const char* connecting = "正在建立加密通道…";
    const std::vector<Case> cases{
        {"idle",
         Reach::Idle,
         "未连接 · 真实 IP 已暴露",
         StatusTone::Danger,
         "点击连接",
         "连接 VPN",
         true,
         "连接后访问海外网站将隐藏真实 IP 并加密传输",
         false,
         "--:--:--",
         false,
         {dnsIdle},
         true,
         false},
        {"idle with error",
         Reach::IdleWithError,
         "未连接 · 真实 IP 已暴露",
         StatusTone::Danger,
         "点击连接",
         "连接 VPN",
         true,
         "网络连接失败，请检查网络后重试",
         true,
         "--:--:--",
         false,
         {dnsIdle},
         true,
         false},
        {"preparing", Reach::Preparing, connecting, StatusTone::Brand, "连接中…", "正在连接，点击取消", true,
         "正在匹配最佳节点，请稍候", false, "00:00:03", false, switching, true, false},
        {"connecting", Reach::Connecting, connecting, StatusTone::Brand, "连接中…", "正在连接，点击取消", true,
         "正在建立加密通道，请稍候", false, "00:00:03", false, switching, true, false},
        {"connecting to a node", Reach::ConnectingWithNode, connecting, StatusTone::Brand, "连接中…",
         "正在连接，点击取消", true, "正在与 日本 · 东京 建立加密通道，请稍候…", false, "00:00:03", false, switching,
         true, false},
        {"awaiting the prompt", Reach::AwaitingPrompt, connecting, StatusTone::Brand, "连接中…", "正在连接，点击取消",
         true, "请按提示完成系统授权", false, "00:00:00", false, switching, true, false},
        {"awaiting the system", Reach::AwaitingSystem, connecting, StatusTone::Brand, "连接中…", "正在连接，点击取消",
         true, "请按提示完成系统授权", false, "00:00:00", false, switching, true, false},
        {"retrying", Reach::Retrying, connecting, StatusTone::Brand, "连接中…", "正在连接，点击取消", true,
         "当前节点不可用，正在切换其他节点（1/2）", false, "00:00:03", false, switching, true, false},
        {"connected, nothing fetched",
         Reach::Connected,
         "已连接 · 海外流量已加密",
         StatusTone::Success,
         "已连接",
         "断开 VPN",
         true,
         "海外流量加密中",
         false,
         "00:01:05",
         false,
         {{"当前位置", "日本 · 东京", Tone::Normal}, dnsOn},
         false,
         true},
        {"connected with the exit IP",
         Reach::ConnectedWithIP,
         "已连接 · 海外流量已加密",
         StatusTone::Success,
         "已连接",
         "断开 VPN",
         true,
         "出口 IP 203.0.*.* · 海外流量加密中",
         false,
         "00:01:05",
         false,
         {{"出口 IP", "203.0.*.*", Tone::Success}, {"当前位置", "日本 · 东京", Tone::Normal}, dnsOn},
         false,
         true},
        {"connected, fetching",
         Reach::ConnectedFetching,
         "已连接 · 海外流量已加密",
         StatusTone::Success,
         "已连接",
         "断开 VPN",
         true,
         "海外流量加密中",
         false,
         "00:01:05",
         false,
         {{"出口 IP", "获取中…", Tone::Muted}, {"当前位置", "日本 · 东京", Tone::Normal}, dnsOn},
         false,
         false},
        {"reasserting", Reach::Reasserting, "网络切换，正在重新连接…", StatusTone::Brand, "连接中…",
         "正在连接，点击取消", true, "网络发生变化，正在恢复连接", false, "00:01:05", false, switching, true, false},
        {"disconnecting",
         Reach::Disconnecting,
         "正在断开连接…",
         StatusTone::Warning,
         "断开中…",
         "正在断开",
         false,
         "正在安全关闭隧道，稍后恢复本地网络",
         false,
         "00:01:05",
         true,
         {dnsIdle},
         true,
         false},
    };
    NodeCatalog catalog;
    catalog.nodes = {nodeOf("n1")};
    nodes.catalog = catalog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reach(c.where);
        EXPECT_EQ(VPNHomePresentation::pillText(model->state()), QString::fromUtf8(c.pill));
        EXPECT_EQ(VPNHomePresentation::pillTone(model->state()), c.tone);
        EXPECT_EQ(VPNHomePresentation::buttonTitle(model->state()), QString::fromUtf8(c.button));
        EXPECT_EQ(VPNHomePresentation::buttonAccessibilityLabel(model->state()), QString::fromUtf8(c.label));
        EXPECT_EQ(VPNHomePresentation::canPressButton(model->state(), model->connection().isRateLimited()), c.canPress);
        EXPECT_EQ(VPNHomePresentation::detailText(model->state(), model->nodeChoice().state()),
                  QString::fromUtf8(c.detail));
        EXPECT_EQ(VPNHomePresentation::detailIsError(model->state()), c.detailIsError);
        // Time passes while disconnecting: the frozen time stays.
        EXPECT_EQ(VPNHomePresentation::timerText(model->state(), clock.now() + (c.muted ? 30s : 0s)),
                  QString::fromUtf8(c.timer));
        EXPECT_EQ(VPNHomePresentation::timerIsMuted(model->state()), c.muted);
        EXPECT_EQ(VPNHomePresentation::networkRows(model->state(), model->nodeChoice().state()), c.rows);
        EXPECT_EQ(VPNHomePresentation::networkHint(model->state()).has_value(), c.hint);
        if (c.hint)
            EXPECT_EQ(*VPNHomePresentation::networkHint(model->state()),
                      QStringLiteral("连接后显示出口 IP 与所在位置"));
        EXPECT_EQ(VPNHomePresentation::canRefreshNetwork(model->state(), model->nodeChoice().state()), c.canRefresh);
        model.reset();
    }
}

TEST_F(VPNHomePresentationTest, NodePillTable) {
    Node down = nodeOf("jp9");
    down.available = false;
    struct Case {
        const char* name;
        std::optional<PinnedScope> pinned;
        bool withProfile;
        bool catalogLoading;
        NodePill pill;
    };
    const std::vector<Case> cases{
        {"no profile yet", std::nullopt, false, false, NodePill::loading()},
        {"nothing pinned", std::nullopt, true, false, NodePill::automatic()},
        {"catalogue loading", std::nullopt, true, true, NodePill::loading()},
        {"node found", PinnedScope{PinScope::Node, "n1", {}, {}}, true, false,
         NodePill::region("JP", "日本 · 东京", "已固定", false)},
        {"node out of service", PinnedScope{PinScope::Node, "jp9", {}, {}}, true, false,
         NodePill::region("JP", "日本 · 东京", "已固定", true)},
        {"node missing, country known", PinnedScope{PinScope::Node, "zz", "US", {}}, true, false,
         NodePill::region("US", "美国", "已固定", true)},
        {"node missing, no country", PinnedScope{PinScope::Node, "zz", {}, {}}, true, false,
         NodePill::region(std::nullopt, "已固定的服务器", "已固定", true)},
        {"country", PinnedScope{PinScope::Country, {}, "JP", {}}, true, false,
         NodePill::region("JP", "日本", "已固定", false)},
        {"country without a code", PinnedScope{PinScope::Country, {}, {}, {}}, true, false,
         NodePill::region(std::nullopt, "已固定的服务器", "已固定", false)},
        {"province known", PinnedScope{PinScope::Province, {}, {}, "GD"}, true, false,
         NodePill::region("CN", "中国大陆 · 广东", "已固定", false)},
        {"province unknown", PinnedScope{PinScope::Province, {}, {}, "XX"}, true, false,
         NodePill::region("CN", "中国大陆", "已固定", false)},
        {"unknown scope", PinnedScope{PinScope::Unknown, {}, "JP", {}}, true, false,
         NodePill::region(std::nullopt, "已固定的服务器", "已固定", false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NodeCatalog catalog;
        Node gd = nodeOf("gd1", "CN");
        gd.provinceCode = "GD";
        gd.provinceName = "广东";
        Node n1 = nodeOf("n1");
        n1.available = true;
        catalog.nodes = {n1, down, gd};
        catalog.pinned = c.pinned;
        nodes.catalog = catalog;
        build();
        if (c.withProfile) runTask(model->start());
        if (c.catalogLoading) {
            model->resetForSignOut(false);
            runTask(model->nodeChoice().reloadProfile());
            nodes.catalogDelay = 10s;
            (void)begin(model->nodeChoice().reloadCatalog());
            settle();
        }
        EXPECT_EQ(VPNHomePresentation::nodePill(model->state(), model->nodeChoice().state()), c.pill);
        // Lets the held load end rather than leave its frame suspended for good.
        clock.advance(10s);
        settle();
        nodes.catalogDelay = 0s;
        model.reset();
    }
    // A failed profile load reads as automatic.
    account.failure = DomainError::network();
    build();
    runTask(model->nodeChoice().reloadProfile());
    EXPECT_EQ(VPNHomePresentation::nodePill(model->state(), model->nodeChoice().state()), NodePill::automatic());
}

TEST_F(VPNHomePresentationTest, ActiveNodeWinsWhileNotIdle) {
    NodeCatalog catalog;
    catalog.pinned = PinnedScope{PinScope::Country, {}, "US", {}};
    nodes.catalog = catalog;
    reach(Reach::ConnectingWithNode);
    EXPECT_EQ(VPNHomePresentation::nodePill(model->state(), model->nodeChoice().state()),
              NodePill::region("JP", "日本 · 东京", "已固定", false));
}

TEST_F(VPNHomePresentationTest, AuthorizationGuideTable) {
    struct Case {
        const char* name;
        TunnelProgramApproval approval;
        bool configured;
        bool installed;
        bool waiting;
        AuthorizationGuidePage page;
        const char* title;
        const char* hint;
        const char* firstDetail;
        std::array<StepState, 4> states;
    };
    using S = StepState;
    const char* extensionTitle = "允许「Qiv 浏览器」安装隧道程序";
    const char* configurationTitle = "允许「Qiv 浏览器」添加 VPN 配置";
    const char* extensionHint = "点「去授权」后，按提示在「系统授权对话框（输入管理员密码）」中允许";
    const char* extensionWaitingHint =
        "请在「系统授权对话框（输入管理员密码）」中允许「Qiv 浏览器」。批准后会自动继续。";
    const std::vector<Case> cases{
        {"unknown",
         TunnelProgramApproval::unknown(),
         false,
         true,
         false,
         AuthorizationGuidePage::tunnelProgram(false),
         extensionTitle,
         extensionHint,
         "首次使用需要管理员授权",
         {S::Current, S::Pending, S::Pending, S::Pending}},
        {"not installed, waiting",
         TunnelProgramApproval::notInstalled(),
         false,
         true,
         true,
         AuthorizationGuidePage::tunnelProgram(true),
         extensionTitle,
         extensionWaitingHint,
         "首次使用需要管理员授权",
         {S::Current, S::Pending, S::Pending, S::Pending}},
        {"awaiting approval",
         TunnelProgramApproval::awaitingApproval(),
         false,
         true,
         false,
         AuthorizationGuidePage::tunnelProgram(false),
         extensionTitle,
         extensionHint,
         "等待在系统授权对话框中允许",
         {S::Current, S::Pending, S::Pending, S::Pending}},
        {"approved",
         TunnelProgramApproval::approved(),
         false,
         true,
         false,
         AuthorizationGuidePage::vpnConfiguration(false),
         configurationTitle,
         "VPN 配置保存在隧道程序中，不会再弹出对话框",
         "已允许",
         {S::Done, S::Current, S::Pending, S::Pending}},
        {"approved, waiting",
         TunnelProgramApproval::approved(),
         false,
         true,
         true,
         AuthorizationGuidePage::vpnConfiguration(true),
         configurationTitle,
         "正在保存 VPN 配置，完成后会自动继续。",
         "已允许",
         {S::Done, S::Current, S::Pending, S::Pending}},
        {"complete",
         TunnelProgramApproval::approved(),
         true,
         true,
         false,
         AuthorizationGuidePage::vpnConfiguration(false),
         configurationTitle,
         "VPN 配置保存在隧道程序中，不会再弹出对话框",
         "已允许",
         {S::Done, S::Done, S::Done, S::Pending}},
        {"requires reboot",
         TunnelProgramApproval::requiresReboot(),
         false,
         true,
         false,
         AuthorizationGuidePage::tunnelProgram(false),
         extensionTitle,
         extensionHint,
         "需要重启电脑后生效",
         {S::Failed, S::Pending, S::Pending, S::Pending}},
        {"failed",
         TunnelProgramApproval::failed("授权被拒绝"),
         false,
         true,
         false,
         AuthorizationGuidePage::tunnelProgram(false),
         extensionTitle,
         extensionHint,
         "授权被拒绝",
         {S::Failed, S::Pending, S::Pending, S::Pending}},
        {"not installed on the system",
         TunnelProgramApproval::notInstalled(),
         false,
         false,
         false,
         AuthorizationGuidePage::moveToApplications(),
         "请先安装「Qiv 浏览器」",
         "安装后需要重新打开「Qiv 浏览器」",
         "请先安装「Qiv 浏览器」",
         {S::Pending, S::Pending, S::Pending, S::Pending}},
        {"not installed on the system, approved",
         TunnelProgramApproval::approved(),
         true,
         false,
         false,
         AuthorizationGuidePage::moveToApplications(),
         "请先安装「Qiv 浏览器」",
         "安装后需要重新打开「Qiv 浏览器」",
         "已允许",
         {S::Done, S::Done, S::Done, S::Pending}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto services = VPNServices::assemble(account, nodes, telemetry, prober, tunnel, store, &notifier, nullptr,
                                              clock, &clock, [installed = c.installed] { return installed; });
        model = std::make_unique<VPNHomeModel>(std::move(services), hooks());
        model->connection().startObserving();
        tunnel.authorizations.yield(TunnelAuthorizationStatus{c.approval, c.configured});
        if (c.waiting) {
            nodes.profileDelay = 100s;
            nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
            model->connection().connect(false, "user");
            settle();
            model->connection().handle(ConnectStage::awaitingUser(ConnectUserStep::SystemPermission),
                                       model->connection().attempt());
        }
        settle();
        EXPECT_EQ(model->connection().isAuthorizationInProgress(), c.waiting);
        EXPECT_EQ(VPNHomePresentation::authorizationGuidePage(model->state(),
                                                              model->connection().isRunningFromInstallLayout()),
                  c.page);
        EXPECT_EQ(VPNHomePresentation::authorizationGuideTitle(VPNHomePresentation::authorizationGuidePage(
                      model->state(), model->connection().isRunningFromInstallLayout())),
                  QString::fromUtf8(c.title));
        EXPECT_FALSE(VPNHomePresentation::authorizationGuideMessage(
                         VPNHomePresentation::authorizationGuidePage(model->state(),
                                                                     model->connection().isRunningFromInstallLayout()))
                         .isEmpty());
        EXPECT_EQ(VPNHomePresentation::authorizationGuideHint(VPNHomePresentation::authorizationGuidePage(
                      model->state(), model->connection().isRunningFromInstallLayout())),
                  QString::fromUtf8(c.hint));
        const auto steps = VPNHomePresentation::authorizationGuideSteps(
            model->state(), model->connection().isRunningFromInstallLayout(), true);
        ASSERT_EQ(steps.size(), 4u);
        EXPECT_EQ(steps[0].detail, QString::fromUtf8(c.firstDetail));
        // A Linux desktop shows the application's item in its tray, not a menu bar.
        const char* const titles[] = {"安装隧道程序", "允许添加 VPN 配置", "显示在系统托盘", "开始使用"};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(steps[i].title, QString::fromUtf8(titles[i])) << "step " << i + 1;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(steps[i].index, i + 1);
            EXPECT_EQ(steps[i].state, c.states[i]) << "step " << i + 1;
        }
        // Without a tray the third step promises nothing: closing the window ends the connection.
        const auto withoutTray = VPNHomePresentation::authorizationGuideSteps(
            model->state(), model->connection().isRunningFromInstallLayout(), false);
        ASSERT_EQ(withoutTray.size(), 4u);
        EXPECT_EQ(withoutTray[2].title, QStringLiteral("保持主窗口打开"));
        EXPECT_EQ(withoutTray[2].detail, QStringLiteral("未检测到系统托盘，关闭主窗口会断开 VPN"));
        EXPECT_EQ(withoutTray[2].state, c.states[2]);
        for (int i : {0, 1, 3}) EXPECT_EQ(withoutTray[i], steps[i]) << "step " << i + 1;
        model.reset();
    }
}

TEST_F(VPNHomePresentationTest, AuthorizationStatusCompleteness) {
    EXPECT_EQ(TunnelAuthorizationStatus::unknown(),
              (TunnelAuthorizationStatus{TunnelProgramApproval::unknown(), false}));
    EXPECT_FALSE(TunnelAuthorizationStatus::unknown().isComplete());
    EXPECT_FALSE((TunnelAuthorizationStatus{TunnelProgramApproval::approved(), false}.isComplete()));
    EXPECT_FALSE((TunnelAuthorizationStatus{TunnelProgramApproval::requiresReboot(), true}.isComplete()));
    EXPECT_TRUE((TunnelAuthorizationStatus{TunnelProgramApproval::approved(), true}.isComplete()));
    EXPECT_EQ(TunnelProgramApproval::failed("a"), TunnelProgramApproval::failed("a"));
    EXPECT_NE(TunnelProgramApproval::failed("a"), TunnelProgramApproval::failed("b"));
    EXPECT_NE(TunnelProgramApproval::failed(""), TunnelProgramApproval::unknown());
}

// ---- recent places, flags, menu bar, account name

TEST_F(VPNHomePresentationTest, RecentRowsAndSubtitles) {
    NodeCatalog catalog;
    Node inbound = nodeOf("cn1", "CN", RouteType::InboundCN);
    inbound.latencyMs = 38;
    Node outbound = nodeOf("jp1");
    CountrySummary japan;
    japan.countryCode = "JP";
    japan.minLatencyMs = 52;
    catalog.nodes = {inbound, outbound};
    catalog.countries = {japan};
    catalog.pinned = PinnedScope{PinScope::Country, {}, "JP", {}};
    nodes.catalog = catalog;
    NodeAreas areas;
    areas.areas = {AreaSummary{AreaCode::South, "华南", {ProvinceSummary{"GD", "广东", 3, 21, LoadLevel::Normal}}}};
    nodes.areas = areas;
    store.saveRecentNodes({{"country", "JP", "JP", "日本"},
                           {"node", "jp1", "JP", "日本 · 东京 01"},
                           {"node", "cn1", "CN", "中国大陆 · 上海 01"}});
    build();
    runTask(model->start());
    auto rows = VPNHomePresentation::frequentNodes(model->nodeChoice().state());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (FrequentNodeRow{"auto", std::nullopt, std::nullopt, "自动极速", "智能匹配最快线路", false}));
    EXPECT_EQ(rows[1].id, "country:JP");
    EXPECT_EQ(rows[1].subtitle, "参考延迟 52ms");
    EXPECT_TRUE(rows[1].isCurrent);
    EXPECT_EQ(rows[2].subtitle, "已固定过的线路");  // outbound, no latency
    EXPECT_FALSE(rows[2].isCurrent);                // a node of the pinned country is not the pin
    EXPECT_EQ(rows[3].subtitle, "回国专线 · 参考延迟 38ms");
    EXPECT_EQ(rows[3].countryCode, "CN");

    store.saveRecentNodes(
        {{"province", "GD", "CN", "中国大陆 · 广东"}, {"country", "US", "US", "美国"}, {"bogus", "x", "JP", "?"}});
    build();
    runTask(model->start());
    rows = VPNHomePresentation::frequentNodes(model->nodeChoice().state());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].subtitle, "回国专线");  // no areas loaded
    EXPECT_EQ(rows[2].subtitle, "已固定过的线路");
    EXPECT_EQ(rows[3].subtitle, "已固定过的线路");
    EXPECT_FALSE(rows[3].isCurrent);
    runTask(model->nodeChoice().loadAreas());
    EXPECT_EQ(VPNHomePresentation::frequentNodes(model->nodeChoice().state())[1].subtitle, "回国专线 · 参考延迟 21ms");

    // No recent places and no pin: the automatic row alone, current.
    nodes.catalog = NodeCatalog{};
    store.saveRecentNodes({});
    build();
    runTask(model->start());
    rows = VPNHomePresentation::frequentNodes(model->nodeChoice().state());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].isCurrent);
    EXPECT_TRUE(rows[0].isAuto());
}

TEST_F(VPNHomePresentationTest, Flags) {
    struct Case {
        std::optional<std::string> code;
        std::optional<QString> flag;
        std::optional<QString> menuBar;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, std::nullopt},
        {"JP", QStringLiteral("\U0001F1EF\U0001F1F5"), QStringLiteral("\U0001F1EF\U0001F1F5")},
        {"us", QStringLiteral("\U0001F1FA\U0001F1F8"), QStringLiteral("\U0001F1FA\U0001F1F8")},
        {"HK", std::nullopt, "HK"},
        {"tw", std::nullopt, "TW"},
        {"MO", std::nullopt, "MO"},
        {"USA", std::nullopt, std::nullopt},
        {"J1", std::nullopt, std::nullopt},
        {"J", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"日本", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.value_or("(none)"));
        EXPECT_EQ(FlagEmoji::of(c.code), c.flag);
        EXPECT_EQ(FlagEmoji::menuBarFlag(c.code), c.menuBar);
    }
    EXPECT_EQ(FlagEmoji::regionBadgeCodes(), (std::set<std::string>{"HK", "TW", "MO"}));
}

TEST_F(VPNHomePresentationTest, TrayTable) {
    struct Case {
        const char* name;
        Reach where;
        TrayStatus status;
        const char* text;
        bool on;
        bool toggle;
    };
    const std::vector<Case> cases{
        {"idle", Reach::Idle, TrayStatus::Disconnected, "未连接", false, true},
        {"idle after a failure", Reach::IdleWithError, TrayStatus::Failed, "连接失败", false, true},
        {"preparing", Reach::Preparing, TrayStatus::Connecting, "正在连接…", true, true},
        {"awaiting", Reach::AwaitingSystem, TrayStatus::Connecting, "正在连接…", true, true},
        {"retrying", Reach::Retrying, TrayStatus::Connecting, "正在连接…", true, true},
        {"connected", Reach::Connected, TrayStatus::Connected, "已连接 · 00:01:05", true, true},
        {"reasserting", Reach::Reasserting, TrayStatus::Connecting, "正在重新连接…", true, true},
        {"disconnecting", Reach::Disconnecting, TrayStatus::Connecting, "正在断开…", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reach(c.where);
        EXPECT_EQ(VPNHomePresentation::trayStatus(model->state()), c.status);
        const auto summary = VPNHomePresentation::traySummary(model->state(), model->nodeChoice().state(), clock.now(),
                                                              model->connection().isRateLimited());
        EXPECT_EQ(summary.status, c.status);
        EXPECT_EQ(summary.statusText, QString::fromUtf8(c.text));
        EXPECT_EQ(summary.isOn, c.on);
        EXPECT_EQ(summary.isToggleEnabled, c.toggle);
        EXPECT_EQ(summary.nodeTitle, "自动极速");
        EXPECT_EQ(summary.flag, std::nullopt);
        EXPECT_EQ(summary.nodeSubtitle, std::nullopt);
        model.reset();
    }

    // A pinned server under maintenance: its letters' flag, "维护中" for "已固定".
    NodeCatalog catalog;
    catalog.pinned = PinnedScope{PinScope::Node, "gone", "HK", {}};
    nodes.catalog = catalog;
    build();
    runTask(model->start());
    auto summary = VPNHomePresentation::traySummary(model->state(), model->nodeChoice().state(), clock.now(),
                                                    model->connection().isRateLimited());
    EXPECT_EQ(summary.flag, "HK");
    EXPECT_EQ(summary.nodeTitle, "中国香港");
    EXPECT_EQ(summary.nodeSubtitle, "维护中");
    catalog.pinned = PinnedScope{PinScope::Country, {}, "JP", {}};
    nodes.catalog = catalog;
    runTask(model->nodeChoice().reloadCatalog());
    summary = VPNHomePresentation::traySummary(model->state(), model->nodeChoice().state(), clock.now(),
                                               model->connection().isRateLimited());
    EXPECT_EQ(summary.flag, QStringLiteral("\U0001F1EF\U0001F1F5"));
    EXPECT_EQ(summary.nodeSubtitle, "已固定");

    // While rate-limited the switch is disabled, like the power button.
    nodes.profiles.clear();
    nodes.profileDelay = 0s;
    nodes.profiles.push_back(std::make_exception_ptr(DomainError::rateLimited(30, std::nullopt)));
    model->connection().connect(false, "user");
    advance(1s);
    ASSERT_TRUE(model->connection().isRateLimited());
    EXPECT_FALSE(VPNHomePresentation::traySummary(model->state(), model->nodeChoice().state(), clock.now(),
                                                  model->connection().isRateLimited())
                     .isToggleEnabled);
    EXPECT_FALSE(VPNHomePresentation::canPressButton(model->state(), model->connection().isRateLimited()));
}

TEST_F(VPNHomePresentationTest, DisplayNames) {
    struct Case {
        const char* name;
        std::string uid;
        std::optional<std::string> displayId;
        std::optional<std::string> email;
        bool bound;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"bound e-mail", "u1", {}, "alice@example.com", true, "al***@example.com"},
        {"one character before the at sign", "u1", {}, "a@example.com", true, "a***@example.com"},
        {"characters, not bytes", "u1", {}, "张三丰@example.com", true, "张三***@example.com"},
        {"emoji count as one", "u1", {}, "😀😁x@example.com", true, "😀😁***@example.com"},
        {"unbound e-mail uses the id", "u12345678", {}, "alice@example.com", false, "Qiv 用户 5678"},
        {"e-mail without an at sign", "u12345678", {}, "alice", true, "Qiv 用户 5678"},
        {"display id first", "u1", "QV-9876-5432", {}, false, "Qiv 用户 5432"},
        {"empty display id", "abc1234", "", {}, false, "Qiv 用户 1234"},
        {"fewer than four digits", "abcdef12", {}, {}, false, "Qiv 用户 ef12"},
        {"short id", "a1", {}, {}, false, "Qiv 用户 a1"},
        {"full-width digits are numbers", "用户１２３４", {}, {}, false, "Qiv 用户 １２３４"},
        {"non-ASCII tail", "ab用户名字", {}, {}, false, "Qiv 用户 用户名字"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserProfile profile;
        profile.uid = c.uid;
        profile.displayId = c.displayId;
        profile.email = c.email;
        profile.emailBound = c.bound;
        EXPECT_EQ(VPNHomePresentation::displayName(profile), QString::fromUtf8(c.expected));
    }

    build();
    EXPECT_EQ(VPNHomePresentation::shellAccountSummary(model->nodeChoice().state()), std::nullopt);
    runTask(model->nodeChoice().reloadProfile());
    EXPECT_EQ(VPNHomePresentation::shellAccountSummary(model->nodeChoice().state()),
              (ShellAccountSummary{"Qiv 用户 u1", std::nullopt}));
}

TEST_F(VPNHomePresentationTest, PillOpensTheServersOfAPlaceUnderMaintenance) {
    std::vector<DesignFrame> pages;
    NodeCatalog catalog;
    Node down = nodeOf("jp9");
    down.available = false;
    catalog.nodes = {down};
    catalog.pinned = PinnedScope{PinScope::Node, "jp9", {}, {}};
    nodes.catalog = catalog;
    build();
    navigate = [&](DesignFrame page) { pages.push_back(page); };
    runTask(model->start());
    model->nodeChoice().openNodeSelectionFromPill(
        VPNHomePresentation::nodePill(model->state(), model->nodeChoice().state()));
    EXPECT_EQ(pages, std::vector<DesignFrame>{DesignFrame::M03});
    EXPECT_EQ(places().serverList, (ServerListTarget{"JP", std::nullopt, "日本"}));

    nodes.catalog = NodeCatalog{};
    runTask(model->nodeChoice().reloadCatalog());
    model->nodeChoice().closeServerList();
    model->nodeChoice().openNodeSelectionFromPill(
        VPNHomePresentation::nodePill(model->state(), model->nodeChoice().state()));
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_EQ(places().serverList, std::nullopt);
}

}  // namespace
}  // namespace qiv::test
