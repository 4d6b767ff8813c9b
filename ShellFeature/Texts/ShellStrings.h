#pragma once

#include <QtCore/QString>

namespace qiv {

// The shell's texts: the commands and their menus, the pages' names and
// titles, the sidebar, the title bar and the tray. Screens and models cite
// them by name; several keys share a text on purpose, being different places
// that may come to differ.
struct ShellStrings {
    // The product's name and the placeholders shown before the account and the
    // connection are known.
    static QString defaultDisplayName() { return QStringLiteral("Qiv 用户"); }
    static QString autoFastest() { return QStringLiteral("自动极速"); }
    static QString productName() { return QStringLiteral("Qiv 浏览器"); }

    // Menus.
    static QString menuApp() { return QStringLiteral("Qiv浏览器"); }
    static QString menuFile() { return QStringLiteral("文件"); }
    static QString menuEdit() { return QStringLiteral("编辑"); }
    static QString menuView() { return QStringLiteral("显示"); }
    static QString menuHistory() { return QStringLiteral("历史记录"); }
    static QString menuBookmarks() { return QStringLiteral("书签"); }
    static QString menuConnection() { return QStringLiteral("连接"); }
    static QString menuWindow() { return QStringLiteral("窗口"); }
    static QString menuHelp() { return QStringLiteral("帮助"); }

    // Commands, as the menus name them.
    static QString commandAbout() { return QStringLiteral("关于 Qiv浏览器"); }
    static QString commandCheckForUpdates() { return QStringLiteral("检查更新…"); }
    static QString commandSettings() { return QStringLiteral("设置…"); }
    static QString commandHideApp() { return QStringLiteral("隐藏 Qiv浏览器"); }
    static QString commandHideOthers() { return QStringLiteral("隐藏其他"); }
    static QString commandShowAll() { return QStringLiteral("全部显示"); }
    static QString commandQuit() { return QStringLiteral("退出 Qiv浏览器"); }
    static QString commandNewTab() { return QStringLiteral("新建标签页"); }
    static QString commandNewIncognitoWindow() { return QStringLiteral("新建无痕窗口"); }
    static QString commandOpenLocation() { return QStringLiteral("打开位置…"); }
    static QString commandFocusSearch() { return QStringLiteral("Qiv 搜索"); }
    static QString commandCloseTab() { return QStringLiteral("关闭标签页"); }
    static QString commandCloseWindow() { return QStringLiteral("关闭窗口"); }
    static QString commandPrint() { return QStringLiteral("打印…"); }
    static QString commandSaveAsPDF() { return QStringLiteral("存储为 PDF…"); }
    static QString commandStandardEditing() { return QStringLiteral("撤销 / 重做 / 剪切 / 拷贝 / 粘贴 / 全选"); }
    static QString commandFind() { return QStringLiteral("查找…"); }
    static QString commandFindNext() { return QStringLiteral("查找下一个"); }
    static QString commandFindPrevious() { return QStringLiteral("查找上一个"); }
    static QString commandToggleSidebar() { return QStringLiteral("显示或隐藏侧栏"); }
    static QString commandShowBrowser() { return QStringLiteral("Qiv"); }
    static QString commandShowVPN() { return QStringLiteral("VPN"); }
    static QString commandShowCollections() { return QStringLiteral("收藏"); }
    static QString commandShowMe() { return QStringLiteral("我的"); }
    static QString commandZoomIn() { return QStringLiteral("放大"); }
    static QString commandZoomOut() { return QStringLiteral("缩小"); }
    static QString commandActualSize() { return QStringLiteral("实际大小"); }
    static QString commandReload() { return QStringLiteral("重新载入页面"); }
    static QString commandEnterFullScreen() { return QStringLiteral("进入全屏幕"); }
    static QString commandBack() { return QStringLiteral("后退"); }
    static QString commandForward() { return QStringLiteral("前进"); }
    static QString commandHome() { return QStringLiteral("主页"); }
    static QString commandReopenClosedTab() { return QStringLiteral("重新打开关闭的标签页"); }
    static QString commandShowAllHistory() { return QStringLiteral("显示全部历史记录"); }
    static QString commandClearBrowsingData() { return QStringLiteral("清除浏览数据…"); }
    static QString commandAddBookmark() { return QStringLiteral("添加书签…"); }
    static QString commandShowBookmarks() { return QStringLiteral("显示书签"); }
    static QString commandToggleConnection() { return QStringLiteral("连接"); }
    static QString commandSwitchToAutoFastest() { return QStringLiteral("切换至自动极速"); }
    static QString commandChooseNode() { return QStringLiteral("选择节点…"); }
    static QString commandSpeedTest() { return QStringLiteral("网络测速"); }
    static QString commandMinimize() { return QStringLiteral("最小化"); }
    static QString commandZoomWindow() { return QStringLiteral("缩放"); }
    static QString commandDownloads() { return QStringLiteral("下载内容"); }
    static QString commandBringAllToFront() { return QStringLiteral("前置全部窗口"); }
    static QString commandFaq() { return QStringLiteral("常见问题"); }
    static QString commandContactSupport() { return QStringLiteral("联系客服"); }
    static QString commandUploadDiagnostics() { return QStringLiteral("上传诊断日志…"); }
    static QString commandTermsOfService() { return QStringLiteral("用户服务协议"); }
    static QString commandPrivacyPolicy() { return QStringLiteral("隐私政策"); }

    // Standard editing commands.
    static QString editUndo() { return QStringLiteral("撤销"); }
    static QString editRedo() { return QStringLiteral("重做"); }
    static QString editCut() { return QStringLiteral("剪切"); }
    static QString editCopy() { return QStringLiteral("拷贝"); }
    static QString editPaste() { return QStringLiteral("粘贴"); }
    static QString editSelectAll() { return QStringLiteral("全选"); }

    // Global hotkey actions.
    static QString hotkeyToggleConnection() { return QStringLiteral("连接 / 断开 VPN"); }
    static QString hotkeyToggleMainWindow() { return QStringLiteral("显示 / 隐藏主窗口"); }
    static QString hotkeySwitchToAutoFastest() { return QStringLiteral("切换至自动极速"); }
    static QString hotkeyOpenSearch() { return QStringLiteral("打开 Qiv 搜索"); }
    static QString hotkeyNewIncognitoWindow() { return QStringLiteral("新建无痕窗口"); }
    static QString hotkeySpeedTest() { return QStringLiteral("网络测速"); }

    // Pages: what each shows, then the title bar's title (segments split at "/").
    static QString pageHomeDisconnected() { return QStringLiteral("主页 未连接"); }
    static QString pageHomeConnected() { return QStringLiteral("主页 已连接"); }
    static QString pageNodeList() { return QStringLiteral("节点列表"); }
    static QString titleNodeList() { return QStringLiteral("选择节点"); }
    static QString pageProvinces() { return QStringLiteral("中国大陆省份"); }
    static QString titleProvinces() { return QStringLiteral("节点  /  中国大陆"); }
    static QString pageBrowserNewTab() { return QStringLiteral("搜索浏览 新标签页"); }
    static QString pageSearchResults() { return QStringLiteral("搜索结果"); }
    static QString pageSettings() { return QStringLiteral("设置"); }
    static QString titleSettings() { return QStringLiteral("设置"); }
    static QString pageLogin() { return QStringLiteral("登录注册"); }
    static QString pageTray() { return QStringLiteral("菜单栏 + 通知"); }
    static QString pageOnboarding() { return QStringLiteral("首次启动授权"); }
    static QString pageSpeedtest() { return QStringLiteral("网络测速"); }
    static QString pageMessages() { return QStringLiteral("消息"); }
    static QString titleMessages() { return QStringLiteral("消息"); }
    static QString pageSupport() { return QStringLiteral("客服中心"); }
    static QString titleSupport() { return QStringLiteral("客服中心"); }
    static QString pageIncognito() { return QStringLiteral("无痕浏览"); }
    static QString titleIncognito() { return QStringLiteral("搜索浏览 · 无痕窗口"); }
    static QString pageDownloads() { return QStringLiteral("下载管理"); }
    static QString titleDownloads() { return QStringLiteral("搜索浏览 · 下载内容"); }
    static QString pageHomeConnecting() { return QStringLiteral("主页 连接中"); }
    static QString pageHomeDisconnecting() { return QStringLiteral("主页 断开中"); }
    static QString pageAccountCenter() { return QStringLiteral("个人中心"); }
    static QString titleAccountCenter() { return QStringLiteral("个人中心"); }
    static QString pageInvite() { return QStringLiteral("邀请好友"); }
    static QString titleInvite() { return QStringLiteral("个人中心  /  邀请好友"); }
    static QString pageAbout() { return QStringLiteral("关于我们"); }
    static QString titleAbout() { return QStringLiteral("个人中心  /  关于我们"); }
    static QString pageSuggestions() { return QStringLiteral("地址栏输入联想"); }
    static QString pageBrowserMenu() { return QStringLiteral("浏览器菜单"); }
    static QString titleBrowser() { return QStringLiteral("搜索浏览"); }
    static QString pageDevices() { return QStringLiteral("设备管理"); }
    static QString titleDevices() { return QStringLiteral("个人中心  /  设备管理"); }
    static QString pageAccountSecurity() { return QStringLiteral("账号与安全"); }
    static QString titleAccountSecurity() { return QStringLiteral("个人中心  /  账号与安全"); }
    static QString pageSpeedtestReady() { return QStringLiteral("网络测速 待测"); }
    static QString pageSpeedtestDone() { return QStringLiteral("网络测速 完成"); }
    static QString titleSpeedtest() { return QStringLiteral("网络测速"); }
    static QString pageAppProxy() { return QStringLiteral("设置 分应用代理"); }
    static QString titleAppProxy() { return QStringLiteral("设置  /  分应用代理"); }
    static QString pageShortcuts() { return QStringLiteral("设置 快捷键"); }
    static QString titleShortcuts() { return QStringLiteral("设置  /  快捷键"); }
    static QString pageHomeCollapsedSidebar() { return QStringLiteral("主页 已连接 · 侧栏收起"); }
    static QString titleHome() { return QStringLiteral("主页"); }

    // The sidebar: its destinations, names and hints.
    static QString sidebarCollections() { return QStringLiteral("收藏"); }
    static QString sidebarMe() { return QStringLiteral("我的"); }
    static QString accountCenterPrefix() { return QStringLiteral("个人中心，"); }
    static QString navShortcutSeparator() { return QStringLiteral("，"); }
    static QString sidebarCollapsed() { return QStringLiteral("侧栏（已收起）"); }
    static QString sidebar() { return QStringLiteral("侧栏"); }
    static QString navShortcutOpen() { return QStringLiteral("（"); }
    static QString navShortcutClose() { return QStringLiteral("）"); }

    // The title bar.
    static QString titleBarHeading() { return QStringLiteral("标题"); }
    static QString sidebarHintSuffix() { return QStringLiteral("）"); }
    static QString globalSearchPlaceholder() { return QStringLiteral("Qiv 搜索或输入网址"); }
    static QString titleBarMenu() { return QStringLiteral("菜单"); }
    static QString expandSidebarHintPrefix() { return QStringLiteral("展开侧栏（"); }
    static QString collapseSidebarHintPrefix() { return QStringLiteral("收起侧栏（"); }
    static QString expandSidebar() { return QStringLiteral("展开侧栏"); }
    static QString collapseSidebar() { return QStringLiteral("收起侧栏"); }
    static QString backPrefix() { return QStringLiteral("返回"); }

    // The tray: its connection status and the panel.
    static QString trayDisconnected() { return QStringLiteral("未连接"); }
    static QString trayConnecting() { return QStringLiteral("正在连接…"); }
    static QString trayConnected() { return QStringLiteral("已连接"); }
    static QString trayFailed() { return QStringLiteral("连接失败"); }
    static QString trayTooltipPrefix() { return QStringLiteral("Qiv浏览器 · "); }
    static QString trayToggleTooltip() { return QStringLiteral("连接 / 断开 VPN"); }
    static QString trayToggleUnwiredTooltip() { return QStringLiteral("连接开关在 D2.3 接入"); }
    static QString trayPanelTitle() { return QStringLiteral("Qiv浏览器"); }
    static QString trayToggleIdle() { return QStringLiteral("连接"); }
    static QString trayConnectVPN() { return QStringLiteral("连接 VPN"); }
    static QString trayDisconnectVPN() { return QStringLiteral("断开 VPN"); }
    static QString trayChangeNode() { return QStringLiteral("切换"); }
    static QString trayShowMainWindow() { return QStringLiteral("显示主窗口"); }
    static QString trayNewTab() { return QStringLiteral("新标签页"); }
    static QString traySpeedTest() { return QStringLiteral("网络测速"); }
    static QString traySupport() { return QStringLiteral("联系客服"); }
    static QString traySettings() { return QStringLiteral("设置…"); }
    static QString trayQuit() { return QStringLiteral("退出 Qiv浏览器"); }

    // Placeholders of pages still to come.
    static QString placeholderSearchPrompt() { return QStringLiteral("搜索或输入网址"); }
    static QString placeholderContentWidth() { return QStringLiteral("内容区 "); }
    static QString placeholderColumnsStacked() { return QStringLiteral("两栏上下堆叠"); }
    static QString placeholderColumnsSideBySide() { return QStringLiteral("两栏并排"); }
    static QString placeholderStep() { return QStringLiteral("占位页 · 内容在 %1 实现 · Figma %2"); }
    static QString placeholderLibrarySubject() { return QStringLiteral("书签与历史资料库（设计稿暂无此页）"); }
    static QString placeholderLibraryStep() { return QStringLiteral("占位页 · 内容在 D2.4 实现"); }
    static QString placeholderCaption() { return QStringLiteral("%1 %2 · 占位页 · 内容在 %3 实现"); }
    static QString placeholderPendingPrefix() { return QStringLiteral("待打开："); }
    static QString placeholderPendingSuffix() { return QStringLiteral("（D2.4 起在新标签页打开）"); }
};

}  // namespace qiv
