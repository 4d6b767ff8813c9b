#include "TunnelSupport/Store/RootTunnelConfigStore.h"

#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace qiv {
namespace {

namespace fs = std::filesystem;
using Store = RootTunnelConfigStore;
using Error = RootTunnelConfigStoreError;

Bytes bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

mode_t modeOf(const fs::path& path) {
    struct stat attributes {};
    EXPECT_EQ(::lstat(path.c_str(), &attributes), 0) << path;
    return attributes.st_mode & 07777;
}

void writeFile(const fs::path& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// The error an action throws, if any.
std::optional<Error> failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

// Entries in the store's folder other than the stored file itself.
int strayEntries(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != Store::fileName) ++count;
    return count;
}

class RootTunnelConfigStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.valid()); }

    Store makeStore(fs::path folder, uid_t owner = ::geteuid()) {
        return Store(std::move(folder), owner, [this] { return std::to_string(++counter); });
    }

    test::TemporaryFolder temp;
    fs::path folder = temp.path() / "store";
    int counter = 0;
};

TEST_F(RootTunnelConfigStoreTest, SavesLoadsAndClears) {
    Store store = makeStore(folder);
    EXPECT_EQ(store.load(), std::nullopt) << "neither folder nor file";
    EXPECT_NO_THROW(store.clear());
    EXPECT_FALSE(fs::exists(folder)) << "load and clear create nothing";

    store.save(bytes("first"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(store.fileURL()), 0600u);
    store.save(bytes("second"));
    EXPECT_EQ(store.load(), bytes("second"));
    EXPECT_EQ(strayEntries(folder), 0) << "no temporary file stays";

    store.clear();
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_NO_THROW(store.clear()) << "clearing an absent file succeeds";
    EXPECT_EQ(store.fileURL(), folder / "tunnel-config.json");
}

TEST_F(RootTunnelConfigStoreTest, SizeLimit) {
    Store store = makeStore(folder);
    store.save(Bytes(Store::maxBytes, 'a'));
    EXPECT_EQ(store.load()->size(), Store::maxBytes);

    const auto tooLarge = failure([&] { store.save(Bytes(Store::maxBytes + 1, 'b')); });
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->kind(), Error::Kind::TooLarge);
    EXPECT_EQ(tooLarge->description(), "连接配置过大（1048577 字节）");
    EXPECT_EQ(store.load(), Bytes(Store::maxBytes, 'a')) << "a refused save touches nothing";

    writeFile(store.fileURL(), std::string(Store::maxBytes + 1, 'c'), 0600);
    const auto readTooLarge = failure([&] { store.load(); });
    ASSERT_TRUE(readTooLarge);
    EXPECT_EQ(readTooLarge->bytes(), 1048577);
}

TEST_F(RootTunnelConfigStoreTest, FileModeIgnoresTheCreationMask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0277}, mode_t{0777}}) {
        test::TemporaryFolder own;
        Store store = makeStore(own.path() / "store");
        const mode_t previous = ::umask(mask);
        const auto error = failure([&] { store.save(bytes("x")); });
        ::umask(previous);
        EXPECT_FALSE(error) << "umask " << mask << ": " << (error ? error->description() : "");
        EXPECT_EQ(modeOf(store.fileURL()), 0600u) << "umask " << mask;
        EXPECT_EQ(modeOf(store.directory()), 0700u) << "umask " << mask;
        EXPECT_EQ(store.load(), bytes("x"));
    }
}

TEST_F(RootTunnelConfigStoreTest, SaveTightensAnOpenFolder) {
    ASSERT_TRUE(fs::create_directory(folder));
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    makeStore(folder).save(bytes("x"));
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST_F(RootTunnelConfigStoreTest, RefusesInsecurePlaces) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> arrange;
        std::function<void(Store&)> action;
        Error::Kind kind;
        std::string detail;
    };
    // The folder's sibling "real" is where a linked folder points.
    const auto realFolderAndLink = [](const fs::path& link) {
        fs::create_directory(link.parent_path() / "real");
        fs::create_directory_symlink(link.parent_path() / "real", link);
    };
    const auto folderWithFile = [](const std::string& text, mode_t mode) {
        return [text, mode](const fs::path& f) {
            fs::create_directory(f);
            ::chmod(f.c_str(), 0700);
            writeFile(f / Store::fileName, text, mode);
        };
    };
    const auto save = [](Store& s) { s.save(bytes("new")); };
    const auto load = [](Store& s) { s.load(); };
    const auto clear = [](Store& s) { s.clear(); };
    const Case cases[] = {
        {"linked folder, save", realFolderAndLink, save, Error::Kind::InsecureDirectory, "是符号链接"},
        {"linked folder, load", realFolderAndLink, load, Error::Kind::InsecureDirectory, "是符号链接"},
        {"linked folder, clear", realFolderAndLink, clear, Error::Kind::InsecureDirectory, "是符号链接"},
        {"folder is a file", [](const fs::path& f) { writeFile(f, "x", 0600); }, load, Error::Kind::InsecureDirectory,
         "不是目录"},
        {"folder is a file, save", [](const fs::path& f) { writeFile(f, "x", 0600); }, save,
         Error::Kind::InsecureDirectory, "不是目录"},
        {"group-readable file", folderWithFile("old", 0640), load, Error::Kind::InsecureFile, "组或其他用户有权限"},
        {"world-writable file", folderWithFile("old", 0602), load, Error::Kind::InsecureFile, "组或其他用户有权限"},
        {"linked file",
         [](const fs::path& f) {
             fs::create_directory(f);
             writeFile(f / "elsewhere", "secret", 0600);
             fs::create_symlink(f / "elsewhere", f / Store::fileName);
         },
         load, Error::Kind::InsecureFile, "是符号链接"},
        {"file is a folder",
         [](const fs::path& f) {
             fs::create_directory(f);
             fs::create_directory(f / Store::fileName);
         },
         load, Error::Kind::InsecureFile, "不是普通文件"},
    };
    for (const Case& c : cases) {
        test::TemporaryFolder own;
        const fs::path f = own.path() / "store";
        c.arrange(f);
        Store store = makeStore(f);
        const auto error = failure([&] { c.action(store); });
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->kind(), c.kind) << c.name;
        EXPECT_EQ(error->detail(), c.detail) << c.name;
        if (fs::exists(own.path() / "real")) EXPECT_TRUE(fs::is_empty(own.path() / "real")) << c.name;
    }
    EXPECT_EQ(Error::insecureDirectory("是符号链接").description(), "连接配置目录不安全：是符号链接");
    EXPECT_EQ(Error::insecureFile("组或其他用户有权限").description(), "连接配置文件不安全：组或其他用户有权限");
}

// Another owner than expected, without needing root: the store expects a uid
// that is not ours.
TEST_F(RootTunnelConfigStoreTest, RefusesAnUnexpectedOwner) {
    makeStore(folder).save(bytes("ours"));
    Store other = makeStore(folder, ::geteuid() + 1);
    for (const auto& action : std::initializer_list<std::function<void()>>{
             [&] { other.save(bytes("theirs")); }, [&] { other.load(); }, [&] { other.clear(); }}) {
        const auto error = failure(action);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), Error::Kind::InsecureDirectory);
        EXPECT_EQ(error->detail(), "属主不是本进程");
    }
    EXPECT_EQ(makeStore(folder).load(), bytes("ours")) << "nothing written or removed";
}

TEST_F(RootTunnelConfigStoreTest, RefusesAFileOwnedByAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
    Store store = makeStore(folder);
    store.save(bytes("ours"));
    ASSERT_EQ(::chown(store.fileURL().c_str(), 65534, 65534), 0);
    const auto error = failure([&] { store.load(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Error::Kind::InsecureFile);
    EXPECT_EQ(error->detail(), "属主不是本进程");

    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    const auto saveError = failure([&] { store.save(bytes("new")); });
    ASSERT_TRUE(saveError);
    EXPECT_EQ(saveError->detail(), "属主不是本进程");
}

TEST_F(RootTunnelConfigStoreTest, ATakenTemporaryNameKeepsTheStoredFile) {
    Store store(folder, ::geteuid(), [] { return std::string("fixed"); });
    store.save(bytes("old"));
    writeFile(folder / ".tunnel-config.json.fixed.tmp", "planted", 0600);
    const auto error = failure([&] { store.save(bytes("new")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Error::Kind::IO);
    EXPECT_EQ(error->detail(), "创建临时文件");
    EXPECT_EQ(error->errorNumber(), EEXIST);
    EXPECT_EQ(store.load(), bytes("old"));
}

TEST_F(RootTunnelConfigStoreTest, AFailedRenameLeavesNoTemporaryFile) {
    Store store = makeStore(folder);
    store.save(bytes("x"));
    store.clear();
    // A non-empty folder in the file's place cannot be replaced by a file.
    fs::create_directories(store.fileURL() / "inside");
    const auto error = failure([&] { store.save(bytes("new")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->detail(), "替换");
    EXPECT_EQ(strayEntries(folder), 0);
}

TEST_F(RootTunnelConfigStoreTest, IODescriptionCarriesTheSystemMessage) {
    EXPECT_EQ(Error::io("打开", EACCES).description(),
              std::string("连接配置读写失败：打开（") + std::strerror(EACCES) + "）");
    if (::geteuid() == 0) return;  // root opens any file
    Store store = makeStore(folder);
    store.save(bytes("x"));
    ASSERT_EQ(::chmod(store.fileURL().c_str(), 0000), 0);
    const auto error = failure([&] { store.load(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->detail(), "打开");
    EXPECT_EQ(error->errorNumber(), EACCES);
}

}  // namespace
}  // namespace qiv
