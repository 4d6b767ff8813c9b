#pragma once

namespace qiv {

// The texts of the VPN prompt dialogs and the IP-protection view.
struct VPNPromptTexts {
    // The pinned place failed.
    static constexpr const char* pinnedMessage = "你可以本次改用自动极速连接（不改变固定设置），或改选其他服务器。";
    static constexpr const char* connectAutomaticallyOnce = "本次自动连接";
    static constexpr const char* chooseOtherServer = "改选服务器";
    static constexpr const char* cancel = "取消";
    // Switching place while connected.
    static constexpr const char* reconnectTitlePrefix = "切换到「";
    static constexpr const char* reconnectTitleSuffix = "」";
    static constexpr const char* reconnectMessage = "切换线路需要断开当前连接并重新连接。";
    static constexpr const char* reconnect = "重新连接";
    // The connection became invalid.
    static constexpr const char* understood = "知道了";

    // IP protection.
    static constexpr const char* ipTitle = "隐藏真实 IP";
    static constexpr const char* exposed = "真实 IP 已暴露";
    static constexpr const char* hiddenGlobal = "真实 IP 已隐藏";
    static constexpr const char* hiddenRule = "访问海外网站时已隐藏真实 IP";
    static constexpr const char* hiddenInboundCN = "访问国内服务时使用中国大陆出口 IP";
    static constexpr const char* exitIP = "出口 IP";
    static constexpr const char* line = "线路";
    static constexpr const char* range = "保护范围";
    static constexpr const char* shownAfterConnecting = "连接后显示";
    static constexpr const char* fetching = "获取中…";
    static constexpr const char* autoFastest = "自动极速";
    static constexpr const char* rangeGlobal = "全部流量";
    static constexpr const char* rangeRule = "海外网站";
    static constexpr const char* rangeInboundCN = "国内服务";
    static constexpr const char* noteGlobal =
        "连接 VPN 后，网站只能看到节点的出口 IP，你的真实 IP 与浏览内容由加密隧道保护。";
    static constexpr const char* noteRule =
        "海外网站只能看到节点的出口 IP；国内网站为保证速度直接连接，对方可以看到你的真实 IP。";
    static constexpr const char* noteInboundCN =
        "国内视频、音乐、银行等服务经回国专线访问，对方看到的是中国大陆出口 IP；其他网站直接连接，对方可以看到你的真实 "
        "IP。";
    static constexpr const char* ok = "好的";
    static constexpr const char* connectNow = "立即连接";
};

}  // namespace qiv
