#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "QivBrowser/Engine/tests/EngineContainerFixture.h"
#include "ShellFeature/State/ShellState.h"
#include "TestSupport/WaitOnEvents.h"
#include "VPNSystem/tests/NotificationTestBus.h"

#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

// The container over the real engine with its notifications on a bus of the
// test's own, where a small server stands for the desktop's.
class BrowserDownloadNotificationEndToEnd : public EngineContainerFixture {
public:
    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty()) << "the test's bus daemon did not start";
        ASSERT_TRUE(notifications.start());
        server.on("GET", "/report", [](const ReceivedRequest&) {
            ServerReply reply;
            reply.headers = {{"Content-Type", "application/pdf"},
                             {"Content-Disposition", "attachment; filename=\"report.pdf\""}};
            reply.body = std::string(32 * 1024, 'r');
            return reply;
        });
    }

    PrivateBus bus;
    FakeNotificationServer notifications{bus};
    LocalHTTPServer server;
};

// A download of the main browser that finishes while the application is not
// active posts "下载完成" with the file's name under the downloads' identifier;
// a click on it shows the downloads page.
TEST_F(BrowserDownloadNotificationEndToEnd, AFinishedDownloadNotifiesAndItsClickShowsTheDownloads) {
    UserNotificationPoster::Options options;
    options.busAddress = bus.address();
    build({}, options);
    ASSERT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive) << "no window of the test is active";
    BrowserDownloadCenter& downloads = container->downloads();
    downloads.changeDirectory(QUrl::fromLocalFile(QString::fromStdString(downloadFolder().string())),
                              BrowserScope::Normal);
    container->shell().select(SidebarDestination::VPN);

    BrowserSession& browser = container->browser();
    browser.setVisible(true);
    browser.open(server.url("/report"), std::nullopt, BrowserOpenDisposition::NewTab, std::nullopt, false);
    ASSERT_TRUE(
        test::waitOnEvents([&] { return downloads.confirmation(BrowserScope::Normal).has_value(); }, patienceMs));
    const BrowserDownloadConfirmation confirmation = *downloads.confirmation(BrowserScope::Normal);
    downloads.confirmDownload(confirmation.id);
    ASSERT_TRUE(test::waitOnEvents([&] { return !notifications.notified.empty(); }, patienceMs));
    const auto& posted = notifications.notified.front();
    EXPECT_EQ(posted.summary, QStringLiteral("下载完成"));
    EXPECT_EQ(posted.body, QStringLiteral("report.pdf"));
    EXPECT_EQ(downloads.item(confirmation.id)->state.kind(), BrowserDownloadItem::State::Kind::Completed);

    ASSERT_TRUE(notifications.click(posted.id));
    // The shell's page follows the browser's downloads tab once both settle.
    EXPECT_TRUE(test::waitOnEvents([&] { return container->shell().currentFrame() == DesignFrame::M18; }, patienceMs));
    EXPECT_EQ(container->shell().state().selection, SidebarDestination::Browser);
    EXPECT_EQ(browser.activeInternalPage(), BrowserInternalPage::Downloads);
    EXPECT_EQ(notifications.notified.size(), 1u);
}

}  // namespace
}  // namespace qiv::test
