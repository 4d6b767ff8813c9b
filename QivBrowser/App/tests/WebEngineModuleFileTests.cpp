// The checks of the web engine's module before the program loads it: where it
// is looked for, who may have put it there, and whether it is a whole shared
// object with a build mark. The marked files are the stand-in modules the
// build makes for these tests (QivBrowser/TestModules/).

#include "QivBrowser/App/EngineSeam/WebEngineModuleFile.h"
#include "QivBrowser/App/tests/AccessListFixture.h"
#include "QivBrowser/Engine/WebEngineBuild.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

namespace qiv {
namespace {

namespace fs = std::filesystem;
using Kind = WebEngineModuleFile::Problem::Kind;

constexpr uid_t otherUser = 65534;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void setMode(const fs::path& path, mode_t mode) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The kind of the problem, or nothing when the check passed.
template <class Value>
std::optional<Kind> problemOf(const std::variant<Value, WebEngineModuleFile::Problem>& result) {
    if (const auto* problem = std::get_if<WebEngineModuleFile::Problem>(&result)) return problem->kind;
    return std::nullopt;
}

class WebEngineModuleFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.valid());
        // mkdtemp's folder is the user's own, 0700; the system's folders above it are root's.
        root = fs::canonical(folder.path());
    }

    test::TemporaryFolder folder;
    fs::path root;
};

// Where: a build tree (its marker beside the program) loads only from beside
// the program, an installed program only from its install's folder.
TEST_F(WebEngineModuleFileTest, LooksBesideTheProgramOnlyInABuildTree) {
    const fs::path program = root / "prefix" / "bin";
    fs::create_directories(program);
    write(program / "libqiv-web-engine.so", "planted beside an installed program");
    EXPECT_EQ(
        WebEngineModuleFile::locate(program, "qiv-browser.build-tree", "../lib/qiv-browser", "libqiv-web-engine.so"),
        root / "prefix" / "lib" / "qiv-browser" / "libqiv-web-engine.so");

    write(program / "qiv-browser.build-tree", "");
    EXPECT_EQ(
        WebEngineModuleFile::locate(program, "qiv-browser.build-tree", "../lib/qiv-browser", "libqiv-web-engine.so"),
        program / "libqiv-web-engine.so");
}

// The groups as the test has them, whatever the machine's users: every group
// is shared with another user, unless a row says otherwise.
using Holders = std::optional<std::vector<uid_t>>;
const Holders sharedGroup = std::vector<uid_t>{::geteuid(), otherUser};
const Holders privateGroup = std::vector<uid_t>{::geteuid()};

// Who: the module and every folder from / down to it belong to root or the
// user, and none can be written by anyone else unless it is a sticky folder;
// the owner's private group may write them.
TEST_F(WebEngineModuleFileTest, RefusesAModuleOrAFolderOnItsWayThatAnotherUserCanWrite) {
    struct Row {
        const char* name;
        // Lays out root/<name>/... and gives the path to check.
        std::function<fs::path(const fs::path& base)> layout;
        std::optional<Kind> problem;
        // The part the problem names, relative to base; empty: not checked.
        std::string named;
        bool needsRoot = false;
        // Who holds the group of every file and folder.
        Holders holders = sharedGroup;
    };
    const auto module = [](const fs::path& base) {
        write(base / "lib" / "module.so", "module");
        return base / "lib" / "module.so";
    };
    const std::vector<Row> rows = {
        {"the user's own folders", module, std::nullopt, ""},
        {"a missing module", [](const fs::path& base) { return base / "lib" / "module.so"; }, Kind::Missing, ""},
        {"a module its shared group may write",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(path, 0664);
             return path;
         },
         Kind::Writable, "lib/module.so"},
        {"a module others may write",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(path, 0646);
             return path;
         },
         Kind::Writable, "lib/module.so"},
        {"a folder its shared group may write",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(base / "lib", 0775);
             return path;
         },
         Kind::Writable, "lib"},
        {"a folder everyone may write",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(base / "lib", 0777);
             return path;
         },
         Kind::Writable, "lib"},
        {"a folder its owner's private group may write, as a umask of 002 makes it",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(base / "lib", 0775);
             return path;
         },
         std::nullopt, "", false, privateGroup},
        {"a module and every folder its owner's private group may write",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(path, 0664);
             setMode(base / "lib", 0775);
             setMode(base, 0775);
             return path;
         },
         std::nullopt, "", false, privateGroup},
        {"a folder everyone may write, though its group is private",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(base / "lib", 0777);
             return path;
         },
         Kind::Writable, "lib", false, privateGroup},
        {"a folder a group of no one may write",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(base / "lib", 0775);
             return path;
         },
         Kind::Writable, "lib", false, std::vector<uid_t>{}},
        {"a folder another user's private group may write",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(base / "lib", 0775);
             return path;
         },
         Kind::Writable, "lib", false, std::vector<uid_t>{otherUser}},
        {"a folder an unknown group may write",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(base / "lib", 0775);
             return path;
         },
         Kind::Writable, "lib", false, std::nullopt},
        {"a sticky folder everyone may write, as /tmp",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(base / "lib", 01777);
             return path;
         },
         std::nullopt, ""},
        {"a folder above everyone may write",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(base, 0777);
             return path;
         },
         Kind::Writable, "."},
        {"a link through a writable folder to the user's module",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             fs::create_directories(base / "open");
             setMode(base / "open", 0777);
             fs::create_symlink(path, base / "open" / "module.so");
             return base / "open" / "module.so";
         },
         std::nullopt, ""},
        {"a link to a folder everyone may write",
         [&](const fs::path& base) {
             module(base);
             setMode(base / "lib", 0777);
             fs::create_directories(base / "bin");
             fs::create_directory_symlink(base / "lib", base / "bin" / "lib");
             return base / "bin" / "lib" / "module.so";
         },
         Kind::Writable, "lib"},
        {"a folder where the module should be",
         [](const fs::path& base) {
             fs::create_directories(base / "lib" / "module.so");
             return base / "lib" / "module.so";
         },
         Kind::Damaged, "lib/module.so"},
        {"a module of another user",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             EXPECT_EQ(::chown(path.c_str(), otherUser, otherUser), 0);
             return path;
         },
         Kind::Untrusted, "lib/module.so", true},
        {"a folder of another user",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             EXPECT_EQ(::chown((base / "lib").c_str(), otherUser, otherUser), 0);
             return path;
         },
         Kind::Untrusted, "lib", true},
        {"another user's module in a sticky folder",
         [&](const fs::path& base) {
             const fs::path path = module(base);
             setMode(base / "lib", 01777);
             EXPECT_EQ(::chown(path.c_str(), otherUser, otherUser), 0);
             return path;
         },
         Kind::Untrusted, "lib/module.so", true},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && ::geteuid() != 0) continue;  // Only root can give a file away.
        const fs::path base = root / std::to_string(++index);
        fs::create_directories(base);
        const fs::path path = row.layout(base);
        std::vector<gid_t> asked;
        const auto result = WebEngineModuleFile::trusted(path, ::geteuid(), [&](gid_t group) {
            asked.push_back(group);
            return row.holders;
        });
        EXPECT_EQ(problemOf(result), row.problem);
        // Only the groups of what is checked are looked up.
        for (const gid_t group : asked) EXPECT_EQ(group, ::getegid());
        if (const auto* problem = std::get_if<WebEngineModuleFile::Problem>(&result); problem && !row.named.empty()) {
            EXPECT_TRUE(fs::equivalent(problem->path, base / row.named)) << problem->path;
            EXPECT_FALSE(problem->detail.empty());
        }
        if (const auto* real = std::get_if<fs::path>(&result)) EXPECT_EQ(*real, fs::canonical(path));
    }
}

// Access lists: with one, the mode's group bits are only its mask, so each
// entry that grants writing is judged on its own. A default list is judged
// by the files it shapes, not by itself.
TEST_F(WebEngineModuleFileTest, RefusesAModuleOrAFolderOnItsWayThatAnAccessListLetsAnotherUserWrite) {
    using Entry = test::AccessListEntry;
    using ListKind = test::AccessListKind;
    const std::uint32_t nobody = otherUser;
    const std::uint32_t otherGroup = 65534;
    const auto module = [](const fs::path& base) {
        write(base / "lib" / "module.so", "module");
        return base / "lib" / "module.so";
    };
    if (test::setAccessList(module(root / "probe"), {{Entry::Owner, 6}, {Entry::OwningGroup, 4}, {Entry::Others, 4}}) ==
        ENOTSUP)
        GTEST_SKIP() << "the temporary folder's file system keeps no access lists";
    // A folder's list: its owner, one more entry, its owning group, the mask and everyone.
    const auto folderList = [](Entry extra, std::uint16_t owningGroup = 5, std::uint16_t mask = 7) {
        std::vector<Entry> entries{{Entry::Owner, 7}, {Entry::OwningGroup, owningGroup}, {Entry::Mask, mask},
                                   {Entry::Others, 5}};
        // In the kernel's order: a named user after the owner, a named group after the owning group.
        entries.insert(entries.begin() + (extra.tag == Entry::User ? 1 : 2), extra);
        return entries;
    };
    struct Row {
        const char* name;
        // What carries the list, relative to base: "lib" or "lib/module.so".
        std::string listed;
        std::vector<Entry> entries;
        std::optional<Kind> problem;
        ListKind kind = ListKind::Access;
        // The module is made only after the list was set (a default list shapes it).
        bool moduleAfter = false;
        // Reached through a link to its folder.
        bool throughLink = false;
        Holders holders = sharedGroup;
    };
    const std::vector<Row> rows = {
        {"a folder a named user may write", "lib", folderList({Entry::User, 7, nobody}),
         Kind::WritableThroughAccessList},
        {"a folder a named group may write", "lib", folderList({Entry::Group, 7, otherGroup}),
         Kind::WritableThroughAccessList},
        {"a module a named user may write", "lib/module.so",
         {{Entry::Owner, 6}, {Entry::User, 6, nobody}, {Entry::OwningGroup, 4}, {Entry::Mask, 6}, {Entry::Others, 4}},
         Kind::WritableThroughAccessList},
        {"a link to a folder a named user may write", "lib", folderList({Entry::User, 7, nobody}),
         Kind::WritableThroughAccessList, ListKind::Access, false, true},
        {"a folder whose owning group may write through its list", "lib", folderList({Entry::User, 5, nobody}, 7),
         Kind::WritableThroughAccessList},
        {"a folder the owner's own entry lets write", "lib", folderList({Entry::User, 7, ::geteuid()}), std::nullopt},
        {"a folder a named user may only read", "lib", folderList({Entry::User, 5, nobody}, 5, 5), std::nullopt},
        {"a named user's write taken away by the mask", "lib", folderList({Entry::User, 7, nobody}, 5, 5),
         std::nullopt},
        {"a named group of the owner alone", "lib", folderList({Entry::Group, 7, otherGroup}), std::nullopt,
         ListKind::Access, false, false, privateGroup},
        {"a folder with a default list alone", "lib", folderList({Entry::User, 7, nobody}), std::nullopt,
         ListKind::Default},
        {"a module made after its folder's default list let another user write new files", "lib",
         folderList({Entry::User, 7, nobody}), Kind::WritableThroughAccessList, ListKind::Default, true},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path base = root / ("listed-" + std::to_string(++index));
        fs::create_directories(base / "lib");
        fs::path path = row.moduleAfter ? base / "lib" / "module.so" : module(base);
        std::string named = row.listed;
        const fs::path listed = base / row.listed;
        ASSERT_EQ(test::setAccessList(listed, row.entries, row.kind), 0) << listed;
        if (row.moduleAfter) module(base);
        if (row.throughLink) {
            fs::create_directories(base / "bin");
            fs::create_directory_symlink(base / "lib", base / "bin" / "lib");
            path = base / "bin" / "lib" / "module.so";
        }
        if (row.problem == Kind::WritableThroughAccessList && row.moduleAfter) named = "lib/module.so";
        const auto result = WebEngineModuleFile::trusted(path, ::geteuid(), [&](gid_t) { return row.holders; });
        EXPECT_EQ(problemOf(result), row.problem);
        if (const auto* problem = std::get_if<WebEngineModuleFile::Problem>(&result)) {
            EXPECT_TRUE(fs::equivalent(problem->path, base / named)) << problem->path;
            EXPECT_FALSE(problem->writer.empty());
        }
    }
}

// The machine's own groups: the user's primary group holds the user; a
// group no one made is unknown.
TEST_F(WebEngineModuleFileTest, TheSystemsGroupsHoldTheirPrimaryUsers) {
    struct stat own {};
    ASSERT_EQ(::stat(root.c_str(), &own), 0);
    const auto holders = WebEngineModuleFile::systemGroupHolders(own.st_gid);
    ASSERT_TRUE(holders.has_value());
    EXPECT_NE(std::find(holders->begin(), holders->end(), ::geteuid()), holders->end());
    EXPECT_EQ(WebEngineModuleFile::systemGroupHolders(gid_t(4000000123u)), std::nullopt);
}

// What: a whole shared object of this machine, with the mark of its build.
TEST_F(WebEngineModuleFileTest, ReadsTheBuildMarkOnlyFromAWholeMarkedSharedObject) {
    const std::string marked = contents(QIV_TEST_MODULE_NO_ENTRY);
    ASSERT_GT(marked.size(), 1000u);
    const std::string foreign = contents(QIV_TEST_MODULE_OTHER_BUILD);
    // Where the mark's note starts in the marked module.
    const std::size_t owner = marked.find(std::string("Qiv\0", 4));
    ASSERT_NE(owner, std::string::npos);
    const std::size_t note = owner - sizeof(ElfW(Nhdr));

    struct Row {
        const char* name;
        std::string bytes;
        std::variant<std::string, Kind> expected;
    };
    const auto changed = [&](std::size_t at, const std::string& with) {
        std::string bytes = marked;
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    const auto word = [](std::uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    const std::vector<Row> rows = {
        {"this build's module", marked, std::string(QIV_WEB_ENGINE_BUILD)},
        {"another build's module", foreign, std::string("ffffffffffffffffffffffffffffffff")},
        {"an empty file", "", Kind::Empty},
        {"a text", "这不是网页引擎模块\n", Kind::Damaged},
        {"a few bytes of the module", marked.substr(0, 40), Kind::Damaged},
        {"the module cut in half", marked.substr(0, marked.size() / 2), Kind::Damaged},
        {"the module less its last byte", marked.substr(0, marked.size() - 1), Kind::Damaged},
        {"another machine's module", changed(offsetof(ElfW(Ehdr), e_machine), std::string("\x02\x00", 2)),
         Kind::Damaged},
        {"a program rather than a shared object", changed(offsetof(ElfW(Ehdr), e_type), std::string("\x02\x00", 2)),
         Kind::Damaged},
        {"a note of another owner", changed(owner, "Qix"), Kind::Unmarked},
        {"a note of another type", changed(note + offsetof(ElfW(Nhdr), n_type), word(1)), Kind::Unmarked},
        {"a note whose name runs past its segment", changed(note + offsetof(ElfW(Nhdr), n_namesz), word(0x7fffffff)),
         Kind::Unmarked},
        {"a note whose mark runs past its segment", changed(note + offsetof(ElfW(Nhdr), n_descsz), word(0xffffffff)),
         Kind::Unmarked},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = root / ("module-" + std::to_string(++index) + ".so");
        write(path, row.bytes);
        const auto result = WebEngineModuleFile::buildMark(path);
        if (const auto* mark = std::get_if<std::string>(&row.expected)) {
            ASSERT_TRUE(std::holds_alternative<std::string>(result)) << int(*problemOf(result));
            EXPECT_EQ(std::get<std::string>(result), *mark);
        } else {
            EXPECT_EQ(problemOf(result), std::get<Kind>(row.expected));
        }
    }
    EXPECT_EQ(problemOf(WebEngineModuleFile::buildMark(root / "none.so")), Kind::Missing);
}

// The browser's text names the file or folder and what the user can do.
TEST_F(WebEngineModuleFileTest, TellsTheUserWhyPagesCannotBeShown) {
    using Problem = WebEngineModuleFile::Problem;
    const struct {
        Kind kind;
        const char* says;
    } rows[] = {
        {Kind::Missing, "找不到网页引擎模块"},
        {Kind::Untrusted, "为安全起见"},
        {Kind::Writable, "请去掉它的组和其他用户的写权限（chmod go-w '/opt/qiv/lib/x.so'）"},
        {Kind::WritableThroughAccessList, "请去掉它的访问控制列表（setfacl -b '/opt/qiv/lib/x.so'）"},
        {Kind::Empty, "是空文件"},
        {Kind::Damaged, "已损坏或不完整"},
        {Kind::Unmarked, "已损坏或不完整"},
        {Kind::NoEntry, "已损坏或不完整"},
        {Kind::OtherBuild, "请退出并重新打开Qiv浏览器"},
        {Kind::NotLoadable, "无法载入"},
    };
    for (const auto& row : rows) {
        const QString text =
            WebEngineModuleFile::message(Problem{.kind = row.kind, .path = "/opt/qiv/lib/x.so", .detail = "why"});
        EXPECT_TRUE(text.startsWith(QStringLiteral("网页引擎未能载入，浏览器暂时无法显示网页。")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.says))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("/opt/qiv/lib/x.so"))) << text.toStdString();
    }
    // Who may write it is named, and the command works whatever the folder's name holds.
    const QString odd = WebEngineModuleFile::message(
        Problem{.kind = Kind::WritableThroughAccessList, .path = "/opt/it's %2/x.so", .writer = "用户 nobody"});
    EXPECT_TRUE(odd.contains(QStringLiteral("“/opt/it's %2/x.so”可被其他用户（用户 nobody）改写"))) << odd.toStdString();
    EXPECT_TRUE(odd.contains(QStringLiteral("setfacl -b '/opt/it'\\''s %2/x.so'"))) << odd.toStdString();
    const QString line = WebEngineModuleFile::logLine(Problem{.kind = Kind::Untrusted, .path = "/a", .detail = "b c"});
    EXPECT_TRUE(line.contains(QStringLiteral("/a")) && line.contains(QStringLiteral("b c"))) << line.toStdString();
}

}  // namespace
}  // namespace qiv
