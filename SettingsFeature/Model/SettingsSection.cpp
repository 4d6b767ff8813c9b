#include "SettingsFeature/Model/SettingsSection.h"

#include "SettingsFeature/Texts/SettingsStrings.h"

namespace qiv {

std::string_view id(SettingsSection section) {
    switch (section) {
        case SettingsSection::Connection: return "connection";
        case SettingsSection::Browser: return "browser";
        case SettingsSection::General: return "general";
        case SettingsSection::Shortcuts: return "shortcuts";
        case SettingsSection::Account: return "account";
        case SettingsSection::About: return "about";
    }
    return {};
}

QString title(SettingsSection section) {
    switch (section) {
        case SettingsSection::Connection: return SettingsStrings::navConnection();
        case SettingsSection::Browser: return SettingsStrings::navBrowser();
        case SettingsSection::General: return SettingsStrings::navGeneral();
        case SettingsSection::Shortcuts: return SettingsStrings::navShortcuts();
        case SettingsSection::Account: return SettingsStrings::navAccount();
        case SettingsSection::About: return SettingsStrings::navAbout();
    }
    return {};
}

DesignFrame frame(SettingsSection section) {
    switch (section) {
        case SettingsSection::Shortcuts: return DesignFrame::M34;
        case SettingsSection::About: return DesignFrame::M23;
        default: return DesignFrame::M10;
    }
}

}  // namespace qiv
