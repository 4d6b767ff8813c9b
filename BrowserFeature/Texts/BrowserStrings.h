#pragma once

#include <QtCore/QString>

namespace qiv {

// The browser's texts, in one place: the window and its pages, sheets and
// prompts, downloads, the library and the messages of failed pages. Screens
// and models cite them by name; several keys share a text on purpose, being
// different places that may come to differ. Texts with %1 take their
// argument through QString::arg.
struct BrowserStrings {
    // Common words and joins.
    static QString incognitoWindowTitle() { return QStringLiteral("无痕窗口"); }
    static QString cancel() { return QStringLiteral("取消"); }
    static QString confirm() { return QStringLiteral("确定"); }
    static QString keyHintOpen() { return QStringLiteral("（"); }
    static QString keyHintClose() { return QStringLiteral("）"); }
    static QString listSeparator() { return QStringLiteral("，"); }
    static QString openInNewTab() { return QStringLiteral("在新标签页打开"); }
    static QString openInBackgroundTab() { return QStringLiteral("在后台标签页打开"); }
    static QString openInIncognito() { return QStringLiteral("在无痕窗口打开"); }
    static QString copyLink() { return QStringLiteral("拷贝链接"); }
    static QString addressPrompt() { return QStringLiteral("搜索或输入网址"); }
    static QString linkCopied() { return QStringLiteral("链接已复制"); }
    static QString incognitoNewTabTitle() { return QStringLiteral("无痕标签页"); }
    static QString newTabTitle() { return QStringLiteral("新标签页"); }

    // Days of dated lists: %1 is the month and %2 the day, or %1 the year, %2
    // the month and %3 the day.
    static QString dayToday() { return QStringLiteral("今天"); }
    static QString dayYesterday() { return QStringLiteral("昨天"); }
    static QString dayThisYear() { return QStringLiteral("%1月%2日"); }
    static QString dayOtherYear() { return QStringLiteral("%1年%2月%3日"); }

    // The toolbar, the address bar and what it suggests, the security verdict.
    static QString suggestionsRecent() { return QStringLiteral("最近搜索"); }
    static QString suggestionsVisited() { return QStringLiteral("最近访问"); }
    static QString suggestionsClear() { return QStringLiteral("清空"); }
    static QString suggestionsName() { return QStringLiteral("输入联想"); }
    static QString suggestionsEnterOpens() { return QStringLiteral("Enter 打开"); }
    static QString suggestionsKeysIncognito() { return QStringLiteral("↑ ↓ 选择   Enter 打开   Tab 补全"); }
    static QString suggestionsKeys() { return QStringLiteral("↑ ↓ 选择   Enter 打开   Tab 补全   Del 删除记录"); }
    static QString suggestionsEnginePrefix() { return QStringLiteral("搜索引擎："); }
    static QString suggestionsClearConfirm() { return QStringLiteral("清空最近搜索？"); }
    static QString toolbarBack() { return QStringLiteral("后退（Ctrl+[）"); }
    static QString toolbarForward() { return QStringLiteral("前进（Ctrl+]）"); }
    static QString toolbarStop() { return QStringLiteral("停止载入"); }
    static QString toolbarReload() { return QStringLiteral("重新载入页面（Ctrl+R）"); }
    static QString toolbarIncognito() { return QStringLiteral("新建无痕窗口（Ctrl+Shift+N）"); }
    static QString toolbarDownloads() { return QStringLiteral("下载内容（Ctrl+J）"); }
    static QString toolbarMenu() { return QStringLiteral("浏览器菜单"); }
    static QString toolbarLoading() { return QStringLiteral("正在载入"); }
    static QString toolbarDownloading() { return QStringLiteral("正在下载"); }
    static QString omniboxRemoveBookmark() { return QStringLiteral("取消书签"); }
    static QString omniboxAddBookmark() { return QStringLiteral("添加书签"); }
    static QString omniboxName() { return QStringLiteral("地址栏"); }
    static QString vpnChipTooltip() { return QStringLiteral("VPN 已连接，点击查看"); }
    static QString searchNeedsQivSearch() { return QStringLiteral("请在浏览器设置中选择 Qiv 搜索后输入搜索内容。"); }
    static QString securitySecureLabel() { return QStringLiteral("安全连接"); }
    static QString securityNotSecureButton() { return QStringLiteral("不安全"); }
    static QString securityNotSecureLabel() { return QStringLiteral("连接不安全"); }
    static QString securityNotSecureTitle() { return QStringLiteral("此网站连接不安全"); }
    static QString securityNotSecureText() {
        return QStringLiteral("请不要在此网站输入密码、银行卡等敏感信息，网络上的其他人可能看到或篡改这些内容。");
    }

    // Search engines, by the names users know them by.
    static QString engineServer() { return QStringLiteral("默认"); }
    static QString engineQiv() { return QStringLiteral("Qiv 搜索"); }
    static QString engineGoogle() { return QStringLiteral("Google"); }
    static QString engineBing() { return QStringLiteral("必应 Bing"); }
    static QString engineBaidu() { return QStringLiteral("百度"); }
    static QString engineDuckDuckGo() { return QStringLiteral("DuckDuckGo"); }
    static QString engineSogou() { return QStringLiteral("搜狗"); }

    // Tabs and find in page.
    static QString findDone() { return QStringLiteral("完成"); }
    static QString findName() { return QStringLiteral("在页面中查找"); }
    static QString findNotFound() { return QStringLiteral("未找到"); }
    static QString findPrevious() { return QStringLiteral("查找上一个（Shift+Ctrl+G）"); }
    static QString findNext() { return QStringLiteral("查找下一个（Ctrl+G）"); }
    static QString tabCloseHelp() { return QStringLiteral("关闭标签页（Ctrl+W）"); }
    static QString tabClosePrefix() { return QStringLiteral("关闭标签页 "); }
    static QString tabNewHelp() { return QStringLiteral("新建标签页（Ctrl+T）"); }
    static QString tabNew() { return QStringLiteral("新建标签页"); }
    static QString tabIncognito() { return QStringLiteral("无痕模式"); }
    static QString tabClose() { return QStringLiteral("关闭标签页"); }
    static QString tabCloseOthers() { return QStringLiteral("关闭其他标签页"); }
    static QString tabReopenClosed() { return QStringLiteral("重新打开关闭的标签页"); }
    static QString tabLimitOpen() { return QStringLiteral("最多同时打开 "); }
    static QString tabLimitClose() { return QStringLiteral(" 个标签页，请先关闭一些"); }

    // The browser menu: its items, and what its views add to them. Key names are
    // the desktop's ("Ctrl+-"), as the rows' shortcut hints.
    static QString menuPanelName() { return QStringLiteral("浏览器菜单"); }
    static QString menuAccountHelp() { return QStringLiteral("个人中心"); }
    static QString menuZoomLabel() { return QStringLiteral("缩放"); }
    static QString menuZoomOutSymbol() { return QStringLiteral("−"); }
    static QString menuZoomInSymbol() { return QStringLiteral("+"); }
    static QString menuZoomOutHelp() { return QStringLiteral("缩小（Ctrl+-）"); }
    static QString menuActualSizeHelp() { return QStringLiteral("实际大小（Ctrl+0）"); }
    static QString menuZoomInHelp() { return QStringLiteral("放大（Ctrl++）"); }
    static QString menuFullScreenHelp() { return QStringLiteral("进入全屏幕（F11）"); }
    static QString menuFullScreenName() { return QStringLiteral("全屏"); }
    static QString menuCopyLink() { return QStringLiteral("拷贝链接"); }
    static QString menuSendByMail() { return QStringLiteral("用邮件发送"); }
    static QString menuNewTab() { return QStringLiteral("新建标签页"); }
    static QString menuNewIncognitoWindow() { return QStringLiteral("新建无痕窗口"); }
    static QString menuHistory() { return QStringLiteral("历史记录"); }
    static QString menuDownloads() { return QStringLiteral("下载内容"); }
    static QString menuBookmarks() { return QStringLiteral("书签"); }
    static QString menuTranslate() { return QStringLiteral("翻译此页"); }
    static QString menuFind() { return QStringLiteral("在页面中查找"); }
    static QString menuPrintShare() { return QStringLiteral("打印、保存和分享"); }
    static QString menuSettings() { return QStringLiteral("浏览器设置"); }
    static QString menuClearData() { return QStringLiteral("清除浏览数据"); }
    static QString menuWebPageOnly() { return QStringLiteral("在网页上可用"); }
    static QString menuNotYetOffered() { return QStringLiteral("该功能将在后续版本提供"); }
    static QString menuShowAllHistory() { return QStringLiteral("显示全部历史记录"); }
    static QString menuAddBookmark() { return QStringLiteral("为此页添加书签…"); }
    static QString menuShowAllBookmarks() { return QStringLiteral("显示全部书签"); }
    static QString menuPrint() { return QStringLiteral("打印…"); }
    static QString menuSaveAsPDF() { return QStringLiteral("存储为 PDF…"); }
    static QString menuShare() { return QStringLiteral("共享…"); }

    // The new tab, its shortcuts and the incognito new tab with its VPN card.
    static QString incognitoTitle() { return QStringLiteral("你已进入无痕模式"); }
    static QString incognitoIntro() {
        return QStringLiteral(
            "在此窗口浏览时，Qiv 浏览器不会保存你的浏览记录。关闭所有无痕标签页后，"
            "下载的文件和添加的书签仍会保留。");
    }
    static QString incognitoNotSavedTitle() { return QStringLiteral("Qiv 浏览器不会保存"); }
    static QString incognitoNotSavedHistory() { return QStringLiteral("浏览记录与搜索记录"); }
    static QString incognitoNotSavedCookies() { return QStringLiteral("Cookie 和网站数据"); }
    static QString incognitoNotSavedForms() { return QStringLiteral("表单中填写的信息"); }
    static QString incognitoStillSeenTitle() { return QStringLiteral("以下各方仍可能看到你的活动"); }
    static QString incognitoStillSeenSites() { return QStringLiteral("你访问的网站本身"); }
    static QString incognitoStillSeenEmployer() { return QStringLiteral("你的雇主或学校网络管理员"); }
    static QString incognitoStillSeenProvider() { return QStringLiteral("未连接 VPN 时的网络服务商"); }
    static QString incognitoThirdPartyCookies() { return QStringLiteral("无痕窗口默认阻止第三方 Cookie"); }
    static QString incognitoFootnote() { return QStringLiteral("所有无痕标签页共享一个临时会话，关闭无痕窗口后清除"); }
    static QString incognitoConnectNow() { return QStringLiteral("立即连接"); }
    static QString newTabNotYetOffered() { return QStringLiteral("该功能将在后续版本提供"); }
    static QString newTabIncognitoPill() { return QStringLiteral("无痕窗口  Ctrl+Shift+N"); }
    static QString newTabVoiceSearch() { return QStringLiteral("语音搜索"); }
    static QString newTabImageSearch() { return QStringLiteral("识图"); }
    static QString shortcutsName() { return QStringLiteral("快捷方式"); }
    static QString shortcutsAdd() { return QStringLiteral("添加"); }
    static QString shortcutsEdit() { return QStringLiteral("编辑…"); }
    static QString shortcutsRemove() { return QStringLiteral("移除"); }
    static QString shortcutsAddTitle() { return QStringLiteral("添加快捷方式"); }
    static QString vpnConnectedGlobal() { return QStringLiteral("VPN 已连接 · 真实 IP 已隐藏"); }
    static QString vpnConnectedRule() { return QStringLiteral("VPN 已连接 · 海外流量已加密"); }
    static QString vpnConnectedInboundCN() { return QStringLiteral("VPN 已连接 · 回国专线"); }
    static QString vpnProtectionGlobal() { return QStringLiteral("网络服务商也无法查看你访问了哪些网站"); }
    static QString vpnProtectionRule() { return QStringLiteral("网络服务商无法查看你访问了哪些海外网站"); }
    static QString vpnProtectionInboundCN() { return QStringLiteral("访问国内服务经回国专线加密"); }
    static QString vpnAccelerating() { return QStringLiteral("VPN 加速中"); }
    static QString vpnWhenOnPrefix() { return QStringLiteral("开启 VPN 后，"); }
    static QString vpnOff() { return QStringLiteral("VPN 未开启"); }
    static QString vpnConnecting() { return QStringLiteral("VPN 连接中…"); }
    static QString vpnExitPrefix() { return QStringLiteral("出口 IP 为"); }
    static QString vpnExitSuffix() { return QStringLiteral("节点 · "); }
    static QString vpnOn() { return QStringLiteral("VPN 已开启"); }

    // The search page, and why a search is refused.
    static QString searchPageTitle() { return QStringLiteral("Qiv 搜索"); }
    static QString searchPlaceholder() { return QStringLiteral("搜索内容"); }
    static QString searchConsentQuery() { return QStringLiteral("我同意通过 Qiv 向公开检索引擎提交本次查询"); }
    static QString searchConsentSuggestions() {
        return QStringLiteral("开启联网联想：输入内容会通过 Qiv 提交至公开联想引擎");
    }
    static QString searchConsentSummary() {
        return QStringLiteral("生成带来源摘要：将查询与搜索结果交给 Qiv 的自部署模型处理");
    }
    static QString searchSummaryUnavailableNote() { return QStringLiteral("智能摘要暂未开放，仍可使用联网搜索。"); }
    static QString searchSearching() { return QStringLiteral("搜索中…"); }
    static QString searchSubmit() { return QStringLiteral("搜索"); }
    static QString searchSummaryTitle() { return QStringLiteral("来源摘要"); }
    static QString searchSummaryDisclaimer() { return QStringLiteral("机器生成，仅供参考，请核对来源。"); }
    static QString searchSummaryQuotaExceeded() { return QStringLiteral("今日摘要额度已用完，搜索结果仍可查看。"); }
    static QString searchSummaryUnavailable() { return QStringLiteral("摘要暂不可用，搜索结果仍可查看。"); }
    static QString searchNoResults() { return QStringLiteral("未找到相关结果，请尝试其他关键词。"); }
    static QString searchPreviousPage() { return QStringLiteral("上一页"); }
    static QString searchNextPage() { return QStringLiteral("下一页"); }
    static QString searchPageNumber() { return QStringLiteral("第 %1 页"); }
    static QString searchTooLong() { return QStringLiteral("搜索内容不能超过512字"); }
    static QString searchUnavailable() { return QStringLiteral("Qiv 搜索暂不可用"); }
    static QString searchInvalidQuery() { return QStringLiteral("请输入不超过512字的搜索内容"); }
    static QString searchNeedsConsent() { return QStringLiteral("请先确认联网搜索的数据处理说明"); }
    static QString searchNeedsSignIn() { return QStringLiteral("请先登录后使用 Qiv 搜索"); }
    static QString searchFailed() { return QStringLiteral("搜索暂时不可用，请稍后重试。"); }

    // Pages that failed, a page paused after a run of dialogs, and the dialogs
    // of web pages (%1 is the site).
    static QString errorLoadFailedTitle() { return QStringLiteral("无法打开此网页"); }
    static QString errorCertificateTitle() { return QStringLiteral("此连接不是私密连接"); }
    static QString errorCrashedTitle() { return QStringLiteral("此网页无响应"); }
    static QString errorFormNotResubmittedTitle() { return QStringLiteral("此网页是表单提交后的结果"); }
    static QString errorCertificateMessage() { return QStringLiteral("攻击者可能会试图窃取你的信息。"); }
    static QString errorCrashedMessage() { return QStringLiteral("网页连续两次意外退出，已停止自动重新载入。"); }
    static QString errorFormNotResubmittedMessage() {
        return QStringLiteral("为避免重复提交（例如重复下单或付款），没有自动再次发送你之前填写的信息。");
    }
    static QString errorRetry() { return QStringLiteral("重试"); }
    static QString errorGoBack() { return QStringLiteral("返回"); }
    static QString errorReload() { return QStringLiteral("重新载入"); }
    static QString errorReopenByAddress() { return QStringLiteral("按网址重新打开"); }
    static QString errorResubmitForm() { return QStringLiteral("重新提交表单…"); }
    static QString pausedTitle() { return QStringLiteral("此网页已暂停"); }
    static QString pausedMessage() { return QStringLiteral("此网页接连弹出对话框，已暂停运行。"); }
    static QString pausedResume() { return QStringLiteral("继续运行"); }
    static QString pageDialogThisPage() { return QStringLiteral("此网页"); }
    static QString pageDialogAlertTitle() { return QStringLiteral("来自 %1 的提示"); }
    static QString pageDialogConfirmTitle() { return QStringLiteral("来自 %1 的确认"); }
    static QString pageDialogPromptTitle() { return QStringLiteral("来自 %1 的输入请求"); }
    static QString pageErrorGeneric() { return QStringLiteral("网页暂时无法打开，请稍后重试"); }
    static QString pageErrorNeedsSecureConnection() { return QStringLiteral("该网页需要安全连接"); }
    static QString pageErrorOffline() { return QStringLiteral("网络连接失败，请检查网络后重试"); }
    static QString pageErrorHostNotFound() { return QStringLiteral("找不到该网站的服务器"); }
    static QString pageErrorCannotConnect() { return QStringLiteral("无法连接到该网站的服务器"); }
    static QString pageErrorTimedOut() { return QStringLiteral("连接超时，请稍后重试"); }
    static QString pageErrorConnectionLost() { return QStringLiteral("网络连接已中断"); }

    // Prompts and notices of the window.
    static QString externalAppTitle() { return QStringLiteral("打开外部应用？"); }
    static QString externalAppOpen() { return QStringLiteral("打开"); }
    static QString insecureFormTitle() { return QStringLiteral("此表单会以不加密的方式发送"); }
    static QString insecureFormMessage() {
        return QStringLiteral(
            "你正在安全连接的网页上提交表单，但它会通过不加密的连接发送，其他人可能看到你填写的信息。");
    }
    static QString insecureFormSend() { return QStringLiteral("仍然发送"); }
    static QString resubmitFormTitle() { return QStringLiteral("要重新提交表单吗？"); }
    static QString resubmitFormMessage() {
        return QStringLiteral("此网页需要再次发送你之前填写的信息。重复提交可能导致重复下单或重复付款。");
    }
    static QString resubmitFormAction() { return QStringLiteral("重新提交"); }
    static QString pdfFallbackName() { return QStringLiteral("网页"); }
    static QString pdfSaveFailed() { return QStringLiteral("无法存储为 PDF，请稍后重试"); }
    static QString bookmarkAdded() { return QStringLiteral("已添加到书签"); }
    static QString bookmarkRemoved() { return QStringLiteral("已取消书签"); }
    static QString bookmarkLimit() { return QStringLiteral("书签数量已达上限"); }
    static QString openedInBackground() { return QStringLiteral("已在后台标签页打开"); }
    static QString noticeOpen() { return QStringLiteral("打开"); }
    static QString noticeRetry() { return QStringLiteral("重试"); }
    static QString noticeEdit() { return QStringLiteral("编辑"); }
    static QString noticeUndo() { return QStringLiteral("撤销"); }
    static QString externalNoApplication() { return QStringLiteral("没有可打开此链接的应用"); }
    static QString formNotSent() { return QStringLiteral("表单未发送，请在网页中重新提交"); }
    static QString externalOpenMessageOpen() { return QStringLiteral("此网页想要打开「"); }
    static QString externalOpenMessageClose() { return QStringLiteral("」。"); }
    static QString externalOpenIncognitoNote() { return QStringLiteral("\n离开无痕模式后，该应用可以看到这次访问"); }
    static QString historyCleared() { return QStringLiteral("已清空浏览记录"); }
    static QString invalidAddress() { return QStringLiteral("请输入有效的网址（http 或 https）"); }
    static QString shortcutLimitOpen() { return QStringLiteral("最多添加 "); }
    static QString shortcutLimitClose() { return QStringLiteral(" 个快捷方式"); }
    static QString bookmarkDuplicate() { return QStringLiteral("该网址已在书签中"); }
    static QString bookmarkUpdated() { return QStringLiteral("书签已更新"); }
    static QString bookmarkDeleted() { return QStringLiteral("已删除书签"); }
    static QString shortcutDuplicate() { return QStringLiteral("该网址已在快捷方式中"); }
    static QString shortcutRemoved() { return QStringLiteral("已移除"); }
    static QString pdfDialogTitle() { return QStringLiteral("存储为 PDF"); }

    // The bookmark and shortcut editor.
    static QString editorName() { return QStringLiteral("名称"); }
    static QString editorAddress() { return QStringLiteral("网址"); }
    static QString editorDelete() { return QStringLiteral("删除"); }
    static QString editorRemove() { return QStringLiteral("移除"); }
    static QString editorDone() { return QStringLiteral("完成"); }
    static QString editorEdit() { return QStringLiteral("编辑"); }
    static QString editorAdd() { return QStringLiteral("添加"); }
    static QString editorBookmark() { return QStringLiteral("书签"); }
    static QString editorShortcut() { return QStringLiteral("快捷方式"); }

    // The browser settings sheet.
    static QString settingsTitle() { return QStringLiteral("浏览器设置"); }
    static QString settingsSearchEngine() { return QStringLiteral("默认搜索引擎"); }
    static QString settingsSuggestions() { return QStringLiteral("显示搜索建议"); }
    static QString settingsSuggestionsDetail() { return QStringLiteral("输入时匹配本机书签与历史"); }
    static QString settingsNewTabResults() { return QStringLiteral("在新标签页打开搜索结果"); }
    static QString settingsOpenFolder() { return QStringLiteral("在文件管理器中打开"); }
    static QString settingsDownloadFolder() { return QStringLiteral("下载位置"); }
    static QString settingsClearData() { return QStringLiteral("清除浏览数据…"); }
    static QString settingsMore() { return QStringLiteral("更多设置…"); }
    static QString settingsMoreHelp() { return QStringLiteral("设置「搜索与浏览器」：数据处理同意等"); }
    static QString settingsDone() { return QStringLiteral("完成"); }
    static QString settingsEngineByServerOpen() { return QStringLiteral("按服务配置（当前 "); }
    static QString settingsEngineByServerClose() { return QStringLiteral("）"); }

    // The translation sheet, its target languages, and why a translation is
    // refused.
    static QString languageChinese() { return QStringLiteral("简体中文"); }
    static QString languageEnglish() { return QStringLiteral("英语"); }
    static QString languageJapanese() { return QStringLiteral("日语"); }
    static QString languageKorean() { return QStringLiteral("韩语"); }
    static QString languageFrench() { return QStringLiteral("法语"); }
    static QString languageGerman() { return QStringLiteral("德语"); }
    static QString languageSpanish() { return QStringLiteral("西班牙语"); }
    static QString languageRussian() { return QStringLiteral("俄语"); }
    static QString languageVietnamese() { return QStringLiteral("越南语"); }
    static QString languageThai() { return QStringLiteral("泰语"); }
    static QString languageKhmer() { return QStringLiteral("高棉语"); }
    static QString translationTitle() { return QStringLiteral("翻译此页"); }
    static QString translationExtracted() {
        return QStringLiteral(
            "已提取选中文字或网页正文（最多6000字）。请确认内容后翻译；输入框、Cookie和其他框架不会被读取。");
    }
    static QString translationTargetLabel() { return QStringLiteral("翻译为"); }
    static QString translationEditor() { return QStringLiteral("待翻译文字"); }
    static QString translationSending() { return QStringLiteral("正在翻译…"); }
    static QString translationResult() { return QStringLiteral("翻译结果"); }
    static QString translationClose() { return QStringLiteral("关闭"); }
    static QString translationConsentAndTranslate() { return QStringLiteral("同意并翻译"); }
    static QString translationTranslate() { return QStringLiteral("翻译"); }
    static QString translationConsentNote() {
        return QStringLiteral(
            "翻译会把上述文字发送至 Qiv 服务器。译文由机器生成，仅供参考。你可随时在设置中撤回翻译同意。");
    }
    static QString translationNoText() { return QStringLiteral("无法读取网页正文，你可以粘贴需要翻译的文字"); }
    static QString translationNeedsSignIn() { return QStringLiteral("请先登录后使用翻译"); }
    static QString translationUnavailable() { return QStringLiteral("网页翻译暂未开放"); }

    // The clear-data sheet: what it clears, over which time, and what each choice
    // holds.
    static QString clearDataTitle() { return QStringLiteral("清除浏览数据"); }
    static QString clearDataRange() { return QStringLiteral("时间范围"); }
    static QString clearDataClearing() { return QStringLiteral("正在清除…"); }
    static QString clearDataClear() { return QStringLiteral("清除"); }
    static QString clearDataCleared() { return QStringLiteral("已清除"); }
    static QString clearDataConfirmationTitle() { return QStringLiteral("清除 Cookie 和网站数据？"); }
    static QString clearDataConfirmationMessage() { return QStringLiteral("将退出已登录的网站。"); }
    static QString clearCategoryHistory() { return QStringLiteral("浏览记录"); }
    static QString clearCategoryRecentSearches() { return QStringLiteral("最近搜索"); }
    static QString clearCategoryCookies() { return QStringLiteral("Cookie 和网站数据"); }
    static QString clearCategoryCache() { return QStringLiteral("缓存的图片和文件"); }
    static QString clearDataHistoryCountSuffix() { return QStringLiteral(" 项记录"); }
    static QString clearDataSearchCountSuffix() { return QStringLiteral(" 条搜索词"); }
    static QString clearDataCookiesDetail() { return QStringLiteral("将退出已登录的网站"); }
    static QString clearDataCacheDetail() { return QStringLiteral("不会删除下载的文件"); }
    static QString clearDataFailed() { return QStringLiteral("部分数据未能清除，请重试。已清除的数据无法恢复。"); }
    static QString clearRangeLastHour() { return QStringLiteral("1 小时"); }
    static QString clearRangeLast24Hours() { return QStringLiteral("24 小时"); }
    static QString clearRangeLast7Days() { return QStringLiteral("7 天"); }
    static QString clearRangeAll() { return QStringLiteral("全部"); }

    // The library page (history and bookmarks) and its sections.
    static QString libraryItemCountSuffix() { return QStringLiteral(" 项"); }
    static QString libraryClearHistory() { return QStringLiteral("清空…"); }
    static QString libraryClearData() { return QStringLiteral("清除浏览数据…"); }
    static QString libraryClearDataHintOpen() { return QStringLiteral("清除浏览数据（"); }
    static QString libraryClearHistoryConfirm() { return QStringLiteral("清空"); }
    static QString libraryClearHistoryTitle() { return QStringLiteral("清空浏览记录？"); }
    static QString libraryClearHistoryMessage() { return QStringLiteral("将清空本机的全部浏览记录和最近搜索。"); }
    static QString libraryEdit() { return QStringLiteral("编辑…"); }
    static QString libraryRemoveBookmark() { return QStringLiteral("删除书签"); }
    static QString libraryRemoveHistory() { return QStringLiteral("删除此记录"); }
    static QString libraryMore() { return QStringLiteral("更多"); }
    static QString libraryNoMatch() { return QStringLiteral("没有找到相关内容"); }
    static QString libraryBookmarks() { return QStringLiteral("书签"); }
    static QString libraryHistory() { return QStringLiteral("历史记录"); }
    static QString librarySearchBookmarks() { return QStringLiteral("搜索书签"); }
    static QString librarySearchHistory() { return QStringLiteral("搜索历史记录"); }
    static QString libraryNoBookmarks() { return QStringLiteral("还没有书签"); }
    static QString libraryNoHistory() { return QStringLiteral("还没有浏览记录"); }
    static QString libraryBookmarksHint() {
        return QStringLiteral("浏览网页时点地址栏右侧的星标（Ctrl+D），即可添加到书签");
    }
    static QString libraryHistoryHint() { return QStringLiteral("普通窗口浏览过的网页会显示在这里，无痕窗口不记录"); }

    // The downloads page, its entries and the storage card. The file manager's
    // texts are Linux's own words for it.
    static QString downloadsFilterCount() { return QStringLiteral("，%1 个"); }
    static QString downloadsNoFilePrefix() { return QStringLiteral("暂无"); }
    static QString downloadsNoFileSuffix() { return QStringLiteral("文件"); }
    static QString downloadsDeleteMessageOpen() { return QStringLiteral("「"); }
    static QString downloadsDeleteMessageClose() { return QStringLiteral("」将移到回收站，并从下载列表中删除。"); }
    static QString downloadsPageTitle() { return QStringLiteral("下载内容"); }
    static QString downloadsSearchPlaceholder() { return QStringLiteral("搜索下载内容"); }
    static QString downloadsOpenFolder() { return QStringLiteral("在文件管理器中打开"); }
    static QString downloadsClearAll() { return QStringLiteral("清除全部"); }
    static QString downloadsRunning() { return QStringLiteral("正在下载 · "); }
    static QString downloadsIncognitoNote() {
        return QStringLiteral("关闭无痕窗口会清除这里的下载记录，已下载的文件会保留");
    }
    static QString downloadsNoMatch() { return QStringLiteral("没有找到相关内容"); }
    static QString downloadsNoDownloads() { return QStringLiteral("暂无下载文件"); }
    static QString downloadsEmptyHint() { return QStringLiteral("在网页中点击下载链接即可保存"); }
    static QString downloadsOtherKindHint() { return QStringLiteral("试试其他分类，或在网页中下载文件"); }
    static QString downloadsOpen() { return QStringLiteral("打开"); }
    static QString downloadsReveal() { return QStringLiteral("在文件管理器中显示"); }
    static QString downloadsCopyLink() { return QStringLiteral("拷贝下载链接"); }
    static QString downloadsRemoveRecord() { return QStringLiteral("删除记录"); }
    static QString downloadsDeleteFile() { return QStringLiteral("删除文件…"); }
    static QString downloadsLinkCopied() { return QStringLiteral("链接已复制"); }
    static QString downloadsNoFileManager() { return QStringLiteral("未找到文件管理器，请手动打开："); }
    static QString downloadsPause() { return QStringLiteral("暂停"); }
    static QString downloadsResume() { return QStringLiteral("继续"); }
    static QString downloadsCancel() { return QStringLiteral("取消"); }
    static QString downloadsRetry() { return QStringLiteral("重试"); }
    static QString downloadsPaused() { return QStringLiteral("已暂停"); }
    static QString downloadsFileGone() { return QStringLiteral("文件已删除"); }
    static QString downloadsClearTitle() { return QStringLiteral("清除全部下载记录？"); }
    static QString downloadsClearMessage() {
        return QStringLiteral("只清除列表中的记录，已下载的文件会保留；正在下载的任务不受影响。");
    }
    static QString downloadsClearAction() { return QStringLiteral("清除"); }
    static QString downloadsDeleteTitle() { return QStringLiteral("删除文件？"); }
    static QString downloadsDeleteAction() { return QStringLiteral("删除"); }
    static QString downloadsStorageTitle() { return QStringLiteral("下载位置"); }
    static QString downloadsChangeFolder() { return QStringLiteral("更改位置"); }
    static QString downloadsUsed() { return QStringLiteral("已用 "); }
    static QString downloadsFree() { return QStringLiteral("磁盘剩余 "); }
    static QString downloadsChooserPrompt() { return QStringLiteral("选择"); }
    static QString downloadsChooserMessage() { return QStringLiteral("选择下载文件的保存位置"); }
    static QString downloadsDefaultFolder() { return QStringLiteral("~/下载（Downloads）"); }
    static QString downloadsButtonSeparator() { return QStringLiteral("、"); }

    // Downloads: their kinds, the page's filters, the confirmation, sizes, speeds
    // and times left, states, notices and why one failed.
    static QString downloadConfirmAction() { return QStringLiteral("下载"); }
    static QString downloadConfirmTitle() { return QStringLiteral("下载文件"); }
    static QString downloadConfirmExecutableWarning() {
        return QStringLiteral("此类文件可能会在你的电脑上安装或运行程序，请确认来源可信。下载后不会自动打开。");
    }
    static QString downloadConfirmFallback() { return QStringLiteral("下载位置不可用，将保存到「下载」文件夹"); }
    static QString downloadConfirmNoSpace() { return QStringLiteral("磁盘空间不足"); }
    static QString downloadInterrupted() { return QStringLiteral("下载已中断"); }
    static QString downloadCancelled() { return QStringLiteral("已取消"); }
    static QString downloadStarted() { return QStringLiteral("已开始下载"); }
    static QString downloadFinishedPrefix() { return QStringLiteral("下载完成："); }
    static QString downloadFailedPrefix() { return QStringLiteral("下载失败："); }
    static QString downloadCannotRetry() { return QStringLiteral("无法重新下载此文件"); }
    static QString downloadNoApplication() { return QStringLiteral("没有可打开此文件的应用"); }
    static QString downloadFileMissing() { return QStringLiteral("文件已不存在"); }
    static QString downloadDeleteFailed() { return QStringLiteral("删除失败，请重试"); }
    static QString downloadFolderUnusable() { return QStringLiteral("无法使用该位置，请选择其他文件夹"); }
    static QString downloadReplaced() { return QStringLiteral("文件已被移动或替换"); }
    static QString downloadTruncated() { return QStringLiteral("网络已断开，下载失败"); }
    static QString downloadFinishedTitle() { return QStringLiteral("下载完成"); }
    static QString downloadSizeUnknown() { return QStringLiteral("大小未知"); }
    static QString downloadFromPrefix() { return QStringLiteral("来自 "); }
    static QString downloadFilterAll() { return QStringLiteral("全部"); }
    static QString downloadFilterVideo() { return QStringLiteral("视频"); }
    static QString downloadFilterDocument() { return QStringLiteral("文档"); }
    static QString downloadFilterImage() { return QStringLiteral("图片"); }
    static QString downloadFilterPackageOrArchive() { return QStringLiteral("安装包 / 压缩包"); }
    static QString downloadFilterOther() { return QStringLiteral("其他"); }
    static QString downloadTimedOut() { return QStringLiteral("连接超时，下载失败"); }
    static QString downloadFailed() { return QStringLiteral("下载失败"); }
    static QString downloadNoSpace() { return QStringLiteral("磁盘空间不足"); }
    static QString downloadNetworkLost() { return QStringLiteral("网络已断开，下载失败"); }
    static QString downloadCannotSave() { return QStringLiteral("无法保存到下载位置"); }
    static QString downloadPublicResourceNotice() {
        return QStringLiteral("资源无法直接下载，请返回原网站检查授权、链接或格式。");
    }
    static QString downloadKindVideo() { return QStringLiteral("视频"); }
    static QString downloadKindDocument() { return QStringLiteral("文档"); }
    static QString downloadKindImage() { return QStringLiteral("图片"); }
    static QString downloadKindPackage() { return QStringLiteral("安装包"); }
    static QString downloadKindArchive() { return QStringLiteral("压缩包"); }
    static QString downloadKindOther() { return QStringLiteral("其他"); }
    static QString downloadKindFile() { return QStringLiteral("文件"); }
    static QString downloadBytesSuffix() { return QStringLiteral(" 字节"); }
    static QString downloadNoSpeed() { return QStringLiteral("0 字节/s"); }
    static QString downloadSecondsSuffix() { return QStringLiteral(" 秒"); }
    static QString downloadMinutesSuffix() { return QStringLiteral(" 分钟"); }
    static QString downloadRemainingPrefix() { return QStringLiteral("剩余 "); }
    static QString downloadHoursSuffix() { return QStringLiteral(" 小时"); }
    static QString downloadFallbackName() { return QStringLiteral("下载文件"); }

    // What the user is told when a store's file was kept aside; each line is
    // followed by the old file's path.
    static QString storeNoticeTitle() { return QStringLiteral("浏览数据未能读取"); }
    static QString storeLibrarySetAside() { return QStringLiteral("历史记录和书签未能读取，原文件已移至 "); }
    static QString storeDownloadsSetAside() { return QStringLiteral("下载记录未能读取，原文件已移至 "); }
    static QString storeTabsSetAside() { return QStringLiteral("上次打开的标签页未能读取，原文件已移至 "); }
};

}  // namespace qiv
