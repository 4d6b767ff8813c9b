#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Downloads/InMemoryBrowserDownloadStore.h"
#include "BrowserFeature/System/SystemDownloadFileSystem.h"
#include "BrowserFeature/System/tests/DesktopOpenRecorder.h"
#include "BrowserFeature/tests/FakeBrowserDownloadDriver.h"
#include "CoreKit/Desktop/FileManagerReveal.h"
#include "TestSupport/Eventually.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/PrivateBus.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

namespace qiv {
namespace {

namespace fs = std::filesystem;

// The file manager on the bus: records what it is asked to show.
class ShowingFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

bool hasAttribute(const fs::path& path, const char* name) {
    return ::lgetxattr(path.c_str(), name, nullptr, 0) >= 0;
}

class SystemDownloadCenter : public ::testing::TestWithParam<const char*> {};

// The centre over the real file system: a program the server sent as
// executable finishes without an execute bit, carries its origin, loses the
// owner mark, and "open" shows it in the file manager instead of running it.
TEST_P(SystemDownloadCenter, AFinishedProgramHasNoExecuteBitAndOpenRevealsIt) {
    const std::string name = GetParam();
    test::TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    {
        QDBusConnection managerSide = bus.connect(QStringLiteral("file-manager"));
        QDBusConnection appSide = bus.connect(QStringLiteral("application"));
        ShowingFileManager manager;
        ASSERT_TRUE(managerSide.registerObject(QString::fromLatin1(FileManagerReveal::path), &manager,
                                               QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(managerSide.registerService(QString::fromLatin1(FileManagerReveal::service)));
        test::DesktopOpenRecorder opener;

        SystemDownloadFileSystem files(appSide);
        test::ManualClock clock;
        InMemoryBrowserDownloadStore store{BrowserDownloadSnapshot()};
        BrowserDownloadCenter center(&store, files, clock);
        auto driver = std::make_shared<test::FakeBrowserDownloadDriver>();
        center.setDriver(driver);
        QObject session;
        std::vector<std::string> notices;
        center.attach(BrowserScope::Normal, &session,
                      [&](const BrowserDownloadNotice& notice) { notices.push_back(notice.text); });
        center.changeDirectory(QUrl::fromLocalFile(QString::fromStdString(folder.path().string())),
                               BrowserScope::Normal);

        BrowserDownloadRequest request;
        request.id = "6B29FC40-CA47-1067-B31D-00DD010662DA";
        request.scope = BrowserScope::Normal;
        request.suggestedName = name;
        request.url = QUrl(QString::fromStdString("https://cdn.example/files/" + name));
        request.pageURL = QUrl("https://www.example.com/page");
        request.expectedBytes = 10;
        auto answer = center.requestDestination(request);
        center.confirmDownload(request.id);
        const auto destination = test::runTask(std::move(answer));
        ASSERT_TRUE(destination);
        const fs::path file = destination->toLocalFile().toStdString();
        EXPECT_EQ(file.parent_path(), folder.path());

        // What the engine wrote, as the server asked.
        std::ofstream(file, std::ios::binary) << "#!/bin/sh\n";
        fs::permissions(file, fs::perms(0755));
        center.downloadDidProgress(request.id, 5, 10);
        EXPECT_TRUE(hasAttribute(file, SystemDownloadFileSystem::ownerAttribute));
        center.downloadDidProgress(request.id, 10, 10);
        center.downloadDidFinish(request.id);

        ASSERT_EQ(center.item(request.id)->state.kind(), BrowserDownloadItem::State::Kind::Completed);
        EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
        EXPECT_FALSE(hasAttribute(file, SystemDownloadFileSystem::ownerAttribute));
        EXPECT_TRUE(hasAttribute(file, SystemDownloadFileSystem::originAttribute));

        center.open(request.id);
        QIV_ASSERT_EVENTUALLY_EQ(manager.shown.size(), 1, test::patienceMs);
        EXPECT_EQ(manager.shown.front(), destination->toString(QUrl::FullyEncoded));
        QTest::qWait(100);
        EXPECT_TRUE(opener.opened.empty());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("application"));
}

INSTANTIATE_TEST_SUITE_P(Programs, SystemDownloadCenter, ::testing::Values("run.sh", "app.desktop", "tool.AppImage"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (c == '.') c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace qiv

#include "SystemDownloadCenterTests.moc"
