#pragma once

namespace qiv {

// The guide's own texts beside the model's titles, messages, hints and steps.
// Approving here is the administrator's authorization that installs the
// tunnel program; there is no settings page to open and no folder to drag
// the application to, so the texts and pictures say what happens on Linux.
struct AuthorizationGuideTexts {
    static constexpr const char* windowTitle = "开始使用 VPN";
    static constexpr const char* welcome = "欢迎使用 Qiv 浏览器";
    static constexpr const char* authorize = "去授权";
    static constexpr const char* notNow = "暂不";
    static constexpr const char* cancel = "取消";
    static constexpr const char* reveal = "在文件管理器中显示";
    // When no file manager answers the reveal: where the program is, and what to do with it.
    static constexpr const char* noFileManager = "未找到文件管理器。「Qiv 浏览器」的程序文件在：";
    static constexpr const char* noFileManagerNext = "请在终端或其他文件管理器中打开这个位置，按安装说明把「Qiv 浏览器」安装到系统中，再从应用菜单打开。";
    static constexpr const char* why = "为什么需要这个权限？";
    static constexpr const char* illustrationTag = "示意图";
    // The waiting rows of the two steps.
    static constexpr const char* waitingForAdministrator = "等待管理员授权…";
    static constexpr const char* savingConfiguration = "正在保存 VPN 配置…";
    // The pictures.
    static constexpr const char* installedApplications = "已安装的应用";
    static constexpr const char* passwordLabel = "管理员密码";
    static constexpr const char* passwordDots = "••••••••";
    static constexpr const char* configurationTitle = "“Qiv 浏览器”将添加 VPN 配置";
    static constexpr const char* configurationBody = "这台电脑上的所有网络活动都可能经过 VPN 进行过滤或监视。";
    static constexpr const char* configurationSaved = "由 qiv-tunnel 保存";
    // The in-window guide's header.
    static constexpr const char* inWindowHeader = "开始使用 VPN";
};

}  // namespace qiv
