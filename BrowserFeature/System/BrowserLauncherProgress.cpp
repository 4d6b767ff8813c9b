#include "BrowserFeature/System/BrowserLauncherProgress.h"

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"

#include <QtDBus/QDBusMessage>

#include <algorithm>

namespace qiv {

BrowserLauncherProgress::BrowserLauncherProgress(BrowserDownloadCenter& center, QDBusConnection bus, QObject* parent)
    : QObject(parent), center_(&center), bus_(std::move(bus)) {
    connect(&center, &BrowserDownloadCenter::changed, this, [this] {
        if (center_) apply(center_->aggregateProgress());
    });
    // The centre never goes before the application ends, but a bar left on
    // the launcher would outlive it.
    connect(&center, &QObject::destroyed, this, [this] {
        center_ = nullptr;
        apply(std::nullopt);
    });
    apply(center.aggregateProgress());
}

BrowserLauncherProgress::~BrowserLauncherProgress() {
    apply(std::nullopt);
}

void BrowserLauncherProgress::apply(std::optional<double> progress) {
    if (!progress) {
        if (!showing_) return;
        showing_ = false;
        send({{QStringLiteral("progress-visible"), false}});
        return;
    }
    const double value = std::clamp(*progress, 0.0, 1.0);
    if (showing_ && value == shown_) return;
    showing_ = true;
    shown_ = value;
    send({{QStringLiteral("progress"), value}, {QStringLiteral("progress-visible"), true}});
}

void BrowserLauncherProgress::send(const QVariantMap& properties) {
    if (!bus_.isConnected()) return;
    QDBusMessage update = QDBusMessage::createSignal(QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                                                     QStringLiteral("Update"));
    update << QString::fromLatin1(applicationURI) << properties;
    bus_.send(update);
}

}  // namespace qiv
