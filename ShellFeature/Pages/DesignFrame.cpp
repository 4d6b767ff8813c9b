#include "ShellFeature/Pages/DesignFrame.h"

#include "CoreKit/WordTable.h"
#include "ShellFeature/Texts/ShellStrings.h"

#include <algorithm>

namespace qiv {

namespace {

using D = DesignFrame;
using W = DesignFrameWindow;
using S = SidebarDestination;
using Text = ShellStrings;

struct Page {
    D frame;
    std::string_view code;
    QString (*subject)();
    QString (*title)();  // nullptr: none
    W window;
    std::optional<D> parent;
    std::optional<S> owner;
    const char* step;
    const char* nodeId;
};

// One row per page: the only place these facts are written.
constexpr std::array<Page, 29> pages{{
    {D::M01, "M01", &Text::pageHomeDisconnected, &Text::titleHome, W::Main, {}, S::VPN, "D2.3", "8:11244"},
    {D::M02, "M02", &Text::pageHomeConnected, &Text::titleHome, W::Main, {}, S::VPN, "D2.3", "8:11522"},
    {D::M03, "M03", &Text::pageNodeList, &Text::titleNodeList, W::Main, {}, S::VPN, "D2.3", "8:11798"},
    {D::M04, "M04", &Text::pageProvinces, &Text::titleProvinces, W::Main, D::M03, S::VPN, "D2.3", "8:12294"},
    {D::M06, "M06", &Text::pageBrowserNewTab, &Text::titleBrowser, W::Main, {}, S::Browser, "D2.4", "8:13121"},
    {D::M07, "M07", &Text::pageSearchResults, &Text::titleBrowser, W::Main, {}, S::Browser, "D2.4", "8:13378"},
    {D::M10, "M10", &Text::pageSettings, &Text::titleSettings, W::Main, {}, S::Me, "D2.5", "8:14167"},
    {D::M11, "M11", &Text::pageLogin, nullptr, W::Login, {}, {}, "D2.5", "8:14340"},
    {D::M12, "M12", &Text::pageTray, nullptr, W::MenuBar, {}, {}, "D2.3", "8:14413"},
    {D::M13, "M13", &Text::pageOnboarding, nullptr, W::Onboarding, {}, {}, "D2.3", "8:14561"},
    {D::M14, "M14", &Text::pageSpeedtest, &Text::titleSpeedtest, W::Main, {}, S::VPN, "D2.3", "8:14617"},
    {D::M15, "M15", &Text::pageMessages, &Text::titleMessages, W::Main, {}, S::Me, "D2.5", "8:14815"},
    {D::M16, "M16", &Text::pageSupport, &Text::titleSupport, W::Main, {}, S::Me, "D2.5", "8:14997"},
    {D::M17, "M17", &Text::pageIncognito, &Text::titleIncognito, W::Main, {}, S::Browser, "D2.4", "8:15188"},
    {D::M18, "M18", &Text::pageDownloads, &Text::titleDownloads, W::Main, {}, S::Browser, "D2.4", "8:15341"},
    {D::M19, "M19", &Text::pageHomeConnecting, &Text::titleHome, W::Main, {}, S::VPN, "D2.3", "8:15600"},
    {D::M20, "M20", &Text::pageHomeDisconnecting, &Text::titleHome, W::Main, {}, S::VPN, "D2.3", "8:15881"},
    {D::M21, "M21", &Text::pageAccountCenter, &Text::titleAccountCenter, W::Main, {}, S::Me, "D2.5", "8:16157"},
    {D::M22, "M22", &Text::pageInvite, &Text::titleInvite, W::Main, D::M21, S::Me, "D2.5", "8:16352"},
    {D::M23, "M23", &Text::pageAbout, &Text::titleAbout, W::Main, D::M21, S::Me, "D2.5", "8:16530"},
    {D::M25, "M25", &Text::pageSuggestions, &Text::titleBrowser, W::Main, {}, S::Browser, "D2.4", "8:16898"},
    {D::M26, "M26", &Text::pageBrowserMenu, &Text::titleBrowser, W::Main, {}, S::Browser, "D2.4", "8:17212"},
    {D::M28, "M28", &Text::pageDevices, &Text::titleDevices, W::Main, D::M21, S::Me, "D2.5", "8:17721"},
    {D::M29, "M29", &Text::pageAccountSecurity, &Text::titleAccountSecurity, W::Main, D::M21, S::Me, "D2.5", "8:17875"},
    {D::M31, "M31", &Text::pageSpeedtestReady, &Text::titleSpeedtest, W::Main, {}, S::VPN, "D2.3", "8:18202"},
    {D::M32, "M32", &Text::pageSpeedtestDone, &Text::titleSpeedtest, W::Main, {}, S::VPN, "D2.3", "8:18400"},
    {D::M33, "M33", &Text::pageAppProxy, &Text::titleAppProxy, W::Main, D::M10, S::Me, "第二版", "8:18598"},
    {D::M34, "M34", &Text::pageShortcuts, &Text::titleShortcuts, W::Main, D::M10, S::Me, "D2.5", "8:18798"},
    {D::M35, "M35", &Text::pageHomeCollapsedSidebar, &Text::titleHome, W::Main, {}, S::VPN, "D2.3", "18:6272"},
}};

constexpr bool designFrameRowsInCaseOrder() {
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].frame != allDesignFrames[i]) return false;
    }
    return true;
}
static_assert(designFrameRowsInCaseOrder());

const Page& page(DesignFrame frame) {
    return pages[static_cast<std::size_t>(frame)];
}

constexpr WordTable<DesignFrame, 29> codeWords = [] {
    WordTable<DesignFrame, 29> table{};
    for (std::size_t i = 0; i < pages.size(); ++i) table.entries[i] = {pages[i].frame, pages[i].code};
    return table;
}();
static_assert(codeWords.isOneToOne());

// Space separators and tabs; line breaks are not trimmed.
bool isHorizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedOfHorizontalSpace(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin])) ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

}  // namespace

std::string_view toWire(DesignFrame frame) {
    return page(frame).code;
}

template <>
std::optional<DesignFrame> fromWire<DesignFrame>(std::string_view word) {
    return codeWords.value(word);
}

QString subject(DesignFrame frame) {
    return page(frame).subject();
}

std::optional<QString> title(DesignFrame frame) {
    QString (*text)() = page(frame).title;
    if (!text) return std::nullopt;
    return text();
}

QStringList breadcrumb(DesignFrame frame) {
    const std::optional<QString> text = title(frame);
    if (!text) return {};
    QStringList segments = text->split(u'/', Qt::KeepEmptyParts);
    for (QString& segment : segments) segment = trimmedOfHorizontalSpace(segment);
    return segments;
}

DesignFrameWindow window(DesignFrame frame) {
    return page(frame).window;
}

std::optional<DesignFrame> breadcrumbParent(DesignFrame frame) {
    return page(frame).parent;
}

std::optional<SidebarDestination> sidebarOwner(DesignFrame frame) {
    return page(frame).owner;
}

QString implementationStep(DesignFrame frame) {
    return QString::fromUtf8(page(frame).step);
}

QString nodeId(DesignFrame frame) {
    return QString::fromUtf8(page(frame).nodeId);
}

}  // namespace qiv
