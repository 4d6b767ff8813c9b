#include "VPNFeature/Views/Guide/FileManagerReveal.h"

#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// The desktop's file manager as far as the guide uses it: it records what it
// is asked to show.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    QString startupID = QStringLiteral("unset");

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startup) {
        shown << uris;
        startupID = startup;
    }
};

TEST(FileManagerReveal, AsksTheFileManagerToShowTheFileSelected) {
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted(5000));
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    {
        QDBusConnection fileManager = QDBusConnection::connectToBus(address, QStringLiteral("file-manager"));
        QDBusConnection application = QDBusConnection::connectToBus(address, QStringLiteral("application"));
        ASSERT_TRUE(fileManager.isConnected());
        // Nobody there yet: sent, and lost.
        EXPECT_TRUE(FileManagerReveal::showItem(QStringLiteral("/opt/qiv/qiv-browser"), application));

        FakeFileManager manager;
        ASSERT_TRUE(fileManager.registerObject(QString::fromLatin1(FileManagerReveal::path), &manager,
                                               QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(fileManager.registerService(QString::fromLatin1(FileManagerReveal::service)));
        // A path with a space travels as a file URI.
        EXPECT_TRUE(FileManagerReveal::showItem(QStringLiteral("/opt/Qiv 浏览器/qiv-browser"), application));
        QTRY_COMPARE_WITH_TIMEOUT(manager.shown.size(), 1, 5000);
        EXPECT_EQ(manager.shown.front(), QStringLiteral("file:///opt/Qiv%20%E6%B5%8F%E8%A7%88%E5%99%A8/qiv-browser"));
        EXPECT_EQ(manager.startupID, QString());
        EXPECT_FALSE(FileManagerReveal::showItem(QString(), application));
        fileManager.unregisterService(QString::fromLatin1(FileManagerReveal::service));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("application"));
    bus.terminate();
    bus.waitForFinished(5000);
}

}  // namespace
}  // namespace qiv

#include "FileManagerRevealTests.moc"
