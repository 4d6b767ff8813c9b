#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <map>
#include <optional>
#include <string>

namespace qiv {

// What the application says about itself: its identifier and its Info values
// ("API_BASE_URL", "CFBundleShortVersionString", "CFBundleVersion"). The
// identifier, version and build number are the build's own constants; the
// backend address is the build's, unless the settings file names one.
struct AppBundle {
    static constexpr const char* apiBaseURLKey = "API_BASE_URL";
    static constexpr const char* shortVersionKey = "CFBundleShortVersionString";
    static constexpr const char* buildVersionKey = "CFBundleVersion";
    // The file beside the user's settings that may name the backend address.
    static constexpr const char* settingsFileName = "app.ini";

    std::optional<std::string> identifier;
    // Values as they were read; not every value is a string.
    std::map<std::string, QVariant> info;

    // The value under `key`, or none.
    std::optional<QVariant> infoValue(const std::string& key) const;

    // The constants this program was built with. A build without a backend
    // address leaves "API_BASE_URL" out.
    static AppBundle fromBuild();

    // This bundle with "API_BASE_URL" taken from the INI file at `path` when
    // the file holds that key; every other key of the file is ignored (the
    // version and build are the program's own). A missing or unreadable file
    // changes nothing.
    AppBundle withSettingsFile(const QString& path) const;

    // "<the user's configuration folder>/<identifier>/app.ini".
    static QString settingsFilePath(const std::string& identifier);

    // The running application's bundle: the build's constants and the user's
    // settings file.
    static AppBundle main();

    bool operator==(const AppBundle&) const = default;
};

}  // namespace qiv
