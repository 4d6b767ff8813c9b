#include "BrowserFeature/System/BrowserLauncherProgress.h"
#include "BrowserFeature/tests/BrowserDownloadCenterFixture.h"
#include "TestSupport/Eventually.h"
#include "TestSupport/Patience.h"
#include "TestSupport/PrivateBus.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// What a dock hears: every launcher-entry update on the bus, as "uri: progress
// visible" lines.
class LauncherListener final : public QObject {
    Q_OBJECT

public:
    static inline const QString probeURI = QStringLiteral("probe");
    QStringList heard;
    int probesHeard = 0;

public Q_SLOTS:
    void update(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (message.path() != QString::fromLatin1(BrowserLauncherProgress::objectPath) || arguments.size() != 2) {
            heard << QStringLiteral("malformed");
            return;
        }
        // The fixture's own updates, which say the dock hears.
        if (arguments.at(0).toString() == probeURI) {
            ++probesHeard;
            return;
        }
        const auto properties = qdbus_cast<QVariantMap>(arguments.at(1));
        QString line = arguments.at(0).toString() + QStringLiteral(":");
        if (properties.contains(QStringLiteral("progress")))
            line += QStringLiteral(" %1").arg(properties.value(QStringLiteral("progress")).toDouble());
        line += properties.value(QStringLiteral("progress-visible")).toBool() ? QStringLiteral(" shown")
                                                                              : QStringLiteral(" hidden");
        heard << line;
    }
};

class BrowserLauncherProgressTest : public test::BrowserDownloadCenterFixture {
protected:
    void SetUp() override {
        test::BrowserDownloadCenterFixture::SetUp();
        ASSERT_FALSE(bus.address().isEmpty());
        dock = bus.connect(QStringLiteral("dock"));
        app = bus.connect(QStringLiteral("application"));
        ASSERT_TRUE(dock.connect(QString(), QString(), QString::fromLatin1(BrowserLauncherProgress::interfaceName),
                                 QStringLiteral("Update"), &listener, SLOT(update(QDBusMessage))));
        // The match rule goes to the bus from the connection's own thread, a
        // while after connect() returns, so a call answered on the same
        // connection does not prove it arrived. An update heard does: one is
        // sent until the dock hears it.
        QIV_ASSERT_EVENTUALLY(dockHearsAProbe(), test::patienceMs);
    }
    bool dockHearsAProbe() {
        if (listener.probesHeard > 0) return true;
        QDBusMessage update = QDBusMessage::createSignal(QString::fromLatin1(BrowserLauncherProgress::objectPath),
                                                         QString::fromLatin1(BrowserLauncherProgress::interfaceName),
                                                         QStringLiteral("Update"));
        update << LauncherListener::probeURI << QVariantMap{{QStringLiteral("progress-visible"), false}};
        app.send(update);
        QTest::qWait(20);
        return listener.probesHeard > 0;
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
        QDBusConnection::disconnectFromBus(QStringLiteral("application"));
    }

    // Confirmed, with its partial file on disk, at `received` of 1000 bytes.
    void running(const std::string& id, std::int64_t received) {
        const QUrl file = confirmed(request(id, std::nullopt, 1000, BrowserScope::Normal, id + ".pdf"));
        files.write(file.toLocalFile().toStdString(), std::string(static_cast<std::size_t>(received), 'x'));
        center->downloadDidProgress(id, received, 1000);
    }
    // Lets every signal sent so far arrive.
    QStringList heardAfterSettling() {
        QTest::qWait(150);
        return listener.heard;
    }

    test::PrivateBus bus;
    QDBusConnection dock{QStringLiteral("unset")};
    QDBusConnection app{QStringLiteral("unset")};
    LauncherListener listener;
    const QString uri = QString::fromLatin1(BrowserLauncherProgress::applicationURI);
};

TEST_F(BrowserLauncherProgressTest, ShowsTheRunningDownloadsOnTheLauncherAndHidesTheBarWhenTheyStop) {
    start();
    BrowserLauncherProgress progress(*center, app);
    EXPECT_FALSE(progress.showing());

    running("A", 400);
    QIV_ASSERT_EVENTUALLY_EQ(listener.heard.size(), 2, test::patienceMs);
    EXPECT_EQ(listener.heard, (QStringList{uri + ": 0 shown", uri + ": 0.4 shown"}));
    EXPECT_TRUE(progress.showing());

    center->downloadDidProgress("A", 700, 1000);
    center->downloadDidFinish("A");
    QIV_ASSERT_EVENTUALLY_EQ(listener.heard.size(), 4, test::patienceMs);
    EXPECT_EQ(listener.heard.mid(2), (QStringList{uri + ": 0.7 shown", uri + ": hidden"}));
    EXPECT_FALSE(progress.showing());

    // Changes while nothing runs tell the launcher nothing.
    center->removeRecord("A");
    EXPECT_EQ(heardAfterSettling().size(), 4);
}

TEST_F(BrowserLauncherProgressTest, AChangeThatLeavesTheProgressAloneSendsNothing) {
    start();
    BrowserLauncherProgress progress(*center, app);
    running("A", 500);
    QIV_ASSERT_EVENTUALLY_EQ(listener.heard.size(), 2, test::patienceMs);
    // A confirmation waiting changes the centre, not the progress.
    const int before = changes;
    Answer waiting = center->requestDestination(request("B"));
    EXPECT_GT(changes, before);
    EXPECT_EQ(heardAfterSettling(), (QStringList{uri + ": 0 shown", uri + ": 0.5 shown"}));
    center->cancelConfirmation("B");
    EXPECT_EQ(test::runTask(std::move(waiting)), std::nullopt);
}

TEST_F(BrowserLauncherProgressTest, ShowsWhatRunsAtConstructionAndTakesTheBarAwayWhenItGoes) {
    start();
    running("A", 250);
    {
        BrowserLauncherProgress progress(*center, app);
        QIV_ASSERT_EVENTUALLY_EQ(listener.heard.size(), 1, test::patienceMs);
        EXPECT_EQ(listener.heard.front(), uri + ": 0.25 shown");
    }
    QIV_ASSERT_EVENTUALLY_EQ(listener.heard.size(), 2, test::patienceMs);
    EXPECT_EQ(listener.heard.back(), uri + ": hidden");
}

TEST_F(BrowserLauncherProgressTest, TheCentreGoingTakesTheBarAway) {
    start();
    running("A", 250);
    BrowserLauncherProgress progress(*center, app);
    center.reset();
    QIV_ASSERT_EVENTUALLY_EQ(listener.heard.size(), 2, test::patienceMs);
    EXPECT_EQ(listener.heard.back(), uri + ": hidden");
    EXPECT_FALSE(progress.showing());
}

}  // namespace
}  // namespace qiv

#include "BrowserLauncherProgressTests.moc"
