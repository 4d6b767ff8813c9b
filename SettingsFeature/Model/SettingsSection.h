#pragma once

#include "ShellFeature/Pages/DesignFrame.h"

#include <QtCore/QString>

#include <array>
#include <string_view>

namespace qiv {

// The entries of the settings navigation. Four are groups of the settings
// page ("M10"); shortcuts and about are pages of their own.
enum class SettingsSection {
    Connection,  // "connection"
    Browser,     // "browser"
    General,     // "general"
    Shortcuts,   // "shortcuts"
    Account,     // "account"
    About,       // "about"
};

inline constexpr std::array<SettingsSection, 6> allSettingsSections{
    SettingsSection::Connection, SettingsSection::Browser, SettingsSection::General,
    SettingsSection::Shortcuts,  SettingsSection::Account, SettingsSection::About,
};

std::string_view id(SettingsSection section);
QString title(SettingsSection section);
// The page it opens.
DesignFrame frame(SettingsSection section);

}  // namespace qiv
