// What the VPN page, the menu bar and the shell read of the model: every text
// is derived afresh from the published state on each read.

#include "CoreKit/Unicode.h"
#include "DomainKit/VPN/SystemExtensionSettingsGuide.h"
#include "VPNFeature/Model/VPNHomeModel.h"
#include "VPNFeature/Presentation/FlagEmoji.h"
#include "VPNFeature/Presentation/VPNFormat.h"

namespace qiv {

namespace {

using Kind = VPNHomeModel::Phase::Kind;

QString vpnHomeModelPresentationQs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QString separator = QStringLiteral(" · ");
const QString pinnedTag = QStringLiteral("已固定");
const QString autoFastest = QStringLiteral("自动极速");
const QString pinnedServer = QStringLiteral("已固定的服务器");
const QString inboundLine = QStringLiteral("回国专线");

QString latencyPart(std::int64_t ms) {
    return QStringLiteral("参考延迟 ") + QString::number(ms) + QStringLiteral("ms");
}

double secondsBetween(Date from, Date to) {
    return secondsFromDuration(to - from);
}

}  // namespace

// ---- status pill, power button, detail line, timer

QString VPNHomeModel::pillText() const {
    switch (state_.phase.kind()) {
        case Kind::Idle: return QStringLiteral("未连接 · 真实 IP 已暴露");
        case Kind::Connected: return vpnHomeModelPresentationQs(textsOf(state_.scope).connectedPill);
        case Kind::Reasserting: return QStringLiteral("网络切换，正在重新连接…");
        case Kind::Disconnecting: return QStringLiteral("正在断开连接…");
        default: return QStringLiteral("正在建立加密通道…");
    }
}

StatusTone VPNHomeModel::pillTone() const {
    switch (state_.phase.kind()) {
        case Kind::Idle: return StatusTone::Danger;
        case Kind::Connected: return StatusTone::Success;
        case Kind::Disconnecting: return StatusTone::Warning;
        default: return StatusTone::Brand;
    }
}

QString VPNHomeModel::buttonTitle() const {
    switch (state_.phase.kind()) {
        case Kind::Idle: return QStringLiteral("点击连接");
        case Kind::Connected: return QStringLiteral("已连接");
        case Kind::Disconnecting: return QStringLiteral("断开中…");
        default: return QStringLiteral("连接中…");
    }
}

QString VPNHomeModel::buttonAccessibilityLabel() const {
    switch (state_.phase.kind()) {
        case Kind::Idle: return QStringLiteral("连接 VPN");
        case Kind::Connected: return QStringLiteral("断开 VPN");
        case Kind::Disconnecting: return QStringLiteral("正在断开");
        default: return QStringLiteral("正在连接，点击取消");
    }
}

bool VPNHomeModel::canPressButton() const {
    if (state_.phase.is(Kind::Disconnecting)) return false;
    return !isRateLimited();
}

QString VPNHomeModel::detailText() const {
    const auto& texts = textsOf(state_.scope);
    switch (state_.phase.kind()) {
        case Kind::Idle:
            return state_.errorMessage ? *state_.errorMessage : vpnHomeModelPresentationQs(texts.idleDetail);
        case Kind::Preparing: return QStringLiteral("正在匹配最佳节点，请稍候");
        case Kind::Connecting:
            if (state_.activeNode)
                return QStringLiteral("正在与 ") + placeLabel(*state_.activeNode) + QStringLiteral(" 建立加密通道，请稍候…");
            return QStringLiteral("正在建立加密通道，请稍候");
        case Kind::Connected:
            if (state_.exitIP)
                return QStringLiteral("出口 IP ") + QString::fromStdString(state_.exitIP->ipMasked) + separator +
                       vpnHomeModelPresentationQs(texts.connectedSuffix);
            return vpnHomeModelPresentationQs(texts.connectedSuffix);
        case Kind::Reasserting: return QStringLiteral("网络发生变化，正在恢复连接");
        case Kind::Disconnecting: return QStringLiteral("正在安全关闭隧道，稍后恢复本地网络");
        case Kind::AwaitingUser: return QStringLiteral("请按提示完成系统授权");
        case Kind::Retrying:
            // The denominator is the most node retries one connect makes.
            return QStringLiteral("当前节点不可用，正在切换其他节点（") + QString::number(state_.phase.retryAttempt()) +
                   QStringLiteral("/2）");
    }
    return {};
}

bool VPNHomeModel::detailIsError() const {
    return state_.phase.is(Kind::Idle) && state_.errorMessage.has_value();
}

QString VPNHomeModel::timerText(Date now) const {
    switch (state_.phase.kind()) {
        case Kind::Idle: return QString::fromUtf8(VPNFormat::idleTimer);
        case Kind::Connected:
        case Kind::Reasserting:
            return VPNFormat::timer(state_.connectedSince ? secondsBetween(*state_.connectedSince, now)
                                                          : state_.frozenElapsed);
        case Kind::Disconnecting: return VPNFormat::timer(state_.frozenElapsed);
        case Kind::AwaitingUser: return VPNFormat::timer(0);
        case Kind::Preparing:
        case Kind::Connecting:
        case Kind::Retrying:
            return VPNFormat::timer(state_.connectStartedAt ? secondsBetween(*state_.connectStartedAt, now) : 0);
    }
    return {};
}

bool VPNHomeModel::timerIsMuted() const {
    return state_.phase.is(Kind::Disconnecting);
}

// ---- node pill and network card

NodePill VPNHomeModel::nodePill() const {
    const auto pinned = pinnedScope();
    if (state_.activeNode && !state_.phase.is(Kind::Idle)) {
        return NodePill::region(state_.activeNode->countryCode, placeLabel(*state_.activeNode),
                                pinned ? pinnedTag : autoFastest, false);
    }
    if (!state_.profile) return state_.profileLoadFailed ? NodePill::automatic() : NodePill::loading();
    if (!pinned) {
        return state_.catalogState.kind() == LoadState::Kind::Loading ? NodePill::loading() : NodePill::automatic();
    }
    switch (pinned->scope) {
        case PinScope::Node: {
            if (const Node* node = state_.catalog ? state_.catalog->node(pinned->nodeId) : nullptr)
                return NodePill::region(node->countryCode, placeLabel(*node), pinnedTag, !node->available);
            return NodePill::region(pinned->countryCode,
                                    pinned->countryCode ? countryName(*pinned->countryCode) : pinnedServer, pinnedTag,
                                    true);
        }
        case PinScope::Country:
            return NodePill::region(pinned->countryCode,
                                    pinned->countryCode ? countryName(*pinned->countryCode) : pinnedServer, pinnedTag,
                                    false);
        case PinScope::Province: {
            QString label = countryName("CN");
            if (const auto province = provinceName(pinned->provinceCode)) label += separator + *province;
            return NodePill::region(std::string("CN"), label, pinnedTag, false);
        }
        case PinScope::Unknown: return NodePill::region(std::nullopt, pinnedServer, pinnedTag, false);
    }
    return NodePill::automatic();
}

std::vector<NetworkRow> VPNHomeModel::networkRows() const {
    const QString exitIPKey = QStringLiteral("出口 IP");
    const QString dnsKey = QStringLiteral("DNS 防泄露");
    const QString fetching = QStringLiteral("获取中…");
    switch (state_.phase.kind()) {
        case Kind::Idle:
        case Kind::Disconnecting: return {{dnsKey, QStringLiteral("连接后生效"), NetworkRow::Tone::Muted}};
        case Kind::Connected: {
            std::vector<NetworkRow> rows;
            if (state_.exitIP)
                rows.push_back({exitIPKey, QString::fromStdString(state_.exitIP->ipMasked), NetworkRow::Tone::Success});
            else if (state_.isFetchingExitIP)
                rows.push_back({exitIPKey, fetching, NetworkRow::Tone::Muted});
            if (state_.activeNode)
                rows.push_back({QStringLiteral("当前位置"), placeLabel(*state_.activeNode), NetworkRow::Tone::Normal});
            rows.push_back(
                {dnsKey, vpnHomeModelPresentationQs(textsOf(state_.scope).dnsConnected), NetworkRow::Tone::Success});
            return rows;
        }
        default:
            return {{exitIPKey, fetching, NetworkRow::Tone::Muted},
                    {dnsKey, QStringLiteral("切换中…"), NetworkRow::Tone::Muted}};
    }
}

std::optional<QString> VPNHomeModel::networkHint() const {
    if (state_.phase.is(Kind::Connected)) return std::nullopt;
    return QStringLiteral("连接后显示出口 IP 与所在位置");
}

bool VPNHomeModel::canRefreshNetwork() const {
    return state_.phase.is(Kind::Connected) && !state_.isFetchingExitIP;
}

void VPNHomeModel::openNodeSelectionFromPill() {
    const NodePill pill = nodePill();
    if (pill.kind() == NodePill::Kind::Region && pill.countryCode() && pill.maintenance()) {
        openNodeSelection(pill.countryCode());
        return;
    }
    navigate(DesignFrame::M03);
}

// ---- authorization guide
//
// Approving here is installing the tunnel program with the administrator's
// authorization; the VPN configuration is saved by the application in the
// tunnel program and has no dialog of its own.

bool VPNHomeModel::isAuthorizationInProgress() const {
    return state_.phase == Phase::awaitingUser(ConnectUserStep::SystemPermission);
}

AuthorizationGuidePage VPNHomeModel::authorizationGuidePage() const {
    if (!isInstalledInApplications()) return AuthorizationGuidePage::moveToApplications();
    const bool waiting = isAuthorizationInProgress();
    if (state_.authorization.systemExtension.kind() == SystemExtensionApproval::Kind::Approved)
        return AuthorizationGuidePage::vpnConfiguration(waiting);
    return AuthorizationGuidePage::systemExtension(waiting);
}

QString VPNHomeModel::authorizationGuideTitle() const {
    switch (authorizationGuidePage().kind()) {
        case AuthorizationGuidePage::Kind::SystemExtension: return QStringLiteral("允许「Qiv 浏览器」安装隧道程序");
        case AuthorizationGuidePage::Kind::VpnConfiguration: return QStringLiteral("允许「Qiv 浏览器」添加 VPN 配置");
        case AuthorizationGuidePage::Kind::MoveToApplications: return QStringLiteral("请先安装「Qiv 浏览器」");
    }
    return {};
}

QString VPNHomeModel::authorizationGuideMessage() const {
    switch (authorizationGuidePage().kind()) {
        case AuthorizationGuidePage::Kind::SystemExtension:
            return QStringLiteral("系统需要你授权一次：在系统的授权对话框中输入管理员密码，允许安装隧道程序 "
                                  "qiv-tunnel。VPN 配置随后由「Qiv 浏览器」保存，无需再次确认。");
        case AuthorizationGuidePage::Kind::VpnConfiguration:
            return QStringLiteral("「Qiv 浏览器」会把 VPN 配置保存在隧道程序中，用于建立加密隧道。");
        case AuthorizationGuidePage::Kind::MoveToApplications:
            return QStringLiteral("只有安装到系统中的「Qiv 浏览器」才能安装隧道程序。请先安装「Qiv 浏览器」，"
                                  "再从应用菜单打开后连接。");
    }
    return {};
}

QString VPNHomeModel::authorizationGuideHint() const {
    const AuthorizationGuidePage page = authorizationGuidePage();
    const QString path = vpnHomeModelPresentationQs(SystemExtensionSettingsGuide::current());
    switch (page.kind()) {
        case AuthorizationGuidePage::Kind::MoveToApplications: return QStringLiteral("安装后需要重新打开「Qiv 浏览器」");
        case AuthorizationGuidePage::Kind::VpnConfiguration:
            return page.waiting() ? QStringLiteral("正在保存 VPN 配置，完成后会自动继续。")
                                  : QStringLiteral("VPN 配置保存在隧道程序中，不会再弹出对话框");
        case AuthorizationGuidePage::Kind::SystemExtension:
            return page.waiting()
                       ? QStringLiteral("请在「") + path + QStringLiteral("」中允许「Qiv 浏览器」。批准后会自动继续。")
                       : QStringLiteral("点「去授权」后，按提示在「") + path + QStringLiteral("」中允许");
    }
    return {};
}

QString VPNHomeModel::authorizationWhyText() {
    return QStringLiteral("建立 VPN 隧道需要安装隧道程序 qiv-tunnel，并由它保存 VPN 配置。授权只用于你点连接时"
                          "建立加密隧道，退出登录时这项配置会被移除。");
}

std::vector<AuthorizationGuideStep> VPNHomeModel::authorizationGuideSteps() const {
    using State = AuthorizationGuideStep::State;
    const auto& authorization = state_.authorization;
    const bool approved = authorization.systemExtension.kind() == SystemExtensionApproval::Kind::Approved;
    QString firstDetail;
    State firstState = State::Pending;
    switch (authorization.systemExtension.kind()) {
        case SystemExtensionApproval::Kind::Unknown:
        case SystemExtensionApproval::Kind::NotInstalled:
            if (isInstalledInApplications()) {
                firstDetail = QStringLiteral("首次使用需要管理员授权");
                firstState = State::Current;
            } else {
                firstDetail = QStringLiteral("请先安装「Qiv 浏览器」");
                firstState = State::Pending;
            }
            break;
        case SystemExtensionApproval::Kind::AwaitingApproval:
            firstDetail = QStringLiteral("等待在系统授权对话框中允许");
            firstState = State::Current;
            break;
        case SystemExtensionApproval::Kind::Approved:
            firstDetail = QStringLiteral("已允许");
            firstState = State::Done;
            break;
        case SystemExtensionApproval::Kind::RequiresReboot:
            firstDetail = QStringLiteral("需要重启电脑后生效");
            firstState = State::Failed;
            break;
        case SystemExtensionApproval::Kind::Failed:
            firstDetail = QString::fromStdString(authorization.systemExtension.text());
            firstState = State::Failed;
            break;
    }
    const State second = authorization.vpnConfigurationInstalled ? State::Done
                         : approved                              ? State::Current
                                                                 : State::Pending;
    const State third = approved && authorization.vpnConfigurationInstalled ? State::Done : State::Pending;
    return {
        {1, QStringLiteral("安装隧道程序"), firstDetail, firstState},
        {2, QStringLiteral("允许添加 VPN 配置"), QStringLiteral("建立加密隧道必需"), second},
        {3, QStringLiteral("显示在系统托盘"), QStringLiteral("一键连接，无需打开主窗口"), third},
        {4, QStringLiteral("开始使用"), QStringLiteral("授权完成后自动继续连接"), State::Pending},
    };
}

// ---- recent places

std::vector<FrequentNodeRow> VPNHomeModel::frequentNodes() const {
    const auto pinned = pinnedScope();
    std::vector<FrequentNodeRow> rows;
    rows.push_back({QStringLiteral("auto"), std::nullopt, std::nullopt, autoFastest,
                    QStringLiteral("智能匹配最快线路"), !pinned.has_value()});
    for (const auto& entry : state_.recentNodes) {
        const auto scope = fromWire<PinScope>(entry.scope);
        QStringList parts;
        if (scope == PinScope::Node) {
            if (const Node* node = state_.catalog ? state_.catalog->node(entry.value) : nullptr) {
                if (node->routeType == RouteType::InboundCN) parts << inboundLine;
                if (node->latencyMs) parts << latencyPart(*node->latencyMs);
            }
        } else if (scope == PinScope::Country) {
            if (state_.catalog) {
                for (const auto& country : state_.catalog->countries) {
                    if (country.countryCode != entry.value) continue;
                    if (country.routeType == RouteType::InboundCN) parts << inboundLine;
                    if (country.minLatencyMs) parts << latencyPart(*country.minLatencyMs);
                    break;
                }
            }
        } else if (scope == PinScope::Province) {
            parts << inboundLine;
            if (state_.areas) {
                for (const auto& province : state_.areas->allProvinces()) {
                    if (province.provinceCode != entry.value) continue;
                    if (province.minLatencyMs) parts << latencyPart(*province.minLatencyMs);
                    break;
                }
            }
        }
        bool current = false;
        if (pinned && scope == pinned->scope) {
            switch (pinned->scope) {
                case PinScope::Node: current = pinned->nodeId == entry.value; break;
                case PinScope::Country: current = pinned->countryCode == entry.value; break;
                case PinScope::Province: current = pinned->provinceCode == entry.value; break;
                case PinScope::Unknown: break;
            }
        }
        rows.push_back({QString::fromStdString(entry.scope + ":" + entry.value), entry, entry.countryCode,
                        QString::fromStdString(entry.title),
                        parts.isEmpty() ? QStringLiteral("已固定过的线路") : parts.join(separator), current});
    }
    return rows;
}

// ---- menu bar and shell

MenuBarStatus VPNHomeModel::menuBarStatus() const {
    switch (state_.phase.kind()) {
        case Kind::Idle: return state_.errorMessage ? MenuBarStatus::Failed : MenuBarStatus::Disconnected;
        case Kind::Connected: return MenuBarStatus::Connected;
        default: return MenuBarStatus::Connecting;
    }
}

MenuBarConnectionSummary VPNHomeModel::menuBarSummary(Date now) const {
    MenuBarConnectionSummary summary;
    summary.status = menuBarStatus();
    switch (state_.phase.kind()) {
        case Kind::Idle:
            summary.statusText = state_.errorMessage ? QStringLiteral("连接失败") : QStringLiteral("未连接");
            break;
        case Kind::Connected: summary.statusText = QStringLiteral("已连接 · ") + timerText(now); break;
        case Kind::Reasserting: summary.statusText = QStringLiteral("正在重新连接…"); break;
        case Kind::Disconnecting: summary.statusText = QStringLiteral("正在断开…"); break;
        default: summary.statusText = QStringLiteral("正在连接…"); break;
    }
    const NodePill pill = nodePill();
    if (pill.kind() == NodePill::Kind::Region) {
        summary.flag = FlagEmoji::menuBarFlag(pill.countryCode());
        summary.nodeTitle = pill.label();
        summary.nodeSubtitle = pill.maintenance() ? std::optional<QString>(QStringLiteral("维护中")) : pill.tag();
    } else {
        summary.nodeTitle = autoFastest;
    }
    summary.isOn = !state_.phase.is(Kind::Idle) && !state_.phase.is(Kind::Disconnecting);
    summary.isToggleEnabled = canPressButton();
    return summary;
}

std::optional<ShellAccountSummary> VPNHomeModel::shellAccountSummary(Date) const {
    if (!state_.profile) return std::nullopt;
    return ShellAccountSummary{displayName(*state_.profile), std::nullopt};
}

QString VPNHomeModel::displayName(const UserProfile& profile) {
    if (profile.emailBound && profile.email) {
        const std::u32string email = unicode::toScalars(*profile.email);
        const auto at = email.find(U'@');
        if (at != std::u32string::npos) {
            std::u32string name = email.substr(0, std::min<std::size_t>(at, 2));
            name += U"***";
            name += email.substr(at);
            return QString::fromStdString(unicode::fromScalars(name));
        }
    }
    const std::string& identifier = profile.displayId && !profile.displayId->empty() ? *profile.displayId : profile.uid;
    const std::u32string scalars = unicode::toScalars(identifier);
    std::u32string digits;
    for (char32_t scalar : scalars) {
        if (QChar::isNumber(scalar)) digits.push_back(scalar);
    }
    const std::u32string& source = digits.size() >= 4 ? digits : scalars;
    const std::u32string tail = source.size() > 4 ? source.substr(source.size() - 4) : source;
    return QStringLiteral("Qiv 用户 ") + QString::fromStdString(unicode::fromScalars(tail));
}

}  // namespace qiv
