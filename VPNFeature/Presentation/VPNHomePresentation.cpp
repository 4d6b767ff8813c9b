#include "VPNFeature/Presentation/VPNHomePresentation.h"

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Unicode.h"
#include "DomainKit/VPN/TunnelProgramSettingsGuide.h"
#include "VPNFeature/Presentation/FlagEmoji.h"
#include "VPNFeature/Presentation/VPNFormat.h"

namespace qiv {

namespace {

using Kind = VPNConnectionPhase::Kind;

QString fromView(std::string_view text) {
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

QString VPNHomePresentation::pillText(const VPNConnectionState& c) {
    switch (c.phase.kind()) {
        case Kind::Idle: return QStringLiteral("未连接 · 真实 IP 已暴露");
        case Kind::Connected: return fromView(textsOf(c.scope).connectedPill);
        case Kind::Reasserting: return QStringLiteral("网络切换，正在重新连接…");
        case Kind::Disconnecting: return QStringLiteral("正在断开连接…");
        default: return QStringLiteral("正在建立加密通道…");
    }
}

StatusTone VPNHomePresentation::pillTone(const VPNConnectionState& c) {
    switch (c.phase.kind()) {
        case Kind::Idle: return StatusTone::Danger;
        case Kind::Connected: return StatusTone::Success;
        case Kind::Disconnecting: return StatusTone::Warning;
        default: return StatusTone::Brand;
    }
}

QString VPNHomePresentation::buttonTitle(const VPNConnectionState& c) {
    switch (c.phase.kind()) {
        case Kind::Idle: return QStringLiteral("点击连接");
        case Kind::Connected: return QStringLiteral("已连接");
        case Kind::Disconnecting: return QStringLiteral("断开中…");
        default: return QStringLiteral("连接中…");
    }
}

QString VPNHomePresentation::buttonAccessibilityLabel(const VPNConnectionState& c) {
    switch (c.phase.kind()) {
        case Kind::Idle: return QStringLiteral("连接 VPN");
        case Kind::Connected: return QStringLiteral("断开 VPN");
        case Kind::Disconnecting: return QStringLiteral("正在断开");
        default: return QStringLiteral("正在连接，点击取消");
    }
}

bool VPNHomePresentation::canPressButton(const VPNConnectionState& c, bool rateLimited) {
    if (c.phase.is(Kind::Disconnecting)) return false;
    return !rateLimited;
}

QString VPNHomePresentation::detailText(const VPNConnectionState& c, const VPNNodeChoiceState& places) {
    const auto& texts = textsOf(c.scope);
    switch (c.phase.kind()) {
        case Kind::Idle: return c.errorMessage ? *c.errorMessage : fromView(texts.idleDetail);
        case Kind::Preparing: return QStringLiteral("正在匹配最佳节点，请稍候");
        case Kind::Connecting:
            if (c.activeNode)
                return QStringLiteral("正在与 ") + places.placeLabel(*c.activeNode) +
                       QStringLiteral(" 建立加密通道，请稍候…");
            return QStringLiteral("正在建立加密通道，请稍候");
        case Kind::Connected:
            if (places.exitIP)
                return QStringLiteral("出口 IP ") + QString::fromStdString(places.exitIP->ipMasked) + separator +
                       fromView(texts.connectedSuffix);
            return fromView(texts.connectedSuffix);
        case Kind::Reasserting: return QStringLiteral("网络发生变化，正在恢复连接");
        case Kind::Disconnecting: return QStringLiteral("正在安全关闭隧道，稍后恢复本地网络");
        case Kind::AwaitingUser: return QStringLiteral("请按提示完成系统授权");
        case Kind::Retrying:
            // The denominator is the most node retries one connect makes.
            return QStringLiteral("当前节点不可用，正在切换其他节点（") + QString::number(c.phase.retryAttempt()) +
                   QStringLiteral("/2）");
    }
    return {};
}

bool VPNHomePresentation::detailIsError(const VPNConnectionState& c) {
    return c.phase.is(Kind::Idle) && c.errorMessage.has_value();
}

QString VPNHomePresentation::timerText(const VPNConnectionState& c, Date now) {
    switch (c.phase.kind()) {
        case Kind::Idle: return QString::fromUtf8(VPNFormat::idleTimer);
        case Kind::Connected:
        case Kind::Reasserting:
            return VPNFormat::timer(c.connectedSince ? secondsBetween(*c.connectedSince, now) : c.frozenElapsed);
        case Kind::Disconnecting: return VPNFormat::timer(c.frozenElapsed);
        case Kind::AwaitingUser: return VPNFormat::timer(0);
        case Kind::Preparing:
        case Kind::Connecting:
        case Kind::Retrying: return VPNFormat::timer(c.connectStartedAt ? secondsBetween(*c.connectStartedAt, now) : 0);
    }
    return {};
}

bool VPNHomePresentation::timerIsMuted(const VPNConnectionState& c) {
    return c.phase.is(Kind::Disconnecting);
}

// ---- node pill and network card

NodePill VPNHomePresentation::nodePill(const VPNConnectionState& c, const VPNNodeChoiceState& places) {
    const auto pinned = places.pinnedScope();
    if (c.activeNode && !c.phase.is(Kind::Idle)) {
        return NodePill::region(c.activeNode->countryCode, places.placeLabel(*c.activeNode),
                                pinned ? pinnedTag : autoFastest, false);
    }
    if (!places.profile) return places.profileLoadFailed ? NodePill::automatic() : NodePill::loading();
    if (!pinned) {
        return places.catalogState.kind() == LoadState::Kind::Loading ? NodePill::loading() : NodePill::automatic();
    }
    switch (pinned->scope) {
        case PinScope::Node: {
            if (const Node* node = places.catalog ? places.catalog->node(pinned->nodeId) : nullptr)
                return NodePill::region(node->countryCode, places.placeLabel(*node), pinnedTag, !node->available);
            return NodePill::region(pinned->countryCode,
                                    pinned->countryCode ? places.countryName(*pinned->countryCode) : pinnedServer,
                                    pinnedTag, true);
        }
        case PinScope::Country:
            return NodePill::region(pinned->countryCode,
                                    pinned->countryCode ? places.countryName(*pinned->countryCode) : pinnedServer,
                                    pinnedTag, false);
        case PinScope::Province: {
            QString label = places.countryName("CN");
            if (const auto province = places.provinceName(pinned->provinceCode)) label += separator + *province;
            return NodePill::region(std::string("CN"), label, pinnedTag, false);
        }
        case PinScope::Unknown: return NodePill::region(std::nullopt, pinnedServer, pinnedTag, false);
    }
    return NodePill::automatic();
}

std::vector<NetworkRow> VPNHomePresentation::networkRows(const VPNConnectionState& c,
                                                         const VPNNodeChoiceState& places) {
    const QString exitIPKey = QStringLiteral("出口 IP");
    const QString dnsKey = QStringLiteral("DNS 防泄露");
    const QString fetching = QStringLiteral("获取中…");
    switch (c.phase.kind()) {
        case Kind::Idle:
        case Kind::Disconnecting: return {{dnsKey, QStringLiteral("连接后生效"), NetworkRow::Tone::Muted}};
        case Kind::Connected: {
            std::vector<NetworkRow> rows;
            if (places.exitIP)
                rows.push_back({exitIPKey, QString::fromStdString(places.exitIP->ipMasked), NetworkRow::Tone::Success});
            else if (places.isFetchingExitIP)
                rows.push_back({exitIPKey, fetching, NetworkRow::Tone::Muted});
            if (c.activeNode)
                rows.push_back(
                    {QStringLiteral("当前位置"), places.placeLabel(*c.activeNode), NetworkRow::Tone::Normal});
            rows.push_back({dnsKey, fromView(textsOf(c.scope).dnsConnected), NetworkRow::Tone::Success});
            return rows;
        }
        default:
            return {{exitIPKey, fetching, NetworkRow::Tone::Muted},
                    {dnsKey, QStringLiteral("切换中…"), NetworkRow::Tone::Muted}};
    }
}

std::optional<QString> VPNHomePresentation::networkHint(const VPNConnectionState& c) {
    if (c.phase.is(Kind::Connected)) return std::nullopt;
    return QStringLiteral("连接后显示出口 IP 与所在位置");
}

bool VPNHomePresentation::canRefreshNetwork(const VPNConnectionState& c, const VPNNodeChoiceState& places) {
    return c.phase.is(Kind::Connected) && !places.isFetchingExitIP;
}

// ---- authorization guide
//
// Approving here is installing the tunnel program with the administrator's
// authorization; the VPN configuration is saved by the application in the
// tunnel program and has no dialog of its own.

AuthorizationGuidePage VPNHomePresentation::authorizationGuidePage(const VPNConnectionState& c, bool installed) {
    if (!installed) return AuthorizationGuidePage::moveToApplications();
    const bool waiting = c.isAuthorizationInProgress();
    if (c.authorization.tunnelProgram.kind() == TunnelProgramApproval::Kind::Approved)
        return AuthorizationGuidePage::vpnConfiguration(waiting);
    return AuthorizationGuidePage::tunnelProgram(waiting);
}

QString VPNHomePresentation::authorizationGuideTitle(const AuthorizationGuidePage& page) {
    switch (page.kind()) {
        case AuthorizationGuidePage::Kind::TunnelProgram: return QStringLiteral("允许「Qiv 浏览器」安装隧道程序");
        case AuthorizationGuidePage::Kind::VpnConfiguration: return QStringLiteral("允许「Qiv 浏览器」添加 VPN 配置");
        case AuthorizationGuidePage::Kind::MoveToApplications: return QStringLiteral("请先安装「Qiv 浏览器」");
    }
    return {};
}

QString VPNHomePresentation::authorizationGuideMessage(const AuthorizationGuidePage& page) {
    switch (page.kind()) {
        case AuthorizationGuidePage::Kind::TunnelProgram:
            return QStringLiteral(
                "系统需要你授权一次：在系统的授权对话框中输入管理员密码，允许安装隧道程序 "
                "qiv-tunnel。VPN 配置随后由「Qiv 浏览器」保存，无需再次确认。");
        case AuthorizationGuidePage::Kind::VpnConfiguration:
            return QStringLiteral("「Qiv 浏览器」会把 VPN 配置保存在隧道程序中，用于建立加密隧道。");
        case AuthorizationGuidePage::Kind::MoveToApplications:
            return QStringLiteral(
                "只有安装到系统中的「Qiv 浏览器」才能安装隧道程序。请先安装「Qiv 浏览器」，"
                "再从应用菜单打开后连接。");
    }
    return {};
}

QString VPNHomePresentation::authorizationGuideHint(const AuthorizationGuidePage& page) {
    const QString path = fromView(TunnelProgramSettingsGuide::current());
    switch (page.kind()) {
        case AuthorizationGuidePage::Kind::MoveToApplications:
            return QStringLiteral("安装后需要重新打开「Qiv 浏览器」");
        case AuthorizationGuidePage::Kind::VpnConfiguration:
            return page.waiting() ? QStringLiteral("正在保存 VPN 配置，完成后会自动继续。")
                                  : QStringLiteral("VPN 配置保存在隧道程序中，不会再弹出对话框");
        case AuthorizationGuidePage::Kind::TunnelProgram:
            return page.waiting()
                       ? QStringLiteral("请在「") + path + QStringLiteral("」中允许「Qiv 浏览器」。批准后会自动继续。")
                       : QStringLiteral("点「去授权」后，按提示在「") + path + QStringLiteral("」中允许");
    }
    return {};
}

QString VPNHomePresentation::authorizationWhyText() {
    return QStringLiteral(
        "建立 VPN 隧道需要安装隧道程序 qiv-tunnel，并由它保存 VPN 配置。授权只用于你点连接时"
        "建立加密隧道，退出登录时这项配置会被移除。");
}

std::vector<AuthorizationGuideStep> VPNHomePresentation::authorizationGuideSteps(const VPNConnectionState& c,
                                                                                 bool installed, bool trayShown) {
    using State = AuthorizationGuideStep::State;
    const auto& authorization = c.authorization;
    const bool approved = authorization.tunnelProgram.kind() == TunnelProgramApproval::Kind::Approved;
    QString firstDetail;
    State firstState = State::Pending;
    switch (authorization.tunnelProgram.kind()) {
        case TunnelProgramApproval::Kind::Unknown:
        case TunnelProgramApproval::Kind::NotInstalled:
            if (installed) {
                firstDetail = QStringLiteral("首次使用需要管理员授权");
                firstState = State::Current;
            } else {
                firstDetail = QStringLiteral("请先安装「Qiv 浏览器」");
                firstState = State::Pending;
            }
            break;
        case TunnelProgramApproval::Kind::AwaitingApproval:
            firstDetail = QStringLiteral("等待在系统授权对话框中允许");
            firstState = State::Current;
            break;
        case TunnelProgramApproval::Kind::Approved:
            firstDetail = QStringLiteral("已允许");
            firstState = State::Done;
            break;
        case TunnelProgramApproval::Kind::RequiresReboot:
            firstDetail = QStringLiteral("需要重启电脑后生效");
            firstState = State::Failed;
            break;
        case TunnelProgramApproval::Kind::Failed:
            firstDetail = QString::fromStdString(authorization.tunnelProgram.text());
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
        trayShown ? AuthorizationGuideStep{3, QStringLiteral("显示在系统托盘"),
                                           QStringLiteral("一键连接，无需打开主窗口"), third}
                  : AuthorizationGuideStep{3, QStringLiteral("保持主窗口打开"),
                                           QStringLiteral("未检测到系统托盘，关闭主窗口会断开 VPN"), third},
        {4, QStringLiteral("开始使用"), QStringLiteral("授权完成后自动继续连接"), State::Pending},
    };
}

// ---- recent places

std::vector<FrequentNodeRow> VPNHomePresentation::frequentNodes(const VPNNodeChoiceState& places) {
    const auto pinned = places.pinnedScope();
    std::vector<FrequentNodeRow> rows;
    rows.push_back({QStringLiteral("auto"), std::nullopt, std::nullopt, autoFastest, QStringLiteral("智能匹配最快线路"),
                    !pinned.has_value()});
    for (const auto& entry : places.recentNodes) {
        const auto scope = fromWire<PinScope>(entry.scope);
        QStringList parts;
        if (scope == PinScope::Node) {
            if (const Node* node = places.catalog ? places.catalog->node(entry.value) : nullptr) {
                if (node->routeType == RouteType::InboundCN) parts << inboundLine;
                if (node->latencyMs) parts << latencyPart(*node->latencyMs);
            }
        } else if (scope == PinScope::Country) {
            if (places.catalog) {
                for (const auto& country : places.catalog->countries) {
                    if (country.countryCode != entry.value) continue;
                    if (country.routeType == RouteType::InboundCN) parts << inboundLine;
                    if (country.minLatencyMs) parts << latencyPart(*country.minLatencyMs);
                    break;
                }
            }
        } else if (scope == PinScope::Province) {
            parts << inboundLine;
            if (places.areas) {
                for (const auto& province : places.areas->allProvinces()) {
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

TrayStatus VPNHomePresentation::trayStatus(const VPNConnectionState& c) {
    switch (c.phase.kind()) {
        case Kind::Idle: return c.errorMessage ? TrayStatus::Failed : TrayStatus::Disconnected;
        case Kind::Connected: return TrayStatus::Connected;
        default: return TrayStatus::Connecting;
    }
}

TrayConnectionSummary VPNHomePresentation::traySummary(const VPNConnectionState& c, const VPNNodeChoiceState& places,
                                                       Date now, bool rateLimited) {
    TrayConnectionSummary summary;
    summary.status = trayStatus(c);
    switch (c.phase.kind()) {
        case Kind::Idle:
            summary.statusText = c.errorMessage ? QStringLiteral("连接失败") : QStringLiteral("未连接");
            break;
        case Kind::Connected: summary.statusText = QStringLiteral("已连接 · ") + timerText(c, now); break;
        case Kind::Reasserting: summary.statusText = QStringLiteral("正在重新连接…"); break;
        case Kind::Disconnecting: summary.statusText = QStringLiteral("正在断开…"); break;
        default: summary.statusText = QStringLiteral("正在连接…"); break;
    }
    const NodePill pill = nodePill(c, places);
    if (pill.kind() == NodePill::Kind::Region) {
        summary.flag = FlagEmoji::menuBarFlag(pill.countryCode());
        summary.nodeTitle = pill.label();
        summary.nodeSubtitle = pill.maintenance() ? std::optional<QString>(QStringLiteral("维护中")) : pill.tag();
    } else {
        summary.nodeTitle = autoFastest;
    }
    summary.isOn = !c.phase.is(Kind::Idle) && !c.phase.is(Kind::Disconnecting);
    summary.isToggleEnabled = canPressButton(c, rateLimited);
    return summary;
}

std::optional<ShellAccountSummary> VPNHomePresentation::shellAccountSummary(const VPNNodeChoiceState& places) {
    if (!places.profile) return std::nullopt;
    return ShellAccountSummary{displayName(*places.profile), std::nullopt};
}

QString VPNHomePresentation::displayName(const UserProfile& profile) {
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
