#pragma once

#include "CoreKit/WireWord.h"
#include "ShellFeature/Pages/DesignFrameWindow.h"
#include "ShellFeature/Pages/SidebarDestination.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// Every page the shell can show, named by its design frame's code ("M01").
// The list is closed: the application asks for screens only by these codes.
// Every member below is a pure function of the page.
enum class DesignFrame {
    M01,
    M02,
    M03,
    M04,
    M06,
    M07,
    M10,
    M11,
    M12,
    M13,
    M14,
    M15,
    M16,
    M17,
    M18,
    M19,
    M20,
    M21,
    M22,
    M23,
    M25,
    M26,
    M28,
    M29,
    M31,
    M32,
    M33,
    M34,
    M35,
};

inline constexpr std::array<DesignFrame, 29> allDesignFrames{
    DesignFrame::M01, DesignFrame::M02, DesignFrame::M03, DesignFrame::M04, DesignFrame::M06, DesignFrame::M07,
    DesignFrame::M10, DesignFrame::M11, DesignFrame::M12, DesignFrame::M13, DesignFrame::M14, DesignFrame::M15,
    DesignFrame::M16, DesignFrame::M17, DesignFrame::M18, DesignFrame::M19, DesignFrame::M20, DesignFrame::M21,
    DesignFrame::M22, DesignFrame::M23, DesignFrame::M25, DesignFrame::M26, DesignFrame::M28, DesignFrame::M29,
    DesignFrame::M31, DesignFrame::M32, DesignFrame::M33, DesignFrame::M34, DesignFrame::M35,
};

// The code ("M01"), which is also the page's id; codes are upper case and
// match exactly.
std::string_view toWire(DesignFrame frame);
template <>
std::optional<DesignFrame> fromWire<DesignFrame>(std::string_view word);

// The short description of the page's design frame.
QString subject(DesignFrame frame);
// What the title bar's breadcrumb is made from; none for the pages outside the main window.
std::optional<QString> title(DesignFrame frame);
// The title split at every "/", each piece trimmed of spaces and tabs at both
// ends (empty pieces stay); empty without a title.
QStringList breadcrumb(DesignFrame frame);
DesignFrameWindow window(DesignFrame frame);
// The page one level up.
std::optional<DesignFrame> breadcrumbParent(DesignFrame frame);
// The destination under which the page is shown; none for pages of other windows.
std::optional<SidebarDestination> sidebarOwner(DesignFrame frame);
// The delivery step that builds the page's content, shown by the placeholder page.
QString implementationStep(DesignFrame frame);
// The frame's identifier in the design file, shown by the placeholder page.
QString nodeId(DesignFrame frame);

}  // namespace qiv
