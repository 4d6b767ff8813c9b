#include "ShellFeature/Views/Menus/ShellCommands.h"

#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "TestSupport/Eventually.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/PrivateBus.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtTest/QTest>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cstdio>

namespace qiv {
namespace {

const QString menuExportRegistrarService = QStringLiteral("com.canonical.AppMenu.Registrar");
constexpr const char* menuExportChildVariable = "QIV_MENU_EXPORT_CHILD";
constexpr const char* menuExportDoneVariable = "QIV_MENU_EXPORT_DONE";

// A desktop's global-menu registrar, recording the windows that register a menu.
class FakeMenuRegistrar final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.AppMenu.Registrar")

public:
    struct Registration {
        uint window = 0;
        QString service;
        QString path;
    };
    QList<Registration> registrations;

public Q_SLOTS:
    void RegisterWindow(uint windowId, const QDBusObjectPath& menuObjectPath, const QDBusMessage& message) {
        registrations << Registration{windowId, message.service(), menuObjectPath.path()};
    }
    void UnregisterWindow(uint) {}
};

// The window's commands, as the scenes build them: no menu bar in a process
// whose bus has no registrar, the title bar's button serving instead.
TEST(ShellCommandsMenuExport, WithoutARegistrarNoMenuBarIsAdded) {
    if (!qEnvironmentVariableIsEmpty(menuExportChildVariable)) GTEST_SKIP();
    InMemorySidebarPreferenceStore store;
    ShellState state{store, ShellAccountSummary::placeholder(), SidebarDestination::Browser, 1280};
    QWidget window;
    ShellCommands commands(state, window, {});
    EXPECT_EQ(commands.exportMenuBar(window), nullptr);
    EXPECT_TRUE(window.findChildren<QMenuBar*>().isEmpty());
}

// Run in a child process whose session bus is the parent's private bus with
// the fake registrar on it: Qt decides once per process whether menus are
// exported, so the decision must be this process's first.
TEST(ShellCommandsMenuExportChild, TheMenusGoToTheDesktopsBar) {
    if (qEnvironmentVariableIsEmpty(menuExportChildVariable)) GTEST_SKIP() << "run by ShellCommandsMenuExport";
    InMemorySidebarPreferenceStore store;
    ShellState state{store, ShellAccountSummary::placeholder(), SidebarDestination::Browser, 1280};
    QWidget window;
    window.resize(400, 300);
    ShellCommands commands(state, window, {});
    QMenuBar* bar = commands.exportMenuBar(window);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isNativeMenuBar());
    EXPECT_EQ(bar->parentWidget(), &window);
    EXPECT_FALSE(showAndGrab(window, QStringLiteral("shell-commands-exported-menus")).isNull());
    EXPECT_FALSE(bar->isVisible()) << "nothing of it in the window itself";
    std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    // The parent reads the exported menus now.
    const QString done = qEnvironmentVariable(menuExportDoneVariable);
    QIV_ASSERT_EVENTUALLY(QFile::exists(done), 20000);
}

// Where the desktop exports applications' menus, the nine menus are a native
// bar registered for the window, readable over the bus by the desktop.
TEST(ShellCommandsMenuExport, WithARegistrarTheNineMenusAreExportedForTheWindow) {
    if (!qEnvironmentVariableIsEmpty(menuExportChildVariable)) GTEST_SKIP();
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    test::TemporaryFolder folder;
    const QString done = QString::fromStdString((folder.path() / "done").string());
    {
        QDBusConnection connection = bus.connect(QStringLiteral("fake-registrar"));
        ASSERT_TRUE(connection.isConnected());
        FakeMenuRegistrar registrar;
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/com/canonical/AppMenu/Registrar"), &registrar,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService(menuExportRegistrarService));

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QString::fromLatin1(menuExportChildVariable), QStringLiteral("1"));
        environment.insert(QString::fromLatin1(menuExportDoneVariable), done);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ShellCommandsMenuExportChild.*")});
        ASSERT_TRUE(child.waitForStarted(5000));
        QByteArray output;
        QIV_ASSERT_EVENTUALLY((output += child.readAllStandardOutput()).contains("window "), 15000);
        QIV_ASSERT_EVENTUALLY(!registrar.registrations.isEmpty(), 5000);
        // The bar registers again when its window gets its native window at show: the latest counts.
        const FakeMenuRegistrar::Registration registration = registrar.registrations.constLast();
        const qsizetype at = output.indexOf("window ") + 7;
        EXPECT_EQ(QByteArray::number(registration.window), output.mid(at, output.indexOf('\n', at) - at));

        QDBusMessage layout =
            QDBusMessage::createMethodCall(registration.service, registration.path,
                                           QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
        layout << 0 << 1 << QStringList{};
        const QDBusMessage reply = connection.call(layout, QDBus::Block, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ASSERT_EQ(reply.arguments().size(), 2);
        const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
        int rootID = -1;
        QVariantMap rootProperties;
        root.beginStructure();
        root >> rootID >> rootProperties;
        QStringList labels;
        root.beginArray();
        while (!root.atEnd()) {
            QDBusVariant entry;
            root >> entry;
            const QDBusArgument item = entry.variant().value<QDBusArgument>();
            int id = -1;
            QVariantMap properties;
            item.beginStructure();
            item >> id >> properties;
            item.endStructure();
            labels << properties.value(QStringLiteral("label")).toString();
        }
        root.endArray();
        root.endStructure();
        EXPECT_EQ(labels,
                  (QStringList{"Qiv浏览器", "文件", "编辑", "显示", "历史记录", "书签", "连接", "窗口", "帮助"}));

        QFile(done).open(QIODevice::WriteOnly);
        QIV_ASSERT_EVENTUALLY(child.state() == QProcess::NotRunning, 15000);
        const QByteArray errors = child.readAllStandardError() + child.readAllStandardOutput();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
        connection.unregisterService(menuExportRegistrarService);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-registrar"));
}

}  // namespace
}  // namespace qiv

#include "ShellCommandsMenuExportTests.moc"
