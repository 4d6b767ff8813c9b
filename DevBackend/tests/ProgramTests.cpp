#include "WireClient.h"

#include "DevBackend/DevBackend.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// The program beside the test executable in the build tree.
QString programPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/DevBackend/qiv-devbackend");
}

QString sourceFixtures() {
    return QString::fromStdString(devbackend::DevBackend::defaultFixtures({}).string());
}

// The program serves on the port it prints and stops cleanly on SIGTERM.
TEST(DevBackendProgramEndToEnd, PrintsItsPortServesAndStopsOnTerm) {
    QProcess program;
    program.start(programPath(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fixtures"),
                                  sourceFixtures(), QStringLiteral("--fault"), QStringLiteral("getMe=code:2008")});
    ASSERT_TRUE(program.waitForStarted(10'000)) << programPath().toStdString();
    QByteArray output;
    while (!output.contains("\nport ") || !output.endsWith('\n')) {
        ASSERT_TRUE(program.waitForReadyRead(10'000)) << "no port printed: " << output.toStdString();
        output += program.readAllStandardOutput();
    }
    const auto portText = output.mid(output.indexOf("\nport ") + 6).trimmed();
    bool valid = false;
    const int port = portText.toInt(&valid);
    ASSERT_TRUE(valid && port > 0) << output.toStdString();

    SystemClock clock;
    test::WireClient device(static_cast<std::uint16_t>(port), clock);
    EXPECT_EQ(device.send("GET", "/app/v1/health", "", {.sign = false}).data()["status"], "ok");
    ASSERT_EQ(device.signIn().code(), 0);
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 2008) << "the fault of the command line";
    EXPECT_EQ(device.send("GET", "/app/v1/devices").code(), 0);

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const std::string log = program.readAllStandardError().toStdString();
    EXPECT_NE(log.find("2008"), std::string::npos) << log;
    EXPECT_EQ(log.find(*device.token), std::string::npos) << "a token reached the log";
}

TEST(DevBackendProgramEndToEnd, RefusesArgumentsThatDoNotRead) {
    const QStringList cases[] = {
        {QStringLiteral("--port"), QStringLiteral("http")},
        {QStringLiteral("--port"), QStringLiteral("70000")},
        {QStringLiteral("--fault"), QStringLiteral("getMe=sometimes")},
        {QStringLiteral("--tunnel-port"), QStringLiteral("0")},
        {QStringLiteral("--fixtures"), QStringLiteral("/nonexistent/fixtures")},
    };
    for (const QStringList& arguments : cases) {
        QProcess program;
        program.start(programPath(), arguments);
        ASSERT_TRUE(program.waitForFinished(10'000)) << arguments.join(' ').toStdString();
        EXPECT_NE(program.exitCode(), 0) << arguments.join(' ').toStdString();
        EXPECT_FALSE(program.readAllStandardError().isEmpty()) << arguments.join(' ').toStdString();
    }
}

// Every usage error ends with status 2 and says what was wrong; asking for
// help is not an error.
TEST(DevBackendProgramEndToEnd, UsageErrorsExitWithTwo) {
    const QStringList cases[] = {
        {QStringLiteral("--port"), QStringLiteral("http")},
        {QStringLiteral("--port")},
        {QStringLiteral("--nonsense")},
        {QStringLiteral("serve")},
        {QStringLiteral("--fault"), QStringLiteral("getMe=sometimes")},
        {QStringLiteral("--fault"), QStringLiteral("get\u00e9Me=drop")},
        {QStringLiteral("--tunnel-port"), QStringLiteral("0")},
        {QStringLiteral("--fixtures"), QStringLiteral("/nonexistent/fixtures")},
    };
    for (const QStringList& arguments : cases) {
        QProcess program;
        program.start(programPath(), arguments);
        ASSERT_TRUE(program.waitForFinished(10'000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << arguments.join(' ').toStdString();
        EXPECT_EQ(program.exitCode(), 2) << arguments.join(' ').toStdString();
        EXPECT_FALSE(program.readAllStandardError().isEmpty()) << arguments.join(' ').toStdString();
    }
    QProcess help;
    help.start(programPath(), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(10'000));
    EXPECT_EQ(help.exitCode(), 0);
    const QByteArray helpText = help.readAllStandardOutput();
    EXPECT_TRUE(helpText.contains("--fault"));
    // A new user finishing a binding needs the route that shows the mailed codes.
    EXPECT_TRUE(helpText.contains("GET /_admin/mail"));
}

}  // namespace
}  // namespace qiv
