#include "QivBrowser/App/Services/AppServicesFactory.h"

#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>

#include <gtest/gtest.h>

namespace qiv {
namespace {

AppBundle bundleWith(std::optional<QVariant> address) {
    AppBundle bundle;
    bundle.identifier = "com.example.qiv";
    if (address) bundle.info[AppBundle::apiBaseURLKey] = *address;
    return bundle;
}

struct AddressCase {
    const char* name;
    std::optional<QVariant> address;
    bool usable;
};

// The backend address decides whether the application starts at all: https,
// or plain http to this machine only.
TEST(AppServicesFactory, BackendAddressTable) {
    const AddressCase cases[] = {
        {"missing", std::nullopt, false},
        {"blank", QVariant(QStringLiteral("  ")), false},
        {"not text", QVariant(443), false},
        {"http to another host", QVariant(QStringLiteral("http://api.example.com/")), false},
        {"http to a private address", QVariant(QStringLiteral("http://192.168.1.2:8080/")), false},
        {"https", QVariant(QStringLiteral("https://api.example.com/")), true},
        {"http to loopback", QVariant(QStringLiteral("http://127.0.0.1:8080/")), true},
        {"http to localhost", QVariant(QStringLiteral("http://localhost:8080/")), true},
    };
    const QString expected =
        QStringLiteral("app.ini 缺少合法的 API_BASE_URL，请检查 ") + AppBundle::settingsFilePath("com.example.qiv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppBundle bundle = bundleWith(c.address);
        if (c.usable) {
            const AppEnvironment env = AppServicesFactory::environment(bundle);
            EXPECT_EQ(env.apiBaseURL, QUrl(c.address->toString()));
            EXPECT_EQ(env.bundleIdentifier, "com.example.qiv");
        } else {
            try {
                (void)AppServicesFactory::environment(bundle);
                ADD_FAILURE() << "started without a usable address";
            } catch (const AppStartError& error) {
                EXPECT_EQ(QString::fromUtf8(error.what()), expected);
            }
        }
    }
}

TEST(AppServicesFactory, ProviderIdentifierTable) {
    struct Case {
        const char* name;
        std::optional<QVariant> value;
        std::string expected;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "com.example.qiv.PacketTunnel"},
        {"empty", QVariant(QString()), "com.example.qiv.PacketTunnel"},
        {"unexpanded", QVariant(QStringLiteral("$(PROVIDER_ID)")), "com.example.qiv.PacketTunnel"},
        {"a number", QVariant(7), "com.example.qiv.PacketTunnel"},
        {"plain, kept untrimmed", QVariant(QStringLiteral(" qiv.tunnel")), " qiv.tunnel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppBundle bundle = bundleWith(QVariant(QStringLiteral("https://api.example.com/")));
        if (c.value) bundle.info[AppServicesFactory::providerKey] = *c.value;
        EXPECT_EQ(AppServicesFactory::providerBundleIdentifier(bundle, "com.example.qiv"), c.expected);
    }
}

// Only a development build may talk to a tunnel program outside the installed place.
TEST(AppServicesFactory, TunnelRunFolderTable) {
    EXPECT_EQ(AppServicesFactory::tunnelRunFolder(std::nullopt, true), "/run/qiv-tunnel");
    EXPECT_EQ(AppServicesFactory::tunnelRunFolder(std::nullopt, false), "/run/qiv-tunnel");
    EXPECT_EQ(AppServicesFactory::tunnelRunFolder("/tmp/qiv-run", true), "/tmp/qiv-run");
    EXPECT_EQ(AppServicesFactory::tunnelRunFolder("/tmp/qiv-run", false), "/run/qiv-tunnel");
}

// The program itself: without a usable address it says why on stderr and ends non-zero.
TEST(AppServicesFactory, ProgramRefusesToStartWithoutUsableAddress) {
    struct Case {
        const char* name;
        std::optional<QByteArray> ini;
    };
    const Case cases[] = {
        {"no app.ini (the build names none)", std::nullopt},
        {"http to another host", QByteArray("[General]\nAPI_BASE_URL=http://api.example.com/\n")},
    };
    const AppBundle built = AppBundle::fromBuild();
    const std::string identifier = built.identifier.value_or(AppEnvironment::defaultBundleIdentifier);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A build with an address of its own starts without app.ini.
        if (!c.ini && built.infoValue(AppBundle::apiBaseURLKey)) continue;
        test::TemporaryFolder config;
        ASSERT_TRUE(config.valid());
        const QString folder = QString::fromStdString((config.path() / identifier).string());
        const QString iniPath = folder + QStringLiteral("/app.ini");
        std::filesystem::create_directories(folder.toStdString());
        if (c.ini) {
            QFile file(iniPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.ini);
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config.path().string()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QIV_BROWSER_PROGRAM), {});
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(program.exitCode(), 0);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("app.ini 缺少合法的 API_BASE_URL，请检查 ") + iniPath))
            << err.toStdString();
    }
}

}  // namespace
}  // namespace qiv
