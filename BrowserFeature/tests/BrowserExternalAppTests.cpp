#include "BrowserFeature/System/BrowserExternalApp.h"

#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QtCore/QByteArray>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace qiv {
namespace {

namespace fs = std::filesystem;

// Points the XDG variables (and PATH, for the handler tool) at a temporary
// tree for one test and puts the machine's values back afterwards.
class XdgTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.valid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                                 "XDG_CURRENT_DESKTOP", "PATH"}) {
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        }
        set("XDG_DATA_HOME", root() / "home-data");
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString((root() / "sys-data").string()));
        set("XDG_CONFIG_HOME", root() / "home-config");
        set("XDG_CONFIG_DIRS", root() / "sys-config");
        qunsetenv("XDG_CURRENT_DESKTOP");
        // No handler tool unless a test provides one.
        set("PATH", root() / "bin");
        fs::create_directories(root() / "bin");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) qputenv(name.c_str(), *value);
            else qunsetenv(name.c_str());
        }
    }

    const fs::path& root() const { return folder_.path(); }
    static void set(const char* name, const fs::path& path) { qputenv(name, QByteArray::fromStdString(path.string())); }

    void write(const fs::path& relative, const std::string& content) {
        const fs::path path = root() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }
    void app(const std::string& where, const std::string& id, const std::string& entry) {
        write(fs::path(where) / "applications" / id, "[Desktop Entry]\nType=Application\n" + entry);
    }

private:
    test::TemporaryFolder folder_;
    std::map<std::string, std::optional<QByteArray>> saved_;
};

using App = BrowserExternalApp;

TEST_F(XdgTree, NamesFromTheDesktopFile) {
    app("sys-data", "mail.desktop", "Name=Mail\nName[zh_CN]=邮件\nName[de]=Post\n");
    app("sys-data", "plain.desktop", "Name= Plain Reader \n");
    app("sys-data", "blank.desktop", "Name[zh_CN]=  \nName=\nExec=blank\n");
    app("sys-data", "other-group.desktop", "");
    write("sys-data/applications/other-group.desktop", "[Desktop Action new]\nName=Wrong\n[Desktop Entry]\nExec=x\n");
    app("home-data", "mail.desktop", "Name=Home Mail\n");  // the user's copy wins
    app("sys-data", "vendor/chat.desktop", "Name=Chat\nName[zh_CN]=聊天\n");

    const struct {
        const char* id;
        const char* name;
    } rows[] = {
        {"mail.desktop", "Home Mail"}, {"plain.desktop", "Plain Reader"}, {"blank.desktop", "blank"},
        {"other-group.desktop", "other-group"}, {"missing.desktop", "missing"}, {"vendor-chat.desktop", "聊天"},
        {"Odd.DESKTOP", "Odd"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(App::displayName(QString::fromUtf8(row.id), App::interfaceLanguages()).toStdString(), row.name) << row.id;
    }
    EXPECT_EQ(App::displayName(QStringLiteral("vendor-chat.desktop"), {QStringLiteral("en")}), QStringLiteral("Chat"));
    // An id with a path in it is never followed.
    EXPECT_EQ(App::desktopFilePath(QStringLiteral("../applications/mail.desktop")), std::nullopt);
}

TEST_F(XdgTree, DefaultHandlerFromMimeAppsLists) {
    app("sys-data", "a.desktop", "Name=A\n");
    app("sys-data", "b.desktop", "Name=B\n");
    app("sys-data", "c.desktop", "Name=C\n");
    write("sys-data/applications/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=c.desktop\n"
                                                 "x-scheme-handler/tel=c.desktop\nx-scheme-handler/sms=c.desktop\n");
    write("sys-config/mimeapps.list", "[Default Applications]\nx-scheme-handler/tel=b.desktop\n");
    write("home-config/mimeapps.list",
          "[Added Associations]\nx-scheme-handler/mailto=a.desktop;\n"
          "[Default Applications]\nx-scheme-handler/mailto=gone.desktop;b.desktop;\n");

    EXPECT_EQ(App::defaultHandlerFromMimeApps(QStringLiteral("mailto")), QStringLiteral("b.desktop"));
    EXPECT_EQ(App::defaultHandlerFromMimeApps(QStringLiteral("tel")), QStringLiteral("b.desktop"));
    EXPECT_EQ(App::defaultHandlerFromMimeApps(QStringLiteral("sms")), QStringLiteral("c.desktop"));
    EXPECT_EQ(App::defaultHandlerFromMimeApps(QStringLiteral("magnet")), std::nullopt);

    // The desktop's own list comes before the generic one of the same folder.
    write("home-config/gnome-mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=a.desktop\n");
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    EXPECT_EQ(App::defaultHandlerFromMimeApps(QStringLiteral("mailto")), QStringLiteral("a.desktop"));

    // Without the tool, the lists are read directly.
    EXPECT_EQ(App::displayName(QUrl("MAILTO:someone@example.com")), QStringLiteral("A"));
    EXPECT_EQ(App::displayName(QUrl("magnet:?xt=1")), std::nullopt);
}

TEST_F(XdgTree, DefaultHandlerAsksXdgMimeWithAnArgumentVector) {
    app("sys-data", "tool.desktop", "Name=Tool\nName[zh_CN]=工具\n");
    write("sys-data/applications/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=other.desktop\n");
    const fs::path script = root() / "bin" / "xdg-mime";
    write("bin/xdg-mime", "#!/bin/sh\nprintf '%s|' \"$@\" > \"${0%/*}/args\"\n"
                          "[ \"$3\" = \"x-scheme-handler/mailto\" ] && echo tool.desktop\nexit 0\n");
    fs::permissions(script, fs::perms::owner_all);

    EXPECT_EQ(App::displayName(QUrl("mailto:a@example.com")), QStringLiteral("工具"));
    std::ifstream args(root() / "bin" / "args");
    std::string recorded;
    std::getline(args, recorded);
    EXPECT_EQ(recorded, "query|default|x-scheme-handler/mailto|");
    // The tool found no default: that answer stands.
    EXPECT_EQ(App::defaultHandler(QStringLiteral("magnet")), std::nullopt);

    // A tool that fails falls back to the lists.
    write("bin/xdg-mime", "#!/bin/sh\nexit 3\n");
    fs::permissions(script, fs::perms::owner_all);
    EXPECT_EQ(App::defaultHandler(QStringLiteral("mailto")), std::nullopt);  // other.desktop is not installed
    app("sys-data", "other.desktop", "Name=Other\n");
    EXPECT_EQ(App::defaultHandler(QStringLiteral("mailto")), QStringLiteral("other.desktop"));
}

TEST_F(XdgTree, InjectedLookup) {
    app("sys-data", "viewer.desktop", "Name=Viewer\n");
    std::vector<QString> asked;
    const auto lookup = [&](const QString& scheme) -> std::optional<QString> {
        asked.push_back(scheme);
        if (scheme == QLatin1String("zoommtg")) return QStringLiteral("viewer.desktop");
        if (scheme == QLatin1String("steam")) return QStringLiteral("not-installed.desktop");
        return std::nullopt;
    };
    EXPECT_EQ(App::displayName(QUrl("ZoomMtg://join"), lookup), QStringLiteral("Viewer"));
    EXPECT_EQ(App::displayName(QUrl("steam://run/1"), lookup), QStringLiteral("not-installed"));
    EXPECT_EQ(App::displayName(QUrl("irc://x"), lookup), std::nullopt);
    EXPECT_EQ(App::displayName(QUrl("no-scheme"), lookup), std::nullopt);
    EXPECT_EQ(asked, (std::vector<QString>{"zoommtg", "steam", "irc"}));
}

}  // namespace
}  // namespace qiv
