#pragma once

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

namespace qiv {

// Shows a file selected in the user's file manager through the desktop's
// file-manager interface on the session bus (org.freedesktop.FileManager1,
// ShowItems). Asynchronous and best effort: without a file manager on the bus
// nothing happens. The guide's "show the application" action.
struct FileManagerReveal {
    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* path = "/org/freedesktop/FileManager1";

    // False when the call could not be sent.
    static bool showItem(const QString& filePath, QDBusConnection bus = QDBusConnection::sessionBus());
    // The running program's own file.
    static bool showApplication();
};

}  // namespace qiv
