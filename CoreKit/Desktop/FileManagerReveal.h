#pragma once

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

#include <functional>

namespace qiv {

// Shows a file selected in the user's file manager through the desktop's
// file-manager interface on the session bus (org.freedesktop.FileManager1,
// ShowItems). Asynchronous and best effort. Used by the guide's "show the
// application" action and by the downloads' "show in folder".
struct FileManagerReveal {
    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* path = "/org/freedesktop/FileManager1";

    // False when the call could not be sent; without a file manager on the
    // bus nothing happens.
    static bool showItem(const QString& filePath, QDBusConnection bus = QDBusConnection::sessionBus());
    // The running program's own file, or `unanswered` as showItemOr runs it.
    static void showApplicationOr(std::function<void()> unanswered);
    // Like showItem, but runs `fallback` (later, on this thread) when no file
    // manager answered: no bus, nobody owns or can start the name, or it
    // answered an error. Nothing runs for an empty path.
    static void showItemOr(const QString& filePath, std::function<void()> fallback,
                           QDBusConnection bus = QDBusConnection::sessionBus());
};

}  // namespace qiv
