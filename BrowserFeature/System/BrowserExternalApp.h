#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace qiv {

// The name under which the browser shows the application that opens an
// address it cannot load itself ("用 … 打开"). Reads the desktop's default
// handler of the scheme and its .desktop file from the XDG data folders; only
// called when a confirmation is about to be shown.
class BrowserExternalApp {
public:
    BrowserExternalApp() = delete;

    // The desktop-file id ("org.example.Mail.desktop") of the scheme's default
    // handler, or nothing when there is none.
    using HandlerLookup = std::function<std::optional<QString>(const QString& scheme)>;

    // The localized names tried first, as .desktop locale keys.
    static const QStringList& interfaceLanguages();

    // Nothing when no application handles the scheme.
    static std::optional<QString> displayName(const QUrl& url, const HandlerLookup& lookup = defaultHandler);
    // The application's name from its .desktop file; the file name without
    // ".desktop" when the file is missing or names nothing.
    static QString displayName(const QString& desktopFileID, const QStringList& preferredLanguages);
    // Name[<language>] for the first language that has one, then Name; blank
    // values count as none.
    static std::optional<QString> localizedName(const QString& desktopFilePath, const QStringList& preferredLanguages);

    // `xdg-mime query default x-scheme-handler/<scheme>` when the tool runs;
    // otherwise the mimeapps.list files, read directly.
    static std::optional<QString> defaultHandler(const QString& scheme);
    // The first installed default of the scheme in the mimeapps.list files,
    // desktop-specific lists first, configuration before data folders.
    static std::optional<QString> defaultHandlerFromMimeApps(const QString& scheme);
    // The .desktop file of an id on the XDG data folders ("a-b.desktop" may
    // also live at "applications/a/b.desktop").
    static std::optional<QString> desktopFilePath(const QString& desktopFileID);
};

}  // namespace qiv
