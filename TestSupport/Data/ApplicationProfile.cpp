#include "TestSupport/Data/ApplicationProfile.h"

#include "BrowserFeature/Stores/BrowserSessionCodec.h"
#include "DataKit/Environment/AppBundle.h"
#include "DataKit/Environment/AppEnvironment.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>

#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

#include <unistd.h>

namespace qiv::test {

ApplicationProfile::ApplicationProfile(const QString& backendURL) {
    if (!folder_.isValid()) throw std::runtime_error("no temporary folder for the profile");
    environment_ = QProcessEnvironment::systemEnvironment();
    // The profile's HOME is not the user's: keep the way to the X server's cookie.
    if (const QString cookie = QDir::homePath() + QStringLiteral("/.Xauthority");
        !environment_.contains(QStringLiteral("XAUTHORITY")) && QFile::exists(cookie)) {
        environment_.insert(QStringLiteral("XAUTHORITY"), cookie);
    }
    // The web engine's renderer sandbox refuses to run as root.
    if (::geteuid() == 0) environment_.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    // The runtime folder holds the one-copy-per-user lock: a copy started elsewhere is not this one's.
    for (const auto& [variable, name] :
         {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
          std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_RUNTIME_DIR", "run"}, std::pair{"HOME", "home"}}) {
        const QString path = folder_.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        environment_.insert(QString::fromLatin1(variable), path);
    }
    // The guard uses a runtime folder only when no one else may enter it.
    QFile::setPermissions(folder_.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const std::string identifier = AppBundle::fromBuild().identifier.value_or(AppEnvironment::defaultBundleIdentifier);
    const QString settingsFolder = folder_.filePath(QStringLiteral("config/") + QString::fromStdString(identifier));
    QDir().mkpath(settingsFolder);
    QSettings settings(settingsFolder + QLatin1Char('/') + QString::fromLatin1(AppBundle::settingsFileName),
                       QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(AppBundle::apiBaseURLKey), backendURL);
    settings.sync();
    browserFolder_ =
        std::filesystem::path(folder_.filePath(QStringLiteral("data")).toStdString()) / identifier / "Browser";
}

void ApplicationProfile::restoreWebTab(const std::optional<QUrl>& url) const {
    std::filesystem::create_directories(browserFolder_);
    const std::filesystem::path file = browserFolder_ / "tabs.json";
    if (!url) {
        std::filesystem::remove(file);
        return;
    }
    const BrowserTab tab("restored", BrowserScope::Normal, BrowserTabKind::Web, *url, "首页", false, 0,
                         dateFromUnixMilliseconds(1'704'067'200'000));
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << BrowserSessionCodec::encode(BrowserTabGroup(BrowserScope::Normal, {tab}, tab.id()));
}

ServerReply paintReportingPage() {
    ServerReply reply;
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    reply.body =
        "<!doctype html><title>首页</title><body style='font:16px sans-serif'><h1>首页</h1>"
        "<div style='width:300px;height:200px;background:#3a7'></div><script>"
        "new PerformanceObserver((list, observer) => { observer.disconnect(); fetch('/painted'); })"
        ".observe({type: 'paint', buffered: true});</script></body>";
    return reply;
}

bool stopProcess(QProcess& process, std::chrono::milliseconds grace) {
    if (process.state() == QProcess::NotRunning) return true;
    process.terminate();
    if (process.waitForFinished(static_cast<int>(grace.count()))) return true;
    process.kill();
    process.waitForFinished(static_cast<int>(grace.count()));
    return false;
}

}  // namespace qiv::test
