#pragma once

#include "BrowserFeature/Library/BrowserLibrarySection.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace qiv {

// Hooks into the window and the rest of the application, filled in by the
// shell bridge. An absent hook means the window cannot do that; the session
// then does nothing.
struct BrowserWindowActions {
    std::function<void(const std::optional<QUrl>&)> openIncognito;
    std::function<void(BrowserLibrarySection)> showLibrary;
    std::function<void()> openSettings;
    std::function<void()> showVPN;
    std::function<void()> connectVPN;
    std::function<void()> toggleFullScreen;
    std::function<void()> openAccount;
    // A suggested file name and the PDF bytes, to be saved where the user says.
    std::function<void(const QString&, const QByteArray&)> savePDF;
};

}  // namespace qiv
