#include "BrowserFeature/System/SystemDownloadFileSystem.h"
#include "BrowserFeature/System/tests/DesktopOpenRecorder.h"
#include "CoreKit/Desktop/FileManagerReveal.h"
#include "TestSupport/Eventually.h"
#include "TestSupport/Patience.h"
#include "TestSupport/PrivateBus.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QDir>
#include <QtDBus/QDBusConnection>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qiv {
namespace {

namespace fs = std::filesystem;

constexpr const char* id = "0F8FAD5B-D9CB-469F-A165-70867728950E";

QUrl urlOf(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

std::optional<std::string> attribute(const fs::path& path, const char* name) {
    char value[1024];
    const ssize_t length = ::lgetxattr(path.c_str(), name, value, sizeof value);
    if (length < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(length));
}

class SystemDownloadFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.valid()); }

    fs::path put(const std::string& name, const std::string& bytes = "data", fs::perms perms = fs::perms(0644)) {
        const fs::path path = folder_.path() / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        fs::permissions(path, perms);
        return path;
    }
    const fs::path& dir() const { return folder_.path(); }

    // No bus: a reveal falls back to opening the folder.
    SystemDownloadFileSystem files{QDBusConnection(QStringLiteral("none"))};

private:
    test::TemporaryFolder folder_;
};

// While a download is written elsewhere, its destination's identity, size,
// owner mark and removal concern the file really written; once cleared, the
// destination answers for itself again.
TEST_F(SystemDownloadFileSystemTest, AWorkingFileAnswersForItsDestination) {
    const fs::path working = put("staging/staged.download", "12345");
    const fs::path destination = dir() / "final.bin";
    files.setWorkingFile(urlOf(destination), QString::fromStdString(working.string()));

    EXPECT_EQ(files.identity(urlOf(destination)), files.identity(urlOf(working)));
    EXPECT_EQ(files.size(urlOf(destination)), 5);
    files.markOwner(urlOf(destination), id);
    EXPECT_EQ(attribute(working, SystemDownloadFileSystem::ownerAttribute), id);
    EXPECT_EQ(files.identity(urlOf(destination))->marker, id);
    EXPECT_FALSE(files.fileExists(urlOf(destination))) << "nothing is at the final name";
    files.clearOwnerMark(urlOf(destination));
    EXPECT_FALSE(attribute(working, SystemDownloadFileSystem::ownerAttribute));
    files.removeItem(urlOf(destination));
    EXPECT_FALSE(fs::exists(working));

    files.clearWorkingFile(urlOf(destination));
    put("staging/staged.download", "12345");
    EXPECT_FALSE(files.identity(urlOf(destination)));
    EXPECT_FALSE(files.size(urlOf(destination)));
}

// A finished copy already in place: only the questions go to the written file.
TEST_F(SystemDownloadFileSystemTest, AReadOnlyWorkingFileLeavesTheDestinationsMarksToItself) {
    const fs::path working = put("staging/staged", "123");
    const fs::path destination = put("final.bin", "123");
    ::lsetxattr(working.c_str(), SystemDownloadFileSystem::ownerAttribute, id, std::strlen(id), 0);
    ::lsetxattr(destination.c_str(), SystemDownloadFileSystem::ownerAttribute, id, std::strlen(id), 0);
    files.setWorkingFile(urlOf(destination), QString::fromStdString(working.string()), true);

    EXPECT_EQ(files.identity(urlOf(destination)), files.identity(urlOf(working)));
    files.clearOwnerMark(urlOf(destination));
    EXPECT_FALSE(attribute(destination, SystemDownloadFileSystem::ownerAttribute));
    EXPECT_EQ(attribute(working, SystemDownloadFileSystem::ownerAttribute), id);
    files.removeItem(urlOf(destination));
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_TRUE(fs::exists(working));
}

TEST_F(SystemDownloadFileSystemTest, IdentityOfARegularFileIsItsDeviceInodeAndBirth) {
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
    const fs::path file = put("a.bin");
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);

    const auto identity = files.identity(urlOf(file));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->volume, "dev:" + std::to_string(st.st_dev));
    EXPECT_EQ(identity->inode, static_cast<std::int64_t>(st.st_ino));
    EXPECT_EQ(identity->marker, std::nullopt);
    // The test folder's file system keeps birth times.
    ASSERT_TRUE(identity->createdNanoseconds);
    const auto born =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(*identity->createdNanoseconds)));
    EXPECT_GE(born, before);
    EXPECT_LE(born, std::chrono::system_clock::now() + std::chrono::seconds(2));
    EXPECT_EQ(files.size(urlOf(file)), 4);

    // Writing more keeps the identity: the centre compares it on every report.
    std::ofstream(file, std::ios::app) << "more";
    EXPECT_EQ(files.identity(urlOf(file)), identity);
    EXPECT_EQ(files.size(urlOf(file)), 8);
}

// The user's downloads folder from the XDG user folders, else "Downloads" in
// the home folder.
TEST_F(SystemDownloadFileSystemTest, DefaultFolderIsTheUsersDownloadsFolder) {
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const fs::path home = dir() / "home";
    const fs::path config = dir() / "config";
    fs::create_directories(home / "下载");
    fs::create_directories(config);
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));

    EXPECT_EQ(files.defaultDirectory(), urlOf(home / "Downloads"));
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
    EXPECT_EQ(files.defaultDirectory(), urlOf(home / "下载"));

    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST_F(SystemDownloadFileSystemTest, NoIdentityOrSizeForWhatIsNotARegularFile) {
    const fs::path target = put("target.bin");
    fs::create_symlink(target, dir() / "link.bin");
    fs::create_directory(dir() / "folder");
    for (const fs::path& path : {dir() / "link.bin", dir() / "folder", dir() / "missing.bin"}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(files.identity(urlOf(path)), std::nullopt);
        EXPECT_EQ(files.size(urlOf(path)), std::nullopt);
    }
    EXPECT_EQ(files.identity(QUrl()), std::nullopt);
}

TEST_F(SystemDownloadFileSystemTest, OwnerMarkIsSetReadAndCleared) {
    const QUrl file = urlOf(put("a.part"));
    files.markOwner(file, id);
    EXPECT_EQ(attribute(file.toLocalFile().toStdString(), SystemDownloadFileSystem::ownerAttribute), id);
    EXPECT_EQ(files.identity(file)->marker, id);
    files.clearOwnerMark(file);
    EXPECT_EQ(files.identity(file)->marker, std::nullopt);
    // Clearing again, and marking what is not there, change nothing and say nothing.
    files.clearOwnerMark(file);
    files.markOwner(urlOf(dir() / "missing"), id);
    EXPECT_FALSE(files.fileExists(urlOf(dir() / "missing")));
}

struct MarkCase {
    const char* name;
    std::string stored;
    std::optional<std::string> read;
};

class SystemDownloadFileSystemMark : public SystemDownloadFileSystemTest,
                                     public ::testing::WithParamInterface<MarkCase> {};

TEST_P(SystemDownloadFileSystemMark, ReadsBackOnlyMarksOfOneTo256Bytes) {
    const fs::path file = put("a.part");
    const MarkCase& c = GetParam();
    ASSERT_EQ(::lsetxattr(file.c_str(), SystemDownloadFileSystem::ownerAttribute, c.stored.data(), c.stored.size(), 0),
              0);
    EXPECT_EQ(files.identity(urlOf(file))->marker, c.read);
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemDownloadFileSystemMark,
                         ::testing::Values(MarkCase{"Empty", "", std::nullopt},
                                           MarkCase{"Exactly256", std::string(256, 'x'), std::string(256, 'x')},
                                           MarkCase{"Over256", std::string(257, 'x'), std::nullopt},
                                           MarkCase{"InvalidUTF8", "ab\xff", std::string("ab\xEF\xBF\xBD")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SystemDownloadFileSystemTest, MarkingALinkNeverMarksItsTarget) {
    const fs::path target = put("target.bin");
    fs::create_symlink(target, dir() / "link.bin");
    files.markOwner(urlOf(dir() / "link.bin"), id);
    EXPECT_EQ(files.identity(urlOf(target))->marker, std::nullopt);
}

TEST_F(SystemDownloadFileSystemTest, AFileMadeAnewUnderTheNameIsAnotherFileEvenWithTheMarkCopied) {
    const fs::path path = put("a.part");
    files.markOwner(urlOf(path), id);
    const auto first = files.identity(urlOf(path));
    // Keep the old inode in use so the new file cannot get it back.
    fs::create_hard_link(path, dir() / "kept");
    fs::remove(path);
    put("a.part");
    files.markOwner(urlOf(path), id);
    const auto second = files.identity(urlOf(path));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->marker, id);
    EXPECT_NE(first, second);
}

// A file system without user attributes or birth times (sysfs): the identity
// is still there, with neither.
TEST_F(SystemDownloadFileSystemTest, WithoutUserAttributesOrBirthTimesTheIdentityHasNeither) {
    const fs::path plain = "/sys/kernel/uevent_seqnum";
    std::error_code missing;
    if (!fs::is_regular_file(plain, missing)) GTEST_SKIP() << "no sysfs here";
    files.markOwner(urlOf(plain), id);
    const auto identity = files.identity(urlOf(plain));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->marker, std::nullopt);
    EXPECT_EQ(identity->createdNanoseconds, std::nullopt);
    EXPECT_EQ(identity->volume.rfind("dev:", 0), 0u);
}

TEST_F(SystemDownloadFileSystemTest, ExistenceCountsEveryKindOfItem) {
    fs::create_symlink(dir() / "nowhere", dir() / "dangling");
    fs::create_directory(dir() / "folder");
    EXPECT_TRUE(files.fileExists(urlOf(put("a.bin"))));
    EXPECT_TRUE(files.fileExists(urlOf(dir() / "dangling")));
    EXPECT_TRUE(files.fileExists(urlOf(dir() / "folder")));
    EXPECT_FALSE(files.fileExists(urlOf(dir() / "missing")));
}

TEST_F(SystemDownloadFileSystemTest, OnlyAnExistingFolderIsUsable) {
    fs::create_directory(dir() / "folder");
    EXPECT_TRUE(files.isUsableDirectory(urlOf(dir() / "folder")));
    EXPECT_FALSE(files.isUsableDirectory(urlOf(put("a.bin"))));
    EXPECT_FALSE(files.isUsableDirectory(urlOf(dir() / "missing")));
    EXPECT_FALSE(files.isUsableDirectory(QUrl()));
}

TEST_F(SystemDownloadFileSystemTest, FreeSpaceIsWhatAUserMayWriteOnTheVolume) {
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(dir().c_str(), &vfs), 0);
    const auto free = files.availableCapacity(urlOf(dir()));
    ASSERT_TRUE(free);
    const auto expected = static_cast<std::int64_t>(vfs.f_bavail * vfs.f_frsize);
    // Other builds write to the same disk meanwhile.
    EXPECT_NEAR(static_cast<double>(*free), static_cast<double>(expected), 512.0 * 1024 * 1024);
    EXPECT_EQ(files.availableCapacity(urlOf(dir() / "missing")), std::nullopt);
}

TEST_F(SystemDownloadFileSystemTest, RemovingALinkKeepsItsTarget) {
    const fs::path target = put("target.bin");
    fs::create_symlink(target, dir() / "link.bin");
    files.removeItem(urlOf(dir() / "link.bin"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir() / "link.bin")));
    EXPECT_TRUE(fs::exists(target));
    files.removeItem(urlOf(dir() / "missing"));
}

class SystemDownloadFileSystemTrash : public SystemDownloadFileSystemTest,
                                      public ::testing::WithParamInterface<bool> {};

// Also where the data folder does not exist yet: the trash is made there, not
// in the working directory.
TEST_P(SystemDownloadFileSystemTrash, KeepsTheFileInTheUsersTrash) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const fs::path data = dir() / "home" / ".local" / "share";
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.string()));
    if (GetParam()) fs::create_directories(data);
    const fs::path file = put("下载/a.pdf", "pdf");
    EXPECT_TRUE(files.moveToTrash(urlOf(file)));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(data / "Trash" / "files" / "a.pdf"));
    EXPECT_TRUE(fs::exists(data / "Trash" / "info" / "a.pdf.trashinfo"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "info" / "a.pdf.trashinfo"));
    EXPECT_FALSE(files.moveToTrash(urlOf(file)));
    qputenv("XDG_DATA_HOME", saved);
}

INSTANTIATE_TEST_SUITE_P(DataFolder, SystemDownloadFileSystemTrash, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Exists" : "Missing"); });

struct OriginMarkCase {
    const char* name;
    std::optional<QUrl> source;
    std::optional<QUrl> referrer;
    fs::perms before;
    fs::perms after;
};

class SystemDownloadFileSystemOriginMark : public SystemDownloadFileSystemTest,
                                           public ::testing::WithParamInterface<OriginMarkCase> {};

TEST_P(SystemDownloadFileSystemOriginMark, MarksTheOriginAndTakesAwayEveryExecuteBit) {
    const OriginMarkCase& c = GetParam();
    const fs::path file = put("a.sh", "#!/bin/sh\n", c.before);
    files.markOrigin(urlOf(file), c.source, c.referrer);
    EXPECT_EQ(fs::status(file).permissions(), c.after);
    const auto text = [](const std::optional<QUrl>& url) -> std::optional<std::string> {
        if (!url) return std::nullopt;
        return url->toString(QUrl::FullyEncoded).toStdString();
    };
    EXPECT_EQ(attribute(file, SystemDownloadFileSystem::originAttribute), text(c.source));
    EXPECT_EQ(attribute(file, SystemDownloadFileSystem::referrerAttribute), text(c.referrer));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemDownloadFileSystemOriginMark,
    ::testing::Values(OriginMarkCase{"SourceAndReferrer", QUrl("https://cdn.example/下载/a.sh?x=1"),
                                     QUrl("https://example.com/page"), fs::perms(0755), fs::perms(0644)},
                      OriginMarkCase{"SourceOnly", QUrl("https://cdn.example/a.sh"), std::nullopt, fs::perms(0700),
                                     fs::perms(0600)},
                      OriginMarkCase{"Neither", std::nullopt, std::nullopt, fs::perms(0711), fs::perms(0600)},
                      OriginMarkCase{"NotExecutable", std::nullopt, std::nullopt, fs::perms(0640), fs::perms(0640)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SystemDownloadFileSystemTest, OriginMarkThroughALinkTouchesNothing) {
    const fs::path target = put("target.sh", "#!/bin/sh\n", fs::perms(0755));
    fs::create_symlink(target, dir() / "link.sh");
    files.markOrigin(urlOf(dir() / "link.sh"), QUrl("https://cdn.example/a.sh"), std::nullopt);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0755));
    EXPECT_EQ(attribute(target, SystemDownloadFileSystem::originAttribute), std::nullopt);
}

TEST_F(SystemDownloadFileSystemTest, OpensWithTheDesktopsOpener) {
    test::DesktopOpenRecorder opener;
    const QUrl file = urlOf(put("a.pdf"));
    EXPECT_TRUE(files.open(file));
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened.front(), file);
}

TEST_F(SystemDownloadFileSystemTest, OpeningAMissingFolderMakesItFirst) {
    test::DesktopOpenRecorder opener;
    const fs::path folder = dir() / "a" / "下载";
    files.openDirectory(urlOf(folder), [] { ADD_FAILURE() << "the opener took it"; });
    EXPECT_TRUE(fs::is_directory(folder));
    QIV_ASSERT_EVENTUALLY_EQ(opener.opened.size(), std::size_t(1), test::patienceMs);
    EXPECT_EQ(opener.opened.front(), urlOf(folder));
}

// No file manager on the bus and no application for the folder: the caller is
// told, once, so that it can answer the user; opening the folder says so too.
TEST_F(SystemDownloadFileSystemTest, NothingToShowTheFolderIsReported) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const fs::path file = put("下载/a.pdf");
    {
        QDBusConnection appSide = bus.connect(QStringLiteral("application-alone"));
        std::vector<QUrl> asked;
        SystemDownloadFileSystem alone(appSide, [&asked](const QUrl& url) {
            asked.push_back(url);
            return false;
        });
        int unanswered = 0;
        alone.showInFileManager(urlOf(file), [&unanswered] { ++unanswered; });
        QIV_ASSERT_EVENTUALLY_EQ(unanswered, 1, test::patienceMs);
        EXPECT_EQ(asked, std::vector<QUrl>{urlOf(dir() / "下载")}) << "the folder was tried first";
        // Opening the folder is answered the same way, and once.
        int folderUnanswered = 0;
        alone.openDirectory(urlOf(dir() / "下载"), [&folderUnanswered] { ++folderUnanswered; });
        QIV_ASSERT_EVENTUALLY_EQ(folderUnanswered, 1, test::patienceMs);
        EXPECT_EQ(asked, (std::vector<QUrl>{urlOf(dir() / "下载"), urlOf(dir() / "下载")}));
        EXPECT_FALSE(alone.open(urlOf(file)));
        QTest::qWait(50);
        EXPECT_EQ(unanswered, 1);
        EXPECT_EQ(folderUnanswered, 1);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("application-alone"));
}

// The desktop's file manager: records what it is asked to show.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

    QStringList opened;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
    void ShowFolders(const QStringList& uris, const QString&) { opened << uris; }
};

TEST_F(SystemDownloadFileSystemTest, RevealSelectsTheFileInTheFileManagerElseOpensItsFolder) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const fs::path file = put("下载/a.sh");
    {
        QDBusConnection managerSide = bus.connect(QStringLiteral("file-manager"));
        QDBusConnection appSide = bus.connect(QStringLiteral("application"));
        SystemDownloadFileSystem onBus(appSide);
        test::DesktopOpenRecorder opener;

        // Nobody on the bus: the folder opens instead.
        onBus.showInFileManager(urlOf(file), {});
        QIV_ASSERT_EVENTUALLY_EQ(opener.opened.size(), std::size_t(1), test::patienceMs);
        EXPECT_EQ(opener.opened.front(), urlOf(dir() / "下载"));

        FakeFileManager manager;
        ASSERT_TRUE(managerSide.registerObject(QString::fromLatin1(FileManagerReveal::path), &manager,
                                               QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(managerSide.registerService(QString::fromLatin1(FileManagerReveal::service)));
        onBus.showInFileManager(urlOf(file), [] { ADD_FAILURE() << "the file manager answered"; });
        QIV_ASSERT_EVENTUALLY_EQ(manager.shown.size(), 1, test::patienceMs);
        EXPECT_EQ(manager.shown.front(), urlOf(file).toString(QUrl::FullyEncoded));
        // Opening the folder goes to the file manager as well.
        onBus.openDirectory(urlOf(dir() / "下载"), [] { ADD_FAILURE() << "the file manager answered"; });
        QIV_ASSERT_EVENTUALLY_EQ(manager.opened.size(), 1, test::patienceMs);
        EXPECT_EQ(manager.opened.front(), urlOf(dir() / "下载").toString(QUrl::FullyEncoded));
        QTest::qWait(100);
        EXPECT_EQ(opener.opened.size(), 1u);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("application"));
}

}  // namespace
}  // namespace qiv

#include "SystemDownloadFileSystemTests.moc"
