#include "VPNFeature/Views/Guide/FileManagerReveal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>
#include <QtDBus/QDBusMessage>

namespace qiv {

bool FileManagerReveal::showItem(const QString& filePath, QDBusConnection bus) {
    if (!bus.isConnected() || filePath.isEmpty()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(service), QStringLiteral("ShowItems"));
    // The URIs to select and the start-up notification id (none).
    call << QStringList{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)} << QString();
    return bus.send(call);
}

bool FileManagerReveal::showApplication() {
    return showItem(QCoreApplication::applicationFilePath());
}

}  // namespace qiv
