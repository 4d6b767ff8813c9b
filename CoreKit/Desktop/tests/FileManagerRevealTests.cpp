#include "CoreKit/Desktop/FileManagerReveal.h"
#include "TestSupport/Eventually.h"
#include "TestSupport/Patience.h"
#include "TestSupport/PrivateBus.h"

#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusError>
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

// One that is there but refuses: what a file manager answers for a path it
// cannot show.
class RefusingFileManager final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public Q_SLOTS:
    void ShowItems(const QStringList&, const QString&) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show"));
    }
};

TEST(FileManagerReveal, AsksTheFileManagerToShowTheFileSelected) {
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted(test::patienceMs));
    ASSERT_TRUE(bus.waitForReadyRead(test::patienceMs));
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
        QIV_ASSERT_EVENTUALLY_EQ(manager.shown.size(), 1, test::patienceMs);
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

enum class Manager { None, Showing, Refusing };

struct FallbackCase {
    const char* name;
    Manager manager;
    bool fallbackRuns;
};

class FileManagerRevealFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(FileManagerRevealFallback, RunsTheFallbackOnlyWhenNoFileManagerAnswers) {
    const FallbackCase& c = GetParam();
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    {
        QDBusConnection fileManager = bus.connect(QStringLiteral("file-manager"));
        QDBusConnection application = bus.connect(QStringLiteral("application"));
        FakeFileManager showing;
        RefusingFileManager refusing;
        if (c.manager != Manager::None) {
            QObject* object = c.manager == Manager::Showing ? static_cast<QObject*>(&showing) : &refusing;
            ASSERT_TRUE(fileManager.registerObject(QString::fromLatin1(FileManagerReveal::path), object,
                                                   QDBusConnection::ExportAllSlots));
            ASSERT_TRUE(fileManager.registerService(QString::fromLatin1(FileManagerReveal::service)));
        }
        int fallbacks = 0;
        FileManagerReveal::showItemOr(
            QStringLiteral("/srv/下载/a.pdf"), [&] { ++fallbacks; }, application);
        if (c.fallbackRuns) {
            QIV_ASSERT_EVENTUALLY_EQ(fallbacks, 1, test::patienceMs);
        } else {
            QIV_ASSERT_EVENTUALLY_EQ(showing.shown.size(), 1, test::patienceMs);
            EXPECT_EQ(showing.shown.front(), QStringLiteral("file:///srv/%E4%B8%8B%E8%BD%BD/a.pdf"));
        }
        // Nothing more arrives late.
        QTest::qWait(100);
        EXPECT_EQ(fallbacks, c.fallbackRuns ? 1 : 0);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("application"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileManagerRevealFallback,
                         ::testing::Values(FallbackCase{"NoFileManager", Manager::None, true},
                                           FallbackCase{"FileManagerShows", Manager::Showing, false},
                                           FallbackCase{"FileManagerRefuses", Manager::Refusing, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileManagerReveal, WithoutABusRunsTheFallbackLater) {
    QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(none.isConnected());
    int fallbacks = 0;
    FileManagerReveal::showItemOr(
        QStringLiteral("/srv/a.pdf"), [&] { ++fallbacks; }, none);
    EXPECT_EQ(fallbacks, 0);
    QIV_ASSERT_EVENTUALLY_EQ(fallbacks, 1, test::patienceMs);
    FileManagerReveal::showItemOr(
        QString(), [&] { ++fallbacks; }, none);
    QTest::qWait(50);
    EXPECT_EQ(fallbacks, 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

}  // namespace
}  // namespace qiv

#include "FileManagerRevealTests.moc"
