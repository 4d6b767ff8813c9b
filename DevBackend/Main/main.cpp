// qiv-devbackend: the local development backend. Serves the application's
// backend API on 127.0.0.1 until interrupted.

#include "DevBackend/DevBackend.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

using namespace qiv;
using namespace qiv::devbackend;

int main(int argc, char* argv[]) {
    // The server's threads inherit the mask; this thread waits for the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qiv-devbackend"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A local development backend for Qiv: the application's backend API on 127.0.0.1 only, its state in memory "
        "for one run, seeded from JSON fixture files.\n"
        "The /_admin/ routes have no authentication: for local development only, never expose this program to a "
        "network. They are:\n"
        "  GET /_admin/mail          the codes mailed so far (binding an e-mail, resetting a password)\n"
        "  GET|POST|DELETE /_admin/faults   the faults in force (see --fault)\n"
        "  GET /_admin/events        recorded telemetry\n"
        "  GET /_admin/consents      recorded consent uploads\n"
        "  POST /_admin/tickets/<id>/reply  {\"text\": ...}: the support side answers a ticket\n"
        "  POST /_admin/expire-access-tokens  every access token expires now"));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption portOption(
        {QStringLiteral("p"), QStringLiteral("port")},
        QStringLiteral("Port on 127.0.0.1 (0: any free port; the one taken is printed)."), QStringLiteral("port"),
        QStringLiteral("0"));
    const QCommandLineOption fixturesOption(
        QStringLiteral("fixtures"),
        QStringLiteral("Folder of the fixture files (default: beside the program, else the source tree)."),
        QStringLiteral("folder"));
    const QCommandLineOption tunnelAddressOption(QStringLiteral("tunnel-server"),
                                                 QStringLiteral("Server address put into every tunnel profile."),
                                                 QStringLiteral("address"));
    const QCommandLineOption tunnelPortOption(QStringLiteral("tunnel-port"),
                                              QStringLiteral("Server port put into every tunnel profile."),
                                              QStringLiteral("port"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral("A fault on a route by operation id or *: <route>=<kind>[:<value>][,times:<n>] with kind "
                       "delay:<ms>, status:<5xx>, ratelimit:<seconds>, malformed, notjson, code:<code>, drop (the work "
                       "is done, the connection closes without a reply), "
                       "lost (the work is done, a 502 page replaces the answer). "
                       "Repeatable. At run time: POST the same text to /_admin/faults, DELETE it to clear."),
        QStringLiteral("fault"));
    const QCommandLineOption echoPortOption(
        QStringLiteral("udp-echo-port"),
        QStringLiteral("UDP port on 127.0.0.1 of the speed-test echo (0: any free port; the one taken is printed)."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption echoFaultOption(
        QStringLiteral("udp-echo-fault"),
        QStringLiteral("What the speed-test echo does to the packets it returns, joined by commas: drop:<n> (every "
                       "n-th), duplicate, alter (a changed byte), delay:<ms>."),
        QStringLiteral("faults"));
    const QCommandLineOption hostileOption(
        QStringLiteral("hostile"),
        QStringLiteral("Serve what a hostile peer would, to measure the application by hand (also when the environment "
                       "has QIV_DEVBACKEND_HOSTILE=1): 5,000 FAQ entries, campaigns and notices, a country of 5,000 "
                       "servers each in a city of its own, and for every new account 5,000 devices named in colour "
                       "emoji and tickets of 300 "
                       "messages of colour emoji, of keycaps, of joined chains and one with a lone surrogate "
                       "(\\ud83d). Names and titles take keycaps, chains, 400 emoji, a 5,000-character name and the "
                       "lone surrogate in turn."));
    const QCommandLineOption uniqueEmojiOption(
        QStringLiteral("unique-emoji-names"),
        QStringLiteral(
            "With --hostile (also when the environment has QIV_DEVBACKEND_HOSTILE=unique-emoji): the devices "
            "named in twelve pairs of joined colour emoji, each pair found nowhere else in the list."));
    parser.addOptions({portOption, fixturesOption, tunnelAddressOption, tunnelPortOption, faultOption, echoPortOption,
                       echoFaultOption, hostileOption, uniqueEmojiOption});
    // Every usage error ends with status 2, the same whichever check finds it.
    const auto usageError = [](const std::string& message) {
        std::cerr << "qiv-devbackend: " << message << "\nTry 'qiv-devbackend --help'.\n";
        return 2;
    };
    if (!parser.parse(QCoreApplication::arguments())) return usageError(parser.errorText().toStdString());
    if (parser.isSet(helpOption)) parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty()) {
        return usageError("unexpected argument \"" + parser.positionalArguments().first().toStdString() + "\"");
    }

    BackendOptions options;
    // scripts/run starts the backend itself: the environment reaches it.
    const QString hostileEnvironment = qEnvironmentVariable("QIV_DEVBACKEND_HOSTILE");
    options.uniqueEmojiNames = parser.isSet(uniqueEmojiOption) || hostileEnvironment == QStringLiteral("unique-emoji");
    options.hostile =
        parser.isSet(hostileOption) || hostileEnvironment == QStringLiteral("1") || options.uniqueEmojiNames;
    bool valid = false;
    const uint port = parser.value(portOption).toUInt(&valid);
    if (!valid || port > 65535) return usageError("the port must be a number from 0 to 65535");
    options.port = static_cast<std::uint16_t>(port);
    options.fixtures =
        parser.isSet(fixturesOption)
            ? std::filesystem::path(parser.value(fixturesOption).toStdString())
            : DevBackend::defaultFixtures(std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));
    if (std::error_code error;
        parser.isSet(fixturesOption) && !std::filesystem::is_directory(options.fixtures, error)) {
        return usageError("the fixtures folder " + options.fixtures.string() + " does not exist");
    }
    if (parser.isSet(tunnelAddressOption))
        options.tunnelServerAddress = parser.value(tunnelAddressOption).toStdString();
    if (parser.isSet(tunnelPortOption)) {
        const uint tunnelPort = parser.value(tunnelPortOption).toUInt(&valid);
        if (!valid || tunnelPort == 0 || tunnelPort > 65535) {
            return usageError("the tunnel port must be a number from 1 to 65535");
        }
        options.tunnelServerPort = static_cast<std::uint16_t>(tunnelPort);
    }
    for (const QString& text : parser.values(faultOption)) {
        const auto fault = Fault::parse(text.toStdString());
        if (!fault) return usageError("the fault \"" + text.toStdString() + "\" does not read");
        options.faults.push_back(*fault);
    }

    const uint echoPort = parser.value(echoPortOption).toUInt(&valid);
    if (!valid || echoPort > 65535) return usageError("the UDP echo port must be a number from 0 to 65535");
    options.udpEchoPort = static_cast<std::uint16_t>(echoPort);
    if (parser.isSet(echoFaultOption)) {
        const auto faults = SpeedtestEcho::Faults::parse(parser.value(echoFaultOption).toStdString());
        if (!faults)
            return usageError("the echo faults \"" + parser.value(echoFaultOption).toStdString() + "\" do not read");
        options.echoFaults = *faults;
    }

    SystemClock clock;
    std::mutex logLock;
    try {
        DevBackend backend(
            options, clock, [](std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); },
            [&logLock](const std::string& line) {
                std::lock_guard guard(logLock);
                std::cerr << "qiv-devbackend: " << line << std::endl;
            });
        // The port line comes last: scripts read it to know the backend is up.
        std::cout << "qiv-devbackend listening on " << backend.baseURL()
                  << "\nspeed-test UDP echo on 127.0.0.1:" << backend.udpEchoPort() << "\nport " << backend.port()
                  << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        std::cerr << "qiv-devbackend: stopping\n";
    } catch (const std::exception& error) {
        std::cerr << "qiv-devbackend: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
