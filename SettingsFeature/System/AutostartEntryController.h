#pragma once

#include "SettingsFeature/Model/SettingsPorts.h"

#include <QtCore/QString>

#include <filesystem>
#include <functional>

namespace qiv {

// Opening the application at login as an XDG autostart entry,
// "$XDG_CONFIG_HOME/autostart/qiv-browser.desktop" (~/.config when the
// variable is unset or not absolute), read anew on every call. On: an entry
// (or a link to one) the desktop will run and whose Exec starts this program;
// switching on replaces anything else there atomically, running the program
// by its own path; off deletes it. A folder or file that cannot be written is
// the refusal.
class AutostartEntryController final : public AutostartEntryControlling {
public:
    static constexpr const char* entryName = "qiv-browser.desktop";

    // `program`: the absolute path of the program to start.
    explicit AutostartEntryController(QString program);

    AutostartEntryStatus status() const override;
    // Throws std::runtime_error when the entry cannot be written or deleted.
    void setEnabled(bool enabled) override;

    // Whether an entry's text makes the desktop start `program` at login: an
    // application entry, not hidden, not switched off for GNOME, whose Exec
    // names `program` (or the same file) as what it runs.
    static bool entryStarts(const QString& text, const QString& program);
    // Where the entry lives now.
    static std::filesystem::path entryPath();
    // The entry's text for `program`.
    static QString entryText(const QString& program);
    // The program path as one quoted argument of an Exec line, escaped the
    // way desktop files read it back (quoting, then "%%", then the string
    // escapes).
    static QString execArgument(const QString& program);

private:
    QString program_;
};

}  // namespace qiv
