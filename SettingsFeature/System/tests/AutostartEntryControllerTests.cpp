#include "CoreKit/InMemoryKeyValueStore.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"
#include "SettingsFeature/Model/SettingsModel.h"
#include "SettingsFeature/Store/InMemorySettingsStore.h"
#include "SettingsFeature/System/AutostartEntryController.h"

#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qiv {
namespace {

std::string autostartEntryTestRead(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void autostartEntryTestWrite(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// XDG_CONFIG_HOME pointed at a fresh folder for the test's length.
class AutostartEntryControllerTest : public ::testing::Test {
protected:
    AutostartEntryControllerTest()
        : saved_(qgetenv("XDG_CONFIG_HOME")), hadValue_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.path().string()));
    }
    ~AutostartEntryControllerTest() override {
        if (hadValue_) {
            qputenv("XDG_CONFIG_HOME", saved_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }

    std::filesystem::path entry() const { return folder.path() / "autostart" / "qiv-browser.desktop"; }

    test::TemporaryFolder folder;
    AutostartEntryController controller{QStringLiteral("/opt/Qiv Browser/bin/qiv-browser")};

private:
    QByteArray saved_;
    bool hadValue_;
};

TEST_F(AutostartEntryControllerTest, OnWritesTheEntryAndOffDeletesIt) {
    ASSERT_EQ(AutostartEntryController::entryPath(), entry());
    EXPECT_EQ(controller.status(), AutostartEntryStatus::Disabled);
    controller.setEnabled(false);  // nothing to delete

    controller.setEnabled(true);
    EXPECT_EQ(controller.status(), AutostartEntryStatus::Enabled);
    const std::string text = autostartEntryTestRead(entry());
    EXPECT_EQ(text, AutostartEntryController::entryText(QStringLiteral("/opt/Qiv Browser/bin/qiv-browser")).toStdString());
    EXPECT_NE(text.find("\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\n"), std::string::npos);
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos);

    controller.setEnabled(false);
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_EQ(controller.status(), AutostartEntryStatus::Disabled);
}

TEST_F(AutostartEntryControllerTest, AHiddenEntryCountsAsOff) {
    autostartEntryTestWrite(entry(), "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\nHidden=true\n");
    EXPECT_EQ(controller.status(), AutostartEntryStatus::Disabled);
    controller.setEnabled(true);
    EXPECT_EQ(controller.status(), AutostartEntryStatus::Enabled);
    EXPECT_EQ(autostartEntryTestRead(entry()).find("Hidden"), std::string::npos);

    // Only the main group's key counts.
    const std::string ours = "[Desktop Entry]\nType=Application\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\n";
    autostartEntryTestWrite(entry(), ours + "[Desktop Action other]\nHidden=true\n");
    EXPECT_EQ(controller.status(), AutostartEntryStatus::Enabled);
    autostartEntryTestWrite(entry(), ours + "Hidden=false\n");
    EXPECT_EQ(controller.status(), AutostartEntryStatus::Enabled);
}

// "On" only where the desktop will start this program from the entry.
TEST(AutostartEntryControllerEntry, OnlyARunnableEntryOfThisProgramCountsAsOn) {
    const QString program = QStringLiteral("/opt/Qiv Browser/bin/qiv-browser");
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\n", true},
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/Qiv Browser/bin/qiv-browser\" %U --x\n", true},
        // The string escape comes first: its space then splits the arguments.
        {"[Desktop Entry]\nType=Application\nExec=/opt/Qiv\\sBrowser/bin/qiv-browser\n", false},
        {"[Desktop Entry]\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\n", false},  // no Type
        {"[Desktop Entry]\nType=Link\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\n", false},
        {"[Desktop Entry]\nType=Application\nExec=/usr/bin/other-program\n", false},  // another program's
        {"[Desktop Entry]\nType=Application\nExec=\"/old/place/qiv-browser\"\n", false},  // a stale Exec
        {"[Desktop Entry]\nType=Application\nName=x\n", false},                           // no Exec
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/Qiv Browser/bin/qiv-browser\n", false},  // unclosed
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\n"
         "X-GNOME-Autostart-enabled=false\n",
         false},
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\n"
         "X-GNOME-Autostart-enabled=true\n",
         true},
        {"[Other]\nType=Application\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\n", false},
    };
    for (const auto& [text, on] : cases) {
        EXPECT_EQ(AutostartEntryController::entryStarts(QString::fromUtf8(text), program), on) << text;
    }
    // What the controller writes is on, for any program path its quoting handles.
    for (const char* path : {"/usr/bin/qiv-browser", "/opt/say \"hi\"/qiv", "/opt/$HOME/`x`", "/opt/back\\slash",
                             "/opt/100%/qiv"}) {
        const QString other = QString::fromUtf8(path);
        EXPECT_TRUE(AutostartEntryController::entryStarts(AutostartEntryController::entryText(other), other)) << path;
    }
}

TEST_F(AutostartEntryControllerTest, SwitchingOnReplacesAnEntryThatWouldNotStartThisProgram) {
    for (const char* stale : {"", "[Desktop Entry]\nType=Application\nExec=/usr/bin/other-program\n",
                              "[Desktop Entry]\nType=Application\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\n"
                              "X-GNOME-Autostart-enabled=false\n"}) {
        autostartEntryTestWrite(entry(), stale);
        EXPECT_EQ(controller.status(), AutostartEntryStatus::Disabled) << stale;
        controller.setEnabled(true);
        EXPECT_EQ(controller.status(), AutostartEntryStatus::Enabled) << stale;
        EXPECT_EQ(autostartEntryTestRead(entry()),
                  AutostartEntryController::entryText(QStringLiteral("/opt/Qiv Browser/bin/qiv-browser")).toStdString());
    }
}

TEST_F(AutostartEntryControllerTest, ALinkIsReadThroughButNeverWrittenThrough) {
    const std::filesystem::path elsewhere = folder.path() / "elsewhere.desktop";
    const std::string valid = AutostartEntryController::entryText(QStringLiteral("/opt/Qiv Browser/bin/qiv-browser")).toStdString();
    autostartEntryTestWrite(elsewhere, valid);
    std::filesystem::create_directories(entry().parent_path());
    std::filesystem::create_symlink(elsewhere, entry());
    // The desktop starts the program from the link's target.
    EXPECT_EQ(controller.status(), AutostartEntryStatus::Enabled);

    // A link to another program's entry: switching on replaces the link, not its target.
    const std::string foreign = "[Desktop Entry]\nType=Application\nExec=/usr/bin/other-program\n";
    autostartEntryTestWrite(elsewhere, foreign);
    EXPECT_EQ(controller.status(), AutostartEntryStatus::Disabled);
    controller.setEnabled(true);
    EXPECT_EQ(controller.status(), AutostartEntryStatus::Enabled);
    EXPECT_FALSE(std::filesystem::is_symlink(entry()));
    EXPECT_EQ(autostartEntryTestRead(elsewhere), foreign);

    // A dangling link is off; switching off removes the link alone.
    std::filesystem::remove(entry());
    std::filesystem::create_symlink(folder.path() / "missing.desktop", entry());
    EXPECT_EQ(controller.status(), AutostartEntryStatus::Disabled);
    controller.setEnabled(false);
    EXPECT_FALSE(std::filesystem::is_symlink(entry()));
    EXPECT_EQ(autostartEntryTestRead(elsewhere), foreign);
}

TEST_F(AutostartEntryControllerTest, AnUnwritableFolderIsTheRefusal) {
    // A file where the folder should be: no entry can be made below it.
    autostartEntryTestWrite(folder.path() / "autostart", "");
    EXPECT_THROW(controller.setEnabled(true), std::exception);
    EXPECT_EQ(controller.status(), AutostartEntryStatus::Disabled);
}

TEST_F(AutostartEntryControllerTest, TheModelToastsARefusalAndReadsTheStatusBack) {
    class Silent final : public NotificationStatusReading {
    public:
        QCoro::Task<NotificationAuthorization> authorization() override { co_return NotificationAuthorization::Denied; }
        bool openSystemSettings() override { return true; }
    } notifications;
    class NoConsents final : public DataSharingConsentStore {
    public:
        QCoro::Task<std::set<DataSharingConsent>> read() override { co_return std::set<DataSharingConsent>{}; }
        QCoro::Task<void> write(std::set<DataSharingConsent>) override { co_return; }
    } consents;
    DataSharingConsentCenter center(
        consents, [](DataSharingConsent, bool) -> QCoro::Task<void> { co_return; }, std::nullopt,
        [](DataSharingConsent, bool, std::string) -> QCoro::Task<void> { co_return; });
    InMemorySettingsStore store;
    SettingsModel model(store, controller, notifications, center);

    autostartEntryTestWrite(folder.path() / "autostart", "");
    model.setLaunchAtLogin(true);
    EXPECT_EQ(model.toast(), QStringLiteral("设置失败，请稍后重试"));
    EXPECT_FALSE(model.launchAtLoginOn());

    model.consumeToast();
    std::filesystem::remove(folder.path() / "autostart");
    model.setLaunchAtLogin(true);
    EXPECT_EQ(model.toast(), std::nullopt);
    EXPECT_TRUE(model.launchAtLoginOn());
}

TEST(AutostartEntryControllerExec, QuotesTheProgramAsTheDesktopEntrySpecAsks) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/qiv-browser", R"("/usr/bin/qiv-browser")"},
        {"/opt/a b/qiv", R"("/opt/a b/qiv")"},
        // Quoting escapes ", `, $ and \; the string escape then doubles every backslash.
        {R"(/opt/say "hi"/qiv)", R"("/opt/say \\"hi\\"/qiv")"},
        {"/opt/$HOME/`x`", R"("/opt/\\$HOME/\\`x\\`")"},
        {R"(/opt/back\slash)", R"("/opt/back\\\\slash")"},
        {"/opt/100%/qiv", R"("/opt/100%%/qiv")"},
    };
    for (const auto& [program, exec] : cases) {
        EXPECT_EQ(AutostartEntryController::execArgument(QString::fromUtf8(program)), QString::fromUtf8(exec)) << program;
    }
}

}  // namespace
}  // namespace qiv
