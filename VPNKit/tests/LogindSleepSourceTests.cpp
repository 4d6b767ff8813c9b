#include "VPNKit/Health/LogindSleepSource.h"

#include "TestSupport/LogCapture.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Event = LogindSleepSource::Event;

TEST(LogindSleepSource, ReadsTheSignalsArguments) {
    struct Case {
        const char* name;
        QVariantList arguments;
        std::optional<Event> event;
    };
    const std::vector<Case> cases{
        {"going to sleep", {true}, Event::Sleep},
        {"woken", {false}, Event::Wake},
        {"no flag", {}, std::nullopt},
        {"two flags", {true, false}, std::nullopt},
        {"not a flag", {QStringLiteral("true")}, std::nullopt},
        {"a number", {1}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LogindSleepSource::eventFromArguments(c.arguments), c.event) << c.name;
}

TEST(LogindSleepSource, WithoutABusThereAreNoEventsAndThatIsLogged) {
    test::LogCapture log;
    LogindSleepSource source([](Event) { ADD_FAILURE() << "no bus, no events"; },
                             QStringLiteral("unix:path=/nonexistent/qiv-test-bus"));
    EXPECT_FALSE(source.start());
    EXPECT_TRUE(log.contains("无法连接系统总线"));
}

// A stand-in login manager on the test's private session bus.
TEST(LogindSleepSource, DeliversSleepAndWakeFromTheLoginManager) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address) GTEST_SKIP() << "no session bus to stand in for the system bus";
    QDBusConnection manager = QDBusConnection::connectToBus(QString::fromUtf8(address), "qiv-test-login-manager");
    ASSERT_TRUE(manager.isConnected());
    ASSERT_TRUE(manager.registerService("org.freedesktop.login1"));

    std::vector<Event> events;
    LogindSleepSource source([&](Event event) { events.push_back(event); }, QString::fromUtf8(address));
    ASSERT_TRUE(source.start());
    const auto emitSignal = [&](QVariantList arguments) {
        auto message =
            QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        message.setArguments(arguments);
        ASSERT_TRUE(manager.send(message));
    };
    emitSignal({true});
    emitSignal({QStringLiteral("ignored")});
    emitSignal({false});
    ASSERT_TRUE(test::spinUntil([&] { return events.size() == 2; }));
    test::spinUntil([] { return false; }, 20ms);
    EXPECT_EQ(events, (std::vector<Event>{Event::Sleep, Event::Wake}));

    manager.unregisterService("org.freedesktop.login1");
    QDBusConnection::disconnectFromBus("qiv-test-login-manager");
}

}  // namespace
}  // namespace qiv
