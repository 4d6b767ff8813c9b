#include "CoreKit/Desktop/FileManagerReveal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>

namespace qiv {
namespace {

QDBusMessage showItemsCall(const QString& filePath) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(FileManagerReveal::service),
                                       QString::fromLatin1(FileManagerReveal::path),
                                       QString::fromLatin1(FileManagerReveal::service), QStringLiteral("ShowItems"));
    // The URIs to select and the start-up notification id (none).
    call << QStringList{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)} << QString();
    return call;
}

}  // namespace

bool FileManagerReveal::showItem(const QString& filePath, QDBusConnection bus) {
    if (!bus.isConnected() || filePath.isEmpty()) return false;
    return bus.send(showItemsCall(filePath));
}

void FileManagerReveal::showApplicationOr(std::function<void()> unanswered) {
    showItemOr(QCoreApplication::applicationFilePath(), std::move(unanswered));
}

void FileManagerReveal::showItemOr(const QString& filePath, std::function<void()> fallback, QDBusConnection bus) {
    if (filePath.isEmpty()) return;
    if (!bus.isConnected()) {
        if (!fallback) return;
        // Later, as when the bus answers: the caller sees one behaviour.
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(fallback));
        return;
    }
    // A file manager started by the bus may take a while to answer; nobody
    // waits for it, the watcher alone carries the fallback.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(showItemsCall(filePath)));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback = std::move(fallback)](QDBusPendingCallWatcher* finished) {
                         if (finished->isError() && fallback) fallback();
                         finished->deleteLater();
                     });
}

}  // namespace qiv
