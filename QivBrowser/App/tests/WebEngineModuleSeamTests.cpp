// The seam between the program and its web engine module, on the files this
// build made: the module exports only what the program looks up in it, the
// program exports of our code only what the module takes from it, and the
// build's check of that (cmake/QivWebEngineModuleSymbols.cmake) fails, and
// names the symbol, when either side is off.

#include "QivBrowser/App/EngineSeam/WebEngineBuildNote.h"
#include "QivBrowser/App/EngineSeam/WebEngineModule.h"
#include "TestSupport/Patience.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace qiv {
namespace {
// Its own names: a unity build compiles it with the loader's other tests.
namespace seam {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    std::string output;
};

ToolRun run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun result;
    result.finished = process.waitForStarted(test::patienceMs) && process.waitForFinished(test::patienceMs);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAll().toStdString();
    return result;
}

// The dynamic symbols of `file`, `kind` being --defined-only or --undefined-only,
// without their versions; `oursOnly` keeps those of our own code (namespace qiv).
Names dynamicSymbols(const fs::path& file, const char* kind, bool oursOnly) {
    const ToolRun listed =
        run(QStringLiteral(QIV_TEST_NM), {QStringLiteral("-D"), QString::fromLatin1(kind),
                                          QStringLiteral("--format=posix"), QString::fromStdString(file.string())});
    EXPECT_TRUE(listed.finished && listed.exitCode == 0) << listed.output;
    Names names;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        std::string name = line.substr(0, line.find(' '));
        name = name.substr(0, name.find('@'));
        if (name.empty() || (oursOnly && name.find("3qiv") == std::string::npos)) continue;
        names.insert(name);
    }
    return names;
}

// CMake wraps a message's lines: the words of `text` with one space between them.
std::string words(const std::string& text) {
    std::istringstream in(text);
    std::string joined;
    for (std::string word; in >> word;) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const fs::path program = QIV_BROWSER_PROGRAM;
const fs::path module = QIV_TEST_WEB_ENGINE_MODULE;
const fs::path needsList = QIV_TEST_WEB_ENGINE_NEEDS;

// The symbol script over `arguments` (-D settings), as the build runs it.
ToolRun symbolScript(const QStringList& arguments) {
    QStringList all{QStringLiteral("-DNM=" QIV_TEST_NM),
                    QStringLiteral("-DMODULE=") + QString::fromStdString(module.string())};
    all << arguments << QStringLiteral("-P") << QStringLiteral(QIV_TEST_MODULE_SYMBOLS_SCRIPT);
    return run(QStringLiteral(QIV_TEST_CMAKE), all);
}

TEST(WebEngineModuleSeam, TheModuleExportsOnlyItsEntryAndItsBuildMark) {
    EXPECT_EQ(dynamicSymbols(module, "--defined-only", false),
              (Names{WebEngineModule::entryName, WebEngineBuildNote::symbolName}));
}

TEST(WebEngineModuleSeam, TheProgramExportsOfOurCodeExactlyWhatTheModuleTakesFromIt) {
    const Names needed = dynamicSymbols(module, "--undefined-only", true);
    ASSERT_FALSE(needed.empty()) << "the module takes nothing from the program: the test would prove nothing";
    EXPECT_EQ(dynamicSymbols(program, "--defined-only", true), needed);
}

// The list the program was linked with, written anew from the module.
TEST(WebEngineModuleSeam, TheListWrittenFromTheModuleNamesEachSymbolItTakesOnce) {
    test::TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    const fs::path list = folder.path() / "needs.list";
    const fs::path externs = folder.path() / "needs.ld";
    const ToolRun written = symbolScript({QStringLiteral("-DLIST=") + QString::fromStdString(list.string()),
                                          QStringLiteral("-DEXTERN=") + QString::fromStdString(externs.string())});
    ASSERT_TRUE(written.finished && written.exitCode == 0) << written.output;
    const std::string listed = contents(list);
    EXPECT_EQ(listed, contents(needsList));
    const std::string script = contents(externs);
    for (const std::string& name : dynamicSymbols(module, "--undefined-only", true)) {
        EXPECT_NE(listed.find("  \"" + name + "\";\n"), std::string::npos) << name;
        EXPECT_NE(script.find("EXTERN(" + name + ")\n"), std::string::npos) << name;
    }
}

// The check after the program's link, on the real module and list against a
// program that is right, one that lacks what the module needs (a shared object
// that exports none of our code) and one that exports more than the list names.
TEST(WebEngineModuleSeam, TheBuildsCheckFailsNamingTheSymbolWhenEitherSideIsOff) {
    test::TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    const Names needed = dynamicSymbols(module, "--undefined-only", true);
    ASSERT_FALSE(needed.empty());
    const std::string dropped = *needed.begin();
    std::string shorter = contents(needsList);
    const std::string entry = "  \"" + dropped + "\";\n";
    ASSERT_NE(shorter.find(entry), std::string::npos);
    shorter.erase(shorter.find(entry), entry.size());
    const fs::path shorterList = folder.path() / "shorter.list";
    std::ofstream(shorterList) << shorter;

    const struct {
        const char* name;
        fs::path program;
        fs::path list;
        // Empty: the check passes.
        std::string says;
    } cases[] = {
        {"the program as built", program, needsList, ""},
        {"a program without our code", QIV_TEST_MODULE_NO_ENTRY, needsList,
         "The program lacks what its web engine module needs from it"},
        {"a list without one of them", program, shorterList, "of its own code that its web engine module does not use"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ToolRun checked =
            symbolScript({QStringLiteral("-DPROGRAM=") + QString::fromStdString(row.program.string()),
                          QStringLiteral("-DLIST=") + QString::fromStdString(row.list.string())});
        ASSERT_TRUE(checked.finished) << checked.output;
        if (row.says.empty()) {
            EXPECT_EQ(checked.exitCode, 0) << checked.output;
            continue;
        }
        EXPECT_NE(checked.exitCode, 0) << checked.output;
        EXPECT_NE(words(checked.output).find(row.says), std::string::npos) << checked.output;
        EXPECT_NE(checked.output.find(dropped), std::string::npos) << checked.output;
    }
}

}  // namespace seam
}  // namespace
}  // namespace qiv
