#pragma once

#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <chrono>
#include <filesystem>
#include <optional>

namespace qiv::test {

// A profile of its own in a temporary folder for a started qiv-browser: its
// config, data, cache and runtime folders and HOME, so that it never touches
// the user's files or meets another running copy, and the settings file that
// names the backend. Throws std::runtime_error when the folder cannot be made.
class ApplicationProfile {
public:
    explicit ApplicationProfile(const QString& backendURL);
    ApplicationProfile(const ApplicationProfile&) = delete;
    ApplicationProfile& operator=(const ApplicationProfile&) = delete;

    // This process's environment with the profile's folders in it.
    const QProcessEnvironment& environment() const { return environment_; }
    // A file in the profile's folder (a log, say).
    QString filePath(const QString& name) const { return folder_.filePath(name); }

    // The tabs the next launch restores: one active web tab showing `url`, or none.
    void restoreWebTab(const std::optional<QUrl>& url) const;

private:
    // Its sockets must fit a local socket's address, whatever TMPDIR is.
    QTemporaryDir folder_{QString::fromStdString((TemporaryFolder::temporaryBase() / "qiv-profile-XXXXXX").string())};
    QProcessEnvironment environment_;
    std::filesystem::path browserFolder_;
};

// A page that tells its server it was painted (its first Paint Timing entry)
// by asking it for /painted, once.
ServerReply paintReportingPage();

// SIGTERM, and SIGKILL when `process` has not ended within `grace`. True when
// it ended by itself (or was not running).
bool stopProcess(QProcess& process, std::chrono::milliseconds grace);

}  // namespace qiv::test
