#include "CoreKit/AtomicFile.h"

#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace qiv {
namespace {

namespace fs = std::filesystem;
using Status = AtomicFile::ReadResult::Status;

TEST(AtomicFile, WriteReplacesWithPrivateModeUnderAnyUmask) {
    test::TemporaryFolder folder;
    const fs::path path = folder.path() / "a" / "b" / "file.json";
    const mode_t previous = ::umask(0);
    AtomicFile::write(path, "first");
    AtomicFile::write(path, "second");
    ::umask(previous);
    EXPECT_EQ(AtomicFile::read(path, 64), "second");
    struct stat attributes {};
    ASSERT_EQ(::stat(path.c_str(), &attributes), 0);
    EXPECT_EQ(attributes.st_mode & 07777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file left behind";
}

TEST(AtomicFile, ReadTellsWhatItFound) {
    test::TemporaryFolder folder;
    const fs::path file = folder.path() / "file";
    std::ofstream(file) << "12345";
    fs::create_symlink(file, folder.path() / "link");
    fs::create_directory(folder.path() / "folder");

    struct Case {
        fs::path path;
        std::size_t limit;
        Status status;
        std::string bytes;
    };
    const Case cases[] = {
        {file, 5, Status::Read, "12345"},
        {file, 4, Status::Oversized, ""},
        {folder.path() / "missing", 5, Status::Missing, ""},
        {folder.path() / "link", 5, Status::NotRegular, ""},
        {folder.path() / "folder", 5, Status::NotRegular, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        const AtomicFile::ReadResult result = AtomicFile::readFile(c.path, c.limit);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.bytes, c.bytes);
        EXPECT_EQ(AtomicFile::read(c.path, c.limit).has_value(), c.status == Status::Read);
    }

    if (::geteuid() == 0) return;  // root reads anything
    ::chmod(file.c_str(), 0);
    EXPECT_EQ(AtomicFile::readFile(file, 5).status, Status::Failed);
}

}  // namespace
}  // namespace qiv
