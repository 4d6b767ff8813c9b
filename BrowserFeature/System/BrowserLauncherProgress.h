#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

#include <optional>

namespace qiv {

class BrowserDownloadCenter;

// The combined progress of running downloads on the application's launcher
// icon: the launcher-entry "Update" signal on the session bus, which the
// common docks and task managers draw as a bar; elsewhere nothing shows.
// Follows the centre's changes from construction on; a signal goes out only
// when what the launcher shows changes, and the bar is taken away when the
// last download stops, when the centre goes and when this object goes.
// Main thread.
class BrowserLauncherProgress final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* applicationURI = "application://qiv-browser.desktop";
    static constexpr const char* interfaceName = "com.canonical.Unity.LauncherEntry";
    static constexpr const char* objectPath = "/com/canonical/unity/launcherentry/qiv_browser";

    explicit BrowserLauncherProgress(BrowserDownloadCenter& center, QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);
    ~BrowserLauncherProgress() override;

    // Whether the launcher was last told to show the bar.
    bool showing() const { return showing_; }

private:
    void apply(std::optional<double> progress);
    void send(const QVariantMap& properties);

    BrowserDownloadCenter* center_;
    QDBusConnection bus_;
    bool showing_ = false;
    double shown_ = 0;
};

}  // namespace qiv
