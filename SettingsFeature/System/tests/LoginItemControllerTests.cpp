#include "CoreKit/InMemoryKeyValueStore.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"
#include "SettingsFeature/Model/SettingsModel.h"
#include "SettingsFeature/Store/InMemorySettingsStore.h"
#include "SettingsFeature/System/LoginItemController.h"

#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qiv {
namespace {

std::string loginItemTestRead(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void loginItemTestWrite(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// XDG_CONFIG_HOME pointed at a fresh folder for the test's length.
class LoginItemControllerTest : public ::testing::Test {
protected:
    LoginItemControllerTest()
        : saved_(qgetenv("XDG_CONFIG_HOME")), hadValue_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.path().string()));
    }
    ~LoginItemControllerTest() override {
        if (hadValue_) {
            qputenv("XDG_CONFIG_HOME", saved_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }

    std::filesystem::path entry() const { return folder.path() / "autostart" / "qiv-browser.desktop"; }

    test::TemporaryFolder folder;
    LoginItemController controller{QStringLiteral("/opt/Qiv Browser/bin/qiv-browser")};

private:
    QByteArray saved_;
    bool hadValue_;
};

TEST_F(LoginItemControllerTest, OnWritesTheEntryAndOffDeletesIt) {
    ASSERT_EQ(LoginItemController::entryPath(), entry());
    EXPECT_EQ(controller.status(), LoginItemStatus::Disabled);
    controller.setEnabled(false);  // nothing to delete

    controller.setEnabled(true);
    EXPECT_EQ(controller.status(), LoginItemStatus::Enabled);
    const std::string text = loginItemTestRead(entry());
    EXPECT_EQ(text, LoginItemController::entryText(QStringLiteral("/opt/Qiv Browser/bin/qiv-browser")).toStdString());
    EXPECT_NE(text.find("\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\n"), std::string::npos);
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos);

    controller.setEnabled(false);
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_EQ(controller.status(), LoginItemStatus::Disabled);
}

TEST_F(LoginItemControllerTest, AHiddenEntryCountsAsOff) {
    loginItemTestWrite(entry(), "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\nHidden=true\n");
    EXPECT_EQ(controller.status(), LoginItemStatus::Disabled);
    controller.setEnabled(true);
    EXPECT_EQ(controller.status(), LoginItemStatus::Enabled);
    EXPECT_EQ(loginItemTestRead(entry()).find("Hidden"), std::string::npos);

    // Only the main group's key counts.
    const std::string ours = "[Desktop Entry]\nType=Application\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\n";
    loginItemTestWrite(entry(), ours + "[Desktop Action other]\nHidden=true\n");
    EXPECT_EQ(controller.status(), LoginItemStatus::Enabled);
    loginItemTestWrite(entry(), ours + "Hidden=false\n");
    EXPECT_EQ(controller.status(), LoginItemStatus::Enabled);
}

// "On" only where the desktop will start this program from the entry.
TEST(LoginItemControllerEntry, OnlyARunnableEntryOfThisProgramCountsAsOn) {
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
        EXPECT_EQ(LoginItemController::entryStarts(QString::fromUtf8(text), program), on) << text;
    }
    // What the controller writes is on, for any program path its quoting handles.
    for (const char* path : {"/usr/bin/qiv-browser", "/opt/say \"hi\"/qiv", "/opt/$HOME/`x`", "/opt/back\\slash",
                             "/opt/100%/qiv"}) {
        const QString other = QString::fromUtf8(path);
        EXPECT_TRUE(LoginItemController::entryStarts(LoginItemController::entryText(other), other)) << path;
    }
}

TEST_F(LoginItemControllerTest, SwitchingOnReplacesAnEntryThatWouldNotStartThisProgram) {
    for (const char* stale : {"", "[Desktop Entry]\nType=Application\nExec=/usr/bin/other-program\n",
                              "[Desktop Entry]\nType=Application\nExec=\"/opt/Qiv Browser/bin/qiv-browser\"\n"
                              "X-GNOME-Autostart-enabled=false\n"}) {
        loginItemTestWrite(entry(), stale);
        EXPECT_EQ(controller.status(), LoginItemStatus::Disabled) << stale;
        controller.setEnabled(true);
        EXPECT_EQ(controller.status(), LoginItemStatus::Enabled) << stale;
        EXPECT_EQ(loginItemTestRead(entry()),
                  LoginItemController::entryText(QStringLiteral("/opt/Qiv Browser/bin/qiv-browser")).toStdString());
    }
}

TEST_F(LoginItemControllerTest, ALinkIsReadThroughButNeverWrittenThrough) {
    const std::filesystem::path elsewhere = folder.path() / "elsewhere.desktop";
    const std::string valid = LoginItemController::entryText(QStringLiteral("/opt/Qiv Browser/bin/qiv-browser")).toStdString();
    loginItemTestWrite(elsewhere, valid);
    std::filesystem::create_directories(entry().parent_path());
    std::filesystem::create_symlink(elsewhere, entry());
    // The desktop starts the program from the link's target.
    EXPECT_EQ(controller.status(), LoginItemStatus::Enabled);

    // A link to another program's entry: switching on replaces the link, not its target.
    const std::string foreign = "[Desktop Entry]\nType=Application\nExec=/usr/bin/other-program\n";
    loginItemTestWrite(elsewhere, foreign);
    EXPECT_EQ(controller.status(), LoginItemStatus::Disabled);
    controller.setEnabled(true);
    EXPECT_EQ(controller.status(), LoginItemStatus::Enabled);
    EXPECT_FALSE(std::filesystem::is_symlink(entry()));
    EXPECT_EQ(loginItemTestRead(elsewhere), foreign);

    // A dangling link is off; switching off removes the link alone.
    std::filesystem::remove(entry());
    std::filesystem::create_symlink(folder.path() / "missing.desktop", entry());
    EXPECT_EQ(controller.status(), LoginItemStatus::Disabled);
    controller.setEnabled(false);
    EXPECT_FALSE(std::filesystem::is_symlink(entry()));
    EXPECT_EQ(loginItemTestRead(elsewhere), foreign);
}

TEST_F(LoginItemControllerTest, AnUnwritableFolderIsTheRefusal) {
    // A file where the folder should be: no entry can be made below it.
    loginItemTestWrite(folder.path() / "autostart", "");
    EXPECT_THROW(controller.setEnabled(true), std::exception);
    EXPECT_EQ(controller.status(), LoginItemStatus::Disabled);
}

TEST_F(LoginItemControllerTest, TheModelToastsARefusalAndReadsTheStatusBack) {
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

    loginItemTestWrite(folder.path() / "autostart", "");
    model.setLaunchAtLogin(true);
    EXPECT_EQ(model.toast(), QStringLiteral("设置失败，请稍后重试"));
    EXPECT_FALSE(model.launchAtLoginOn());

    model.consumeToast();
    std::filesystem::remove(folder.path() / "autostart");
    model.setLaunchAtLogin(true);
    EXPECT_EQ(model.toast(), std::nullopt);
    EXPECT_TRUE(model.launchAtLoginOn());
}

TEST(LoginItemControllerExec, QuotesTheProgramAsTheDesktopEntrySpecAsks) {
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
        EXPECT_EQ(LoginItemController::execArgument(QString::fromUtf8(program)), QString::fromUtf8(exec)) << program;
    }
}

}  // namespace
}  // namespace qiv
