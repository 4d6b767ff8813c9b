#include "SettingsFeature/System/NotificationStatusReader.h"

#include "TestSupport/ManualClock.h"
#include "TestSupport/PrivateBus.h"
#include "TestSupport/RunTask.h"

#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>

#include <gtest/gtest.h>

#include <optional>

namespace qiv {
namespace {

// A notification server of the test's own; a silent one keeps every call unanswered.
class NotificationReaderTestServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationReaderTestServer(bool silent) : silent_(silent) {}

    int calls = 0;
    std::optional<QDBusMessage> held;

public Q_SLOTS:
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        ++calls;
        if (silent_) {
            setDelayedReply(true);
            held = message();
            return {};
        }
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("test-server");
    }

private:
    bool silent_;
};

class NotificationStatusReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(bus.address().isEmpty()) << "no private bus"; }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-reader"));
    }

    // Serves on a connection of its own under the well-known name.
    void serve(NotificationReaderTestServer& server) {
        QDBusConnection connection = bus.connect(QStringLiteral("notification-server"));
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    test::PrivateBus bus;
    test::ManualClock clock;
};

TEST_F(NotificationStatusReaderTest, DeniedWithoutAServer) {
    NotificationStatusReader reader(bus.connect(QStringLiteral("notification-reader")), clock);
    EXPECT_EQ(test::runTask(reader.authorization()), NotificationAuthorization::Denied);
}

TEST_F(NotificationStatusReaderTest, AuthorizedWhenTheServerAnswers) {
    NotificationReaderTestServer server(false);
    serve(server);
    NotificationStatusReader reader(bus.connect(QStringLiteral("notification-reader")), clock);
    EXPECT_EQ(test::runTask(reader.authorization()), NotificationAuthorization::Authorized);
    EXPECT_EQ(server.calls, 1);
}

TEST_F(NotificationStatusReaderTest, DeniedWhenTheServerDoesNotAnswerInTime) {
    NotificationReaderTestServer server(true);
    serve(server);
    NotificationStatusReader reader(bus.connect(QStringLiteral("notification-reader")), clock);
    std::optional<NotificationAuthorization> result;
    (void)[](NotificationStatusReader * r, std::optional<NotificationAuthorization> * out)->QCoro::Task<void> {
        *out = co_await r->authorization();
    }
    (&reader, &result);
    ASSERT_TRUE(test::spinUntil([&] { return server.held.has_value(); }));
    clock.advance(std::chrono::duration_cast<Nanoseconds>(NotificationStatusReader::answerLimit) -
                  std::chrono::milliseconds(1));
    EXPECT_FALSE(result.has_value());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, NotificationAuthorization::Denied);
}

TEST(NotificationStatusReaderSettings, OpensTheDesktopsOwnSettingsProgram) {
    using Commands = std::vector<QStringList>;
    const QStringList kde{QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")};
    const QStringList gnome{QStringLiteral("gnome-control-center"), QStringLiteral("notifications")};
    EXPECT_EQ(NotificationStatusReader::settingsCommands(QStringLiteral("KDE")), Commands{kde});
    EXPECT_EQ(NotificationStatusReader::settingsCommands(QStringLiteral("ubuntu:GNOME")), Commands{gnome});
    EXPECT_EQ(NotificationStatusReader::settingsCommands(QStringLiteral("XFCE")), (Commands{gnome, kde}));
    EXPECT_EQ(NotificationStatusReader::settingsCommands(QString()), (Commands{gnome, kde}));

    test::ManualClock clock;
    qputenv("XDG_CURRENT_DESKTOP", "Sway");
    Commands tried;
    NotificationStatusReader reader(QDBusConnection(QStringLiteral("none")), clock,
                                    [&tried](const QStringList& command) {
                                        tried.push_back(command);
                                        return tried.size() == 2;
                                    });
    EXPECT_TRUE(reader.openSystemSettings());
    EXPECT_EQ(tried, (Commands{gnome, kde}));
    tried.clear();
    NotificationStatusReader none(QDBusConnection(QStringLiteral("none")), clock, [&tried](const QStringList& command) {
        tried.push_back(command);
        return false;
    });
    EXPECT_FALSE(none.openSystemSettings()) << "nothing started is said, so the page can answer";
    EXPECT_EQ(tried, (Commands{gnome, kde}));
    qunsetenv("XDG_CURRENT_DESKTOP");
}

}  // namespace
}  // namespace qiv

#include "NotificationStatusReaderTests.moc"
