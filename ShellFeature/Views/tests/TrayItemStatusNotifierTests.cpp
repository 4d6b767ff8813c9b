#include "ShellFeature/Views/Tray/TrayItem.h"

#include "ShellFeature/System/TrayHostProbe.h"
#include "TestSupport/Eventually.h"
#include "TestSupport/Patience.h"

#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QSystemTrayIcon>

#include <gtest/gtest.h>

namespace qiv {
namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr const char* childVariable = "QIV_TRAY_CHILD";
// Where the child puts the pointer before the parent activates its item.
constexpr QPoint childPointer(640, 360);

// A StatusNotifier watcher with a host, recording the items that register.
class FakeWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    bool hostRegistered() const { return true; }
    QStringList items() const { return items_; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        // An item may name itself by path; its bus name is the sender then.
        items_ << (service.startsWith(QLatin1Char('/')) ? message.service() : service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    QStringList items_;
};

// Run in a child process whose session bus is the parent's private bus with
// the fake watcher on it: Qt decides once per process whether the bus has a
// tray, so the decision must be this process's first.
TEST(TrayItemStatusNotifierChild, TheIconRegistersAndAnActivationOpensThePanelAtThePointer) {
    if (qEnvironmentVariableIsEmpty(childVariable)) GTEST_SKIP() << "run by TrayItemStatusNotifierX11";
    TimerSleeper sleeper;
    TrayItem item(
        TrayPanelActions::none(),
        [] { return TrayPanelView::Content::make(TrayStatus::Connecting, std::nullopt, std::nullopt); },
        TrayItem::Options{TrayHostProbe::any, &sleeper});
    QSignalSpy decided(&item, &TrayItem::trayDecided);
    EXPECT_TRUE(TrayHostProbe::statusNotifierHostRegistered(QDBusConnection::sessionBus()));
    item.start();
    ASSERT_TRUE(decided.wait(test::patienceMs));
    EXPECT_TRUE(item.hasTray());
    EXPECT_TRUE(item.trayIcon()->geometry().isEmpty());  // the bus does not say where the icon is
    QCursor::setPos(childPointer);
    // The parent activates the item now.
    QIV_ASSERT_EVENTUALLY(item.panel() && item.panel()->isVisible(), test::patienceMs);
    const QRect panel = item.panel()->frameGeometry();
    EXPECT_EQ(panel.topLeft(), TrayItem::panelPosition(QRect(), QCursor::pos(), panel.size(),
                                                       QGuiApplication::primaryScreen()->availableGeometry()));
}

TEST(TrayItemStatusNotifierX11, AWatcherWithAHostGetsTheIconAndItsActivationOpensThePanel) {
    if (!qEnvironmentVariableIsEmpty(childVariable)) GTEST_SKIP();
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted(test::patienceMs));
    ASSERT_TRUE(bus.waitForReadyRead(test::patienceMs));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    {
        QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("fake-watcher"));
        ASSERT_TRUE(connection.isConnected());
        FakeWatcher watcher;
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(connection.registerService(watcherService));

        // Elsewhere until the child moves it.
        QCursor::setPos(0, 0);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=TrayItemStatusNotifierChild.*")});
        ASSERT_TRUE(child.waitForStarted(test::patienceMs));
        QIV_ASSERT_EVENTUALLY(!watcher.items().isEmpty(), test::patienceMs);
        // The child sets the pointer after its tray is decided; the screen is shared.
        QIV_ASSERT_EVENTUALLY(QCursor::pos() == childPointer, test::patienceMs);
        QDBusMessage activate =
            QDBusMessage::createMethodCall(watcher.items().front(), QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
        activate << 0 << 0;
        const QDBusMessage reply = connection.call(activate, QDBus::Block, test::patienceMs);
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
        // The child's own waits come first.
        QIV_ASSERT_EVENTUALLY(child.state() == QProcess::NotRunning, 3 * test::patienceMs);
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        connection.unregisterService(watcherService);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-watcher"));
    bus.terminate();
    bus.waitForFinished(3000);
}

}  // namespace
}  // namespace qiv

#include "TrayItemStatusNotifierTests.moc"
