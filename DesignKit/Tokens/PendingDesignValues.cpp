#include "DesignKit/Tokens/PendingDesignValues.h"

namespace qiv {

const std::vector<PendingColor>& PendingDesignValues::all() {
    // Columns: colour, usage, where the source has it, nearest token, used in D21.
    static const std::vector<PendingColor> entries{
    {{0xEEF2F8FF}, QStringLiteral("收起侧栏（76 pt 图标条）底色、首次授权窗步骤栏底"), QStringLiteral("M35 18:6273 Sidebar；M13 8:14561"), QStringLiteral("colors.background.muted #EDF3FC"), true},
    {{0xDDEBFFFF}, QStringLiteral("默认头像底色"), QStringLiteral("M01 I2006:8632;2002:6430 avatar_default Path 2；M12 桌面背景"), QStringLiteral("colors.background.brand_tint_strong #E4F0FF"), true},
    {{0xF4F5F7FF}, QStringLiteral("浅灰底（列表 / 卡片）"), QStringLiteral("screens-mac §1.5"), QStringLiteral("colors.background.subtle"), false},
    {{0xF4F5F8FF}, QStringLiteral("浅灰底（列表 / 卡片）"), QStringLiteral("screens-mac §1.5"), QStringLiteral("colors.background.subtle"), false},
    {{0xF3F5FAFF}, QStringLiteral("浅灰底（列表 / 卡片）"), QStringLiteral("screens-mac §1.5"), QStringLiteral("colors.background.subtle"), false},
    {{0x8A93A6FF}, QStringLiteral("弱文字"), QStringLiteral("screens-mac §1.5"), QStringLiteral("colors.text.tertiary #94A3B8"), false},
    {{0xFFF4E5FF}, QStringLiteral("浅警示底"), QStringLiteral("screens-mac §1.5"), QStringLiteral("colors.background.warning_tint #FFF6E6"), false},
    {{0xFFF0F0FF}, QStringLiteral("浅危险底（未连接状态胶囊）"), QStringLiteral("M01 8:11347 st_pill"), QStringLiteral("colors.background.danger_tint #FFECEC"), false},
    {{0x12151DFF}, QStringLiteral("无痕深色：页面底"), QStringLiteral("M17 8:15188（MG-35）"), QStringLiteral("colors.dark_incognito.page"), false},
    {{0x1B1F2AFF}, QStringLiteral("无痕深色：表面"), QStringLiteral("M17 8:15188（MG-35）"), QStringLiteral("colors.dark_incognito.surface"), false},
    {{0x262B38FF}, QStringLiteral("无痕深色：卡片"), QStringLiteral("M17 8:15188（MG-35）"), QStringLiteral("colors.dark_incognito.card"), false},
    {{0x2F3545FF}, QStringLiteral("无痕深色：工具栏 / 描边"), QStringLiteral("M17 8:15188（MG-35）"), QStringLiteral("colors.dark_incognito.toolbar"), false},
    {{0xA3ACBEFF}, QStringLiteral("无痕深色：次文字"), QStringLiteral("M17 8:15188（MG-35）"), QStringLiteral("colors.dark_incognito.text_secondary"), false},
    {{0xC9D1E0FF}, QStringLiteral("无痕深色：正文"), QStringLiteral("M17 8:15188（MG-35）"), QStringLiteral("colors.dark_incognito.text_body"), false},
    {{0x5BE3A4FF}, QStringLiteral("无痕深色：成功文字"), QStringLiteral("M17 8:15188（MG-35）"), QStringLiteral("colors.dark_incognito.success_text #5EE3A1"), false},
    };
    return entries;
}

const PendingColor& PendingDesignValues::collapsedSidebarBackground() { return all()[0]; }

const PendingColor& PendingDesignValues::defaultAvatarBackground() { return all()[1]; }

}  // namespace qiv
