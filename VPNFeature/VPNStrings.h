#pragma once

namespace qiv {

// The VPN feature's own texts, in one place. Scope texts live with
// ProtectionScope, notification texts with VPNNotificationContent.
struct VPNStrings {
    // Error lines of a failed connect.
    static constexpr const char* noNodeAvailable = "暂无可用节点，请稍后重试";
    static constexpr const char* nodeUnreachable = "节点暂时连不上，请稍后重试";
    static constexpr const char* networkFailed = "网络连接失败，请检查网络后重试";
    static constexpr const char* permissionDenied = "需要允许添加 VPN 配置才能连接";
    static constexpr const char* deviceIdentityUnavailable = "暂时无法读取本机设备身份，请稍后重试";

    // Titles of the pinned-server prompt.
    static constexpr const char* pinnedServerUnavailable = "固定的服务器暂不可用";
    static constexpr const char* pinnedServerUnreachable = "固定的服务器暂时连不上";

    static constexpr const char* catalogLoadFailed = "节点加载失败";
    static constexpr const char* areasLoadFailed = "省份加载失败";

    // Pinning.
    static constexpr const char* autoFastest = "自动极速";
    static constexpr const char* pinFailedSessionChanged = "固定失败，请稍后重试";
    static constexpr const char* placeSeparator = " · ";
    static constexpr const char* speedtestInterrupted = "网络发生变化，测速已中断";

    // The node pages (the country list, provinces, servers and the current line).
    static constexpr const char* nodeAutoSubtitle = "自动为你匹配速度最快的线路";
    static constexpr const char* nodeAutoAssignedPrefix = " · 当前分配 ";
    static constexpr const char* nodeAutoSelected = "自动极速，已选中";
    static constexpr const char* nodePinnedSuffix = "，已固定";
    static constexpr const char* nodeUnselectableSuffix = "，不可选";
    static constexpr const char* currentLineTitle = "当前线路";
    static constexpr const char* referenceLatency = "参考延迟";
    static constexpr const char* routeLabel = "线路";
    static constexpr const char* routeInbound = "回国";
    static constexpr const char* routeOutbound = "出海";
    static constexpr const char* assignedAfterConnecting = "连接后分配服务器";
    static constexpr const char* lineConnected = "已连接";
    static constexpr const char* assignedPrefix = "已分配 ";
    static constexpr const char* speedtest = "网络测速";
    static constexpr const char* speedtestHelp = "测试当前网络的下载、上传速度与丢包";
    static constexpr const char* loadingNodes = "正在加载节点";
    static constexpr const char* loadingServers = "正在加载服务器";
    static constexpr const char* noNodes = "暂无可用节点";
    static constexpr const char* nodeSearchPrompt = "搜索国家、城市或省份";
    static constexpr const char* columnCountry = "国家与地区";
    static constexpr const char* columnLatency = "延迟";
    static constexpr const char* columnLoad = "繁忙程度";
    static constexpr const char* expandProvinces = "展开省份";
    static constexpr const char* viewProvinces = "查看省份";
    static constexpr const char* viewServers = "查看服务器";
    static constexpr const char* viewPrefix = "查看";
    static constexpr const char* provincesWord = "省份";
    static constexpr const char* serversWord = "服务器";
    static constexpr const char* pinCountry = "固定此国家";
    static constexpr const char* pinServerTitle = "固定服务器";
    static constexpr const char* pinServerNote = "固定后每次都连接同一台服务器，出口 IP 稳定。";
    static constexpr const char* pinServerTipChoose = "选择具体服务器后，每次连接都使用它";
    static constexpr const char* pinServerTipMaintenance = "所选服务器维护中时，可本次改用自动极速连接";
    static constexpr const char* pinServerTipReconnect = "已连接时改选需要重新连接";
    static constexpr const char* autoFastestProvince = "自动选择最快省份";
    static constexpr const char* inboundLineTitle = "中国大陆回国专线";
    static constexpr const char* selectedLine = "已选线路";
    static constexpr const char* selectProvinceHint = "选择一个省份查看详情";
    static constexpr const char* inboundNotesTitle = "回国线路说明";
    static constexpr const char* inboundNoteServices = "访问中国大陆的视频、音乐、银行等服务时经回国线路";
    static constexpr const char* inboundNoteOthers = "其他网站直接连接，不经回国线路";
    static constexpr const char* provinceTip = "小贴士：选离你常用服务所在地较近的省份，延迟通常更低";
    static constexpr const char* inboundCardTitle = "海外用户 · 回国线路";
    static constexpr const char* inboundCardSubtitle = "为身在海外、需要访问中国大陆服务的用户提供，可按省份选择出口。";
    static constexpr const char* viewProvinceCount = "查看 %1 个省份 →";
    static constexpr const char* viewProvincesArrow = "查看省份 →";
    static constexpr const char* retry = "重试";

    // The speed-test page.
    static constexpr const char* speedtestServerTitle = "测速线路";
    static constexpr const char* speedtestAutoServer = "自动选择（延迟最低）";
    static constexpr const char* speedtestLoadingServers = "正在获取测速服务器…";
    static constexpr const char* speedtestNoServers = "暂时没有可选的测速服务器";
    static constexpr const char* speedtestChangeServer = "更换";
    static constexpr const char* speedtestChangeServerName = "更换测速服务器";
    static constexpr const char* speedtestNotYet = "尚未测速";
    static constexpr const char* speedtestCurrentSpeed = "当前速度 %1 Mbps";
    static constexpr const char* speedtestMetricName = "%1，%2";
    static constexpr const char* speedtestHistoryTitle = "测速记录";
    static constexpr const char* speedtestClearHistory = "清空";
    static constexpr const char* speedtestHistoryEmpty = "测速完成后，结果会保存在这台电脑上";
    static constexpr const char* speedtestClearTitle = "清空测速记录？";
    static constexpr const char* speedtestClearMessage = "将清空这台电脑上的全部测速记录。";
    static constexpr const char* speedtestUnavailable = "网络测速暂不可用";
    static constexpr const char* cancel = "取消";

    // Server messages speak of a phone; this application runs on a computer.
    static constexpr const char* serverDeviceWord = "手机";
    static constexpr const char* localDeviceWord = "电脑";
};

}  // namespace qiv
