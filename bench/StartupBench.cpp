// The application's start-up against the development backend (with no
// promotions: see fixturesWithoutPromotions), on the display
// it is given, with the browser's tabs as a new user has them (none):
// - FirstFrameAndIdleMemory: the time from exec to the main window's first
//   painted frame (the line the application logs then carries the monotonic
//   clock's reading; the iteration time) and to its map on the X server
//   (Mapped_ms), and its memory after the window has idled for 10 s: the main
//   process's resident set (VmRSS) and proportional set (PSS), and the
//   resident set and PSS of the whole process tree (the main process and
//   every descendant, such as the web engine's helpers), each PSS summed from
//   /proc/<pid>/smaps_rollup.
// - BareEngineWindow: the same for a bare engine browser window to compare
//   with (qiv-bare-engine-window: a web view showing about:blank).
// - FirstWebPageAfterStart/fresh and /returning: the same start with one web
//   tab to restore, a page of a loopback server that reports its own first
//   paint (the Paint Timing entry) back to it: the time from exec to that
//   report, and from the page's request to it (RequestToPaint_ms). Fresh:
//   every folder the web engine and the graphics stack keep anything in (the
//   engine's profile and cache, the shader caches) is new at each launch, as
//   on a first run; the device stays signed in. Returning: the program keeps
//   its folders from one launch to the next.
// - OnePageMemory/fresh and /returning: the memory of the tree, as above,
//   with that page restored and painted.
// - TypedPageInNewTab: a launch with no tabs, returning; 3 s after its first
//   frame a new tab (Ctrl+T), and once the program is quiet again Ctrl+L, the
//   same page's address and Return, pressed through XTEST from this process,
//   to the window given the keyboard as a window manager gives it: the time
//   from Return's press to the page's request and to its paint. A launch
//   whose new tab does not appear (the application logs the command's
//   arrival) or whose page never paints counts as a failed launch of its
//   program.
// - QuicklyTypedPageInNewTab: the same, typed at once: Ctrl+T, half a second,
//   the address at a quick typist's pace, Return.
// - TypedPageInIncognitoWindow: the same, into a new incognito (private)
//   window: its keys, the window mapped and the process that made it quiet
//   (another program may make it in a process of its own, ended with the
//   launch), the window given the keyboard, the address at a quick pace
//   (Falkon's after Ctrl+L: see comparisonProgram), that process quiet
//   again, Return.
// Every returning case gives each program folders of its own for the case,
// new at its first repetition and prepared the same way for both: one launch
// on the case's page that is not counted (the application's hold a copy of
// the signed-in profile's settings and data without the engine's folders).
// With QIV_BENCH_COMPARE_BROWSER naming another browser (a program that opens
// the URL it is given, such as scripts/bench's default), every benchmark but
// the bare engine's launches it after each launch of the application,
// alternated, in the same state: on about:blank for the map, the memory and
// the typed page, on the same page for the first paint and the one-page
// memory. Its counters are Compare*, and the *Ratio counters are the
// application's figure over its own in each pair; the min and max aggregates
// give their spread. It is closed as a user closes it (its window is asked to
// close), so its next launch restores no session.
// QIV_BENCH_APPLICATION runs another build of the application in place of
// the one beside this. QIV_BENCH_LOG_DIR keeps each launch's log there, each
// line with the monotonic clock's reading (a Qt program's own lines too), the
// keys pressed, the page's request and its paint put in among the program's
// lines by that reading; QIV_BENCH_WRAPPER runs the
// built programs under the command it names (a profiler, say), which must
// pass SIGTERM on to them.
// Each repetition is one launch of the built qiv-browser in a profile of its
// own; one launch beforehand signs the device in, so the repetitions time the
// usual start of a signed-in device. The aggregates give the median, the
// min and the max.
//
// Needs a display with XTEST and a Secret Service (scripts/bench runs it on an
// Xvfb of its own with a throw-away keyring); elsewhere it says why and does
// nothing.

#include "DataKit/Environment/AppBundle.h"
#include "DataKit/Environment/AppEnvironment.h"
#include "DevBackend/DevBackend.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "TestSupport/Data/ApplicationProfile.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUrl>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qiv;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr auto idleTime = 10s;
constexpr auto firstFrameLimit = 60s;
// A typed page not painted by then is a failed launch of that program.
constexpr auto typedPageLimit = 30s;
// A quick typist's keys, one after another.
constexpr auto quickPace = 15ms;

QString besideThis(const QString& relative) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + relative;
}

void stop(QProcess& process) {
    test::stopProcess(process, 5s);
}

// The development backend's fixtures without its promotions, in `folder`. A
// pop-up is counted as seen only once it is closed, and every launch here
// ends with it still up, so it would show at each one; a user's usual start,
// and the other browser's, has none.
QString fixturesWithoutPromotions(const QTemporaryDir& folder) {
    const std::filesystem::path source =
        devbackend::DevBackend::defaultFixtures(besideThis(QStringLiteral("DevBackend")).toStdString());
    const std::filesystem::path target = folder.path().toStdString();
    std::filesystem::copy(source, target, std::filesystem::copy_options::recursive);
    const std::filesystem::path promotions = target / "promotions.json";
    std::ifstream in(promotions);
    nlohmann::json fixture = nlohmann::json::parse(in);
    fixture["ads"] = nlohmann::json::array();
    std::ofstream(promotions, std::ios::trunc) << fixture.dump();
    return folder.path();
}

// qiv-devbackend on a free port, for the whole run.
class Backend {
public:
    Backend() {
        if (!fixtures_.isValid()) throw std::runtime_error("no temporary folder for the fixtures");
        process_.setProgram(besideThis(QStringLiteral("DevBackend/qiv-devbackend")));
        process_.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fixtures"),
                               fixturesWithoutPromotions(fixtures_)});
        process_.start();
        const auto deadline = Steady::now() + 10s;
        while (port_ == 0) {
            if (Steady::now() > deadline || process_.state() == QProcess::NotRunning) {
                throw std::runtime_error("qiv-devbackend printed no port");
            }
            if (!process_.canReadLine()) {
                process_.waitForReadyRead(100);
                continue;
            }
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("port "))) port_ = line.mid(5).toInt();
        }
    }
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;
    ~Backend() { stop(process_); }

    int port() const { return port_; }

private:
    QTemporaryDir fixtures_;
    QProcess process_;
    int port_ = 0;
};

// The first top-level window mapped on the display after a launch began.
class MapWatch {
public:
    MapWatch() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;
    ~MapWatch() { xcb_disconnect(connection_); }

    void reset() {
        drain();
        mapped_.reset();
        window_ = 0;
        keyboard_ = 0;
        later_.clear();
    }
    // Reads what arrived; the time of the first map, once seen.
    std::optional<Steady::time_point> poll() {
        drain();
        return mapped_;
    }

    // Asks the window mapped first to close, as a window manager does when
    // the user closes it; false when none was mapped.
    bool askToClose() { return askToClose(window_); }

    // Asks `window` to close, as above.
    bool askToClose(xcb_window_t window) {
        if (window == 0 || xcb_connection_has_error(connection_)) return false;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
        return true;
    }

    // The title of `window` (_NET_WM_NAME), for a look at what it showed.
    std::string title(xcb_window_t window) {
        if (window == 0 || xcb_connection_has_error(connection_)) return {};
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256),
            nullptr);
        std::string found;
        if (reply && reply->format == 8) {
            found.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        }
        std::free(reply);
        return found;
    }

    // The window given the keyboard last.
    xcb_window_t keyboardWindow() const { return keyboard_; }

    // The process that says it made `window` (_NET_WM_PID), when it says so.
    std::optional<qint64> owner(xcb_window_t window) {
        if (xcb_connection_has_error(connection_)) return std::nullopt;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        std::optional<qint64> pid;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
            pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        }
        std::free(reply);
        return pid;
    }

    // Gives the window mapped first the keyboard, as a window manager does
    // when the user clicks it (its window gets the focus, and Qt activates
    // it on the focus event): keys sent to the pointer's window can reach it
    // before its activation under load, and Qt drops them. The focus goes
    // back to the pointer's window when it is gone. False when no window was
    // mapped or the focus did not take.
    bool giveKeyboard() { return giveKeyboard(window_); }

    // The first window mapped after the first one (a new window the program
    // opened), once seen.
    std::optional<xcb_window_t> nextMapped() {
        drain();
        if (later_.empty()) return std::nullopt;
        return later_.front();
    }

    // Gives `window` the keyboard, as above.
    bool giveKeyboard(xcb_window_t window) {
        if (window == 0 || xcb_connection_has_error(connection_)) return false;
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const bool given = reply && reply->focus == window;
        std::free(reply);
        if (given) keyboard_ = window;
        return given;
    }

private:
    void drain() {
        if (xcb_connection_has_error(connection_)) return;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !map->override_redirect) {
                if (!mapped_) {
                    mapped_ = Steady::now();
                    window_ = map->window;
                } else if (map->window != window_) {
                    later_.push_back(map->window);
                }
            }
            std::free(event);
        }
    }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return found;
    }

    xcb_connection_t* connection_;
    std::optional<Steady::time_point> mapped_;
    xcb_window_t window_ = 0;
    xcb_window_t keyboard_ = 0;
    std::vector<xcb_window_t> later_;
};

// Presses keys on the display through XTEST, from this process: a key is
// pressed as the call returns, with nothing started first, so a clock read
// just before it times the press itself. Keys go to the window with the
// keyboard, as a user's would.
class Keyboard {
public:
    Keyboard() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        minKeycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<uint8_t>(count)),
            nullptr);
        if (!reply) return;
        perKeycode_ = reply->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
        std::free(reply);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;
    ~Keyboard() { xcb_disconnect(connection_); }

    // A chord such as "ctrl+shift+n" or "Return": modifiers down, the key
    // down and up, modifiers up. False when a key is not on the keyboard.
    bool press(const std::string& chord) {
        std::vector<uint8_t> held;
        std::size_t from = 0;
        for (std::size_t plus; (plus = chord.find('+', from)) != std::string::npos; from = plus + 1) {
            const std::optional<Key> modifier = key(modifierSym(chord.substr(from, plus - from)));
            if (!modifier) return false;
            held.push_back(modifier->code);
        }
        const std::string last = chord.substr(from);
        const std::optional<Key> main = key(last.size() == 1 ? xcb_keysym_t(static_cast<unsigned char>(last[0]))
                                                             : namedSym(last));
        if (!main) return false;
        for (const uint8_t code : held) fake(XCB_KEY_PRESS, code);
        tap(*main);
        for (auto code = held.rbegin(); code != held.rend(); ++code) fake(XCB_KEY_RELEASE, *code);
        return flush();
    }

    // The pointer to (x, y) on the screen.
    bool movePointer(int16_t x, int16_t y) {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, x, y, XCB_NONE);
        return flush();
    }

    // Each character of `text` (printable ASCII), `interval` apart.
    bool type(const std::string& text, std::chrono::milliseconds interval) {
        for (const char character : text) {
            const std::optional<Key> found = key(xcb_keysym_t(static_cast<unsigned char>(character)));
            if (!found) return false;
            tap(*found);
            if (!flush()) return false;
            QThread::msleep(static_cast<unsigned long>(interval.count()));
        }
        return true;
    }

private:
    struct Key {
        uint8_t code;
        bool shifted;
    };

    static xcb_keysym_t modifierSym(const std::string& name) {
        if (name == "ctrl") return 0xffe3;   // Control_L
        if (name == "shift") return 0xffe1;  // Shift_L
        if (name == "alt") return 0xffe9;    // Alt_L
        return 0;
    }
    static xcb_keysym_t namedSym(const std::string& name) {
        if (name == "Return") return 0xff0d;
        if (name == "Escape") return 0xff1b;
        return 0;
    }

    // The keycode that gives `sym`, unshifted or with Shift.
    std::optional<Key> key(xcb_keysym_t sym) const {
        if (sym == 0 || perKeycode_ == 0) return std::nullopt;
        for (std::size_t index = 0; index < keysyms_.size(); ++index) {
            const std::size_t column = index % perKeycode_;
            if (column > 1 || keysyms_[index] != sym) continue;
            return Key{static_cast<uint8_t>(minKeycode_ + index / perKeycode_), column == 1};
        }
        return std::nullopt;
    }

    void tap(const Key& key) {
        const std::optional<Key> shift = key.shifted ? this->key(0xffe1) : std::nullopt;
        if (shift) fake(XCB_KEY_PRESS, shift->code);
        fake(XCB_KEY_PRESS, key.code);
        fake(XCB_KEY_RELEASE, key.code);
        if (shift) fake(XCB_KEY_RELEASE, shift->code);
    }

    void fake(uint8_t type, uint8_t code) {
        xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, root_, 0, 0, XCB_NONE);
    }

    // Sent, and done by the server once its reply to a round trip came.
    bool flush() {
        if (xcb_connection_has_error(connection_)) return false;
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return !xcb_connection_has_error(connection_);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    uint8_t minKeycode_ = 0;
    std::size_t perKeycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
};

// Whether a launch starts with folders that earlier launches of the same
// program left (as a user's usual start), or with new ones (a first run).
enum class ProfileState { Fresh, Returning };

// What one launch starts: the built application, or a program it is compared with.
struct Program {
    QString path;
    QStringList arguments;
    // A program that logs no first frame has its first map stand for it.
    bool logsFirstFrame = true;
    // Folders of its own (new, or kept for the run) rather than the
    // development profile with the application's sign-in.
    bool ownFolders = false;
    // The keys that open its incognito (private) window.
    std::string incognitoKeys = "ctrl+shift+n";
    // The keys a user presses there to reach the address field before typing
    // an address; none where the new window gives it the keyboard.
    std::string incognitoLocationKeys = {};
};

// QIV_BENCH_APPLICATION names another build of the application to run in
// place of the one beside this (an earlier commit's, say, for a before figure).
Program builtProgram(const QString& name) {
    if (const QString other = qEnvironmentVariable("QIV_BENCH_APPLICATION");
        !other.isEmpty() && name == QStringLiteral("qiv-browser")) {
        return {QFileInfo(other).absoluteFilePath(), {}};
    }
    return {besideThis(name), {}};
}

std::optional<QString> comparisonBrowser() {
    const QString program = qEnvironmentVariable("QIV_BENCH_COMPARE_BROWSER");
    if (program.isEmpty()) return std::nullopt;
    return program;
}

// Falkon opens its private window with Ctrl+Shift+P, and its start page
// there holds the keyboard in a search field of its own (an address typed
// there is searched for on the web), so Ctrl+L first.
// QIV_BENCH_COMPARE_INCOGNITO_KEYS names another chord for the window.
Program comparisonProgram(const QString& path, const QString& url) {
    Program program{path, {url}, false, true};
    if (QFileInfo(path).fileName() == QStringLiteral("falkon")) {
        program.incognitoKeys = "ctrl+shift+p";
        program.incognitoLocationKeys = "ctrl+l";
    }
    if (const QString keys = qEnvironmentVariable("QIV_BENCH_COMPARE_INCOGNITO_KEYS"); !keys.isEmpty()) {
        program.incognitoKeys = keys.toStdString();
    }
    return program;
}

struct Launch {
    std::chrono::nanoseconds firstFrame{};
    std::optional<std::chrono::nanoseconds> mapped;
    std::optional<std::chrono::nanoseconds> webPagePainted;
    std::optional<std::chrono::nanoseconds> webPageRequested;
    // A typed page: Return's press since exec.
    std::optional<std::chrono::nanoseconds> returnPressed;
    int pageRequests = 0;
    double treeResidentMiB = 0;
    double residentMiB = 0;
    double mainPssMiB = 0;
    double treePssMiB = 0;
    int treeProcesses = 0;
};

// How a page's address is typed (see typePage).
enum class Typing {
    // Ctrl+T, the program quiet, Ctrl+L, quiet again, the address, Return.
    Settled,
    // Ctrl+T, half a second, the address at a quick pace, Return.
    Quick,
    // The incognito window's keys, its window mapped and its process quiet,
    // the address at a quick pace into that window, quiet again, Return.
    IncognitoWindow,
};

// What a launch waits for after its first frame.
struct Wait {
    // The memory after idling.
    bool idle = false;
    // The page's first paint.
    bool webPage = false;
    // A new tab given the page's address this long after the first frame.
    std::optional<std::chrono::milliseconds> typePageAfter;
    // How it is typed.
    Typing typing = Typing::Settled;
};

// The backend and a development profile in a temporary folder, its app.ini
// naming the backend.
class Startup {
public:
    Startup() : profile_(QStringLiteral("http://127.0.0.1:%1/").arg(backend_.port())) {
        pageServer_.onAnyRequest([this](const ReceivedRequest& request) {
            if (request.path == "/painted") {
                const auto now = Steady::now().time_since_epoch();
                std::int64_t expected = 0;
                painted_.compare_exchange_strong(expected, std::chrono::nanoseconds(now).count());
                return ServerReply{};
            }
            if (request.path != "/first") {
                const std::lock_guard lock(otherPathMutex_);
                if (request.path != "/favicon.ico") otherPath_ = request.path.substr(0, 200);
                return ServerReply{.status = 404};
            }
            ++requests_;
            const auto now = Steady::now().time_since_epoch();
            std::int64_t expected = 0;
            requested_.compare_exchange_strong(expected, std::chrono::nanoseconds(now).count());
            return test::paintReportingPage();
        });
        // Signs the device in, in the profile every case copies.
        signingIn_ = true;
        launch({});
        signingIn_ = false;
    }

    QUrl pageURL() const { return pageServer_.url("/first"); }

    // The tabs the next launch restores: none, or one web page that reports its paint.
    void restoreWebPage(bool webPage) {
        profile_.restoreWebTab(webPage ? std::optional(pageURL()) : std::nullopt);
        painted_ = 0;
        requested_ = 0;
    }

    // One launch: the time to the first painted frame, then what `wait` asks for.
    Launch launch(const Wait& wait, const Program& program = builtProgram(QStringLiteral("qiv-browser")),
                  ProfileState state = ProfileState::Returning) {
        const QString log = profile_.filePath(QStringLiteral("app-%1.log").arg(++launches_));
        QTemporaryDir fresh;
        QProcess app;
        QProcessEnvironment environment = this->environment(program, state, fresh);
        // Each line a Qt program logs carries the monotonic clock's reading in
        // milliseconds, as the events noted here do (see keepLog).
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                           QStringLiteral("[%{time boot}] %{if-category}%{category}: %{endif}%{message}"));
        app.setProcessEnvironment(environment);
        // A profiler, say, that runs the program it is given after its own arguments.
        if (const QStringList wrapper =
                qEnvironmentVariable("QIV_BENCH_WRAPPER").split(QLatin1Char(' '), Qt::SkipEmptyParts);
            !wrapper.isEmpty() && program.logsFirstFrame) {
            app.setProgram(wrapper.front());
            app.setArguments(wrapper.mid(1) + QStringList{program.path} + program.arguments);
        } else {
            app.setProgram(program.path);
            app.setArguments(program.arguments);
        }
        painted_ = 0;
        requested_ = 0;
        requests_ = 0;
        {
            const std::lock_guard lock(otherPathMutex_);
            otherPath_.clear();
        }
        // To a file: the application's log must never wait on a full pipe.
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.setStandardOutputFile(log);
        app.setStandardInputFile(QProcess::nullDevice());
        maps_.reset();
        events_.clear();
        const Steady::time_point start = Steady::now();
        note(start, "exec");
        app.start();
        const std::optional<std::chrono::nanoseconds> painted =
            program.logsFirstFrame ? firstFrame(app, log) : firstMap(app);
        if (!painted) {
            stop(app);
            QFile file(log);
            file.open(QIODevice::ReadOnly);
            throw std::runtime_error("no first frame; the application wrote:\n" + file.readAll().toStdString());
        }
        Launch result;
        result.firstFrame = *painted - start.time_since_epoch();
        for (const auto deadline = Steady::now() + 1s; !result.mapped && Steady::now() < deadline; QThread::msleep(1)) {
            if (const auto mapped = maps_.poll()) result.mapped = *mapped - start;
        }
        if (wait.typePageAfter) {
            QThread::msleep(static_cast<unsigned long>(wait.typePageAfter->count()));
            // The application says when the new tab's command reached it;
            // another program is trusted to have got it.
            const auto newTabShown = [&] { return !program.logsFirstFrame || logHas(log, newTabLine); };
            const std::optional<Steady::time_point> pressed =
                maps_.giveKeyboard()
                    ? typePage(wait.typing, program, pageURL().toString().toStdString(), app.processId(), newTabShown)
                    : std::nullopt;
            if (!pressed) {
                // A failed launch of this program: the keys missed its window.
                std::fprintf(stderr, "StartupBench: the new tab did not appear (launch %d)\n", launches_);
                end(app, program);
                keepLog(log, start, result);
                return result;
            }
            result.returnPressed = *pressed - start;
        }
        if (wait.webPage || wait.typePageAfter) {
            const auto deadline = Steady::now() + (wait.typePageAfter ? typedPageLimit : firstFrameLimit);
            while (painted_ == 0 && Steady::now() < deadline && app.state() != QProcess::NotRunning) QThread::msleep(1);
            if (painted_ == 0 && wait.typePageAfter) {
                // A failed launch of this program: what it did get is kept.
                result.pageRequests = requests_;
                const std::lock_guard lock(otherPathMutex_);
                std::fprintf(stderr,
                             "StartupBench: the typed page did not paint (launch %d, %d requests, window \"%s\", "
                             "last other path \"%s\")\n",
                             launches_, result.pageRequests, maps_.title(maps_.keyboardWindow()).c_str(),
                             std::exchange(otherPath_, {}).c_str());
                end(app, program);
                keepLog(log, start, result);
                return result;
            }
            if (painted_ == 0) {
                stop(app);
                throw std::runtime_error("the page reported no paint");
            }
            result.webPagePainted = std::chrono::nanoseconds(painted_.load()) - start.time_since_epoch();
            result.webPageRequested = std::chrono::nanoseconds(requested_.load()) - start.time_since_epoch();
            result.pageRequests = requests_;
        }
        if (wait.idle) {
            QThread::sleep(static_cast<unsigned long>(idleTime.count()));
            const qint64 pid = app.processId();
            result.residentMiB = residentKiB(pid) / 1024.0;
            result.mainPssMiB = pssKiB(pid).value_or(0) / 1024.0;
            const std::vector<qint64> tree = processTree(pid);
            result.treeProcesses = static_cast<int>(tree.size());
            for (const qint64 member : tree) {
                result.treePssMiB += pssKiB(member).value_or(0) / 1024.0;
                result.treeResidentMiB += residentKiB(member, true) / 1024.0;
            }
        }
        end(app, program);
        keepLog(log, start, result);
        return result;
    }

    // Each case keeps folders of its own for each program, from its first
    // repetition to its last; true when `name` is a case that begins here.
    bool enterCase(const std::string& name) {
        if (name == case_) return false;
        case_ = name;
        keptFolders_.clear();
        return true;
    }

private:
    // What this process did or saw at `when`, for the kept log.
    void note(Steady::time_point when, std::string what) { events_.emplace_back(when, std::move(what)); }

    // Each launch's log, for a look at where its time went, with the events
    // noted here and the page's request and paint put in among the program's
    // lines by the monotonic clock's reading they carry. A line without one
    // (another process's, say) stays after the line before it.
    void keepLog(const QString& log, Steady::time_point start, const Launch& launch) {
        const QString keep = qEnvironmentVariable("QIV_BENCH_LOG_DIR");
        if (keep.isEmpty()) return;
        if (launch.firstFrame.count() > 0) note(start + launch.firstFrame, "first frame (the program's reading)");
        if (launch.webPageRequested) note(start + *launch.webPageRequested, "the page's request");
        if (launch.webPagePainted) note(start + *launch.webPagePainted, "the page's paint report");
        std::stable_sort(events_.begin(), events_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QDir().mkpath(keep);
        QFile in(log);
        QFile out(keep + QLatin1Char('/') + QFileInfo(log).fileName());
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        static const QRegularExpression stamp(QStringLiteral("^\\[\\s*(\\d+)\\.(\\d{3})\\]"));
        auto event = events_.begin();
        const auto writeEventsUntil = [&](std::optional<std::chrono::milliseconds> until) {
            for (; event != events_.end(); ++event) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(event->first.time_since_epoch());
                if (until && ms > *until) return;
                out.write(QStringLiteral("[%1.%2] StartupBench: %3\n")
                              .arg(ms.count() / 1000, 6)
                              .arg(ms.count() % 1000, 3, 10, QLatin1Char('0'))
                              .arg(QString::fromStdString(event->second))
                              .toUtf8());
            }
        };
        while (!in.atEnd()) {
            const QByteArray line = in.readLine();
            if (const auto match = stamp.match(QString::fromUtf8(line)); match.hasMatch()) {
                writeEventsUntil(std::chrono::milliseconds(match.captured(1).toLongLong() * 1000 +
                                                           match.captured(2).toLongLong()));
            }
            out.write(line);
        }
        writeEventsUntil(std::nullopt);
    }

    // The line the application logs when its new-tab command arrives.
    static constexpr const char* newTabLine = "新标签页命令";

    static bool logHas(const QString& log, const char* line) {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(line);
    }

    std::optional<std::chrono::nanoseconds> firstFrame(QProcess& app, const QString& log) {
        static const QRegularExpression line(QStringLiteral("首帧已绘制，单调时钟 (\\d+) ns"));
        const auto deadline = Steady::now() + firstFrameLimit;
        QFile file(log);
        while (Steady::now() < deadline && app.state() != QProcess::NotRunning) {
            if (file.isOpen() || file.open(QIODevice::ReadOnly)) {
                file.seek(0);
                if (const auto match = line.match(QString::fromUtf8(file.readAll())); match.hasMatch()) {
                    return std::chrono::nanoseconds(match.captured(1).toLongLong());
                }
            }
            maps_.poll();
            QThread::msleep(1);
        }
        return std::nullopt;
    }

    std::optional<std::chrono::nanoseconds> firstMap(QProcess& app) {
        for (const auto deadline = Steady::now() + firstFrameLimit;
             Steady::now() < deadline && app.state() != QProcess::NotRunning; QThread::msleep(1)) {
            if (const auto mapped = maps_.poll()) return mapped->time_since_epoch();
        }
        return std::nullopt;
    }

    // The environment of a launch of `program` in `state`; `fresh` holds the new folders of a fresh one.
    QProcessEnvironment environment(const Program& program, ProfileState state, const QTemporaryDir& fresh) {
        if (signingIn_) return profile_.environment();
        if (!program.ownFolders) {
            // Kept or new: its settings and sign-in (config) and its own data,
            // its tabs among them, as the signed-in profile has them; new: the
            // web engine's folders and every cache. A returning one keeps them
            // for the case.
            if (state == ProfileState::Fresh) return applicationFolders(fresh);
            auto& kept = keptFolders_[program.path];
            if (!kept) {
                kept = std::make_unique<QTemporaryDir>();
                applicationFolders(*kept);
                copyTree(profile_.environment().value(QStringLiteral("XDG_CONFIG_HOME")),
                         kept->filePath(QStringLiteral("XDG_CONFIG_HOME")));
            }
            QProcessEnvironment environment = withFolders(
                *kept, {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME"),
                        QStringLiteral("XDG_CACHE_HOME")});
            copyTabs(environment);
            return environment;
        }
        // Every folder a browser keeps its profile in.
        const QStringList browserFolders{QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"),
                                         QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CACHE_HOME")};
        if (state == ProfileState::Fresh) return withFolders(fresh, browserFolders);
        // One folder for each program, kept for the case.
        auto& kept = keptFolders_[program.path];
        if (!kept) kept = std::make_unique<QTemporaryDir>();
        return withFolders(*kept, browserFolders);
    }

    // The application's folders in `folder`: new HOME and caches, and a copy of
    // the signed-in profile's own data without the web engine's folders.
    QProcessEnvironment applicationFolders(const QTemporaryDir& folder) const {
        QProcessEnvironment environment = withFolders(
            folder, {QStringLiteral("HOME"), QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CACHE_HOME")});
        const std::filesystem::path own = ownData(profile_.environment());
        const std::filesystem::path target = ownData(environment);
        std::filesystem::create_directories(target);
        for (const auto& entry : std::filesystem::directory_iterator(own)) {
            // The engine's profile ("WebEngine", and the renewed "WebEngine-<suffix>").
            if (entry.path().filename().string().starts_with("WebEngine")) continue;
            std::filesystem::copy(entry.path(), target / entry.path().filename(),
                                  std::filesystem::copy_options::recursive);
        }
        return environment;
    }

    // The tabs the signed-in profile is to restore, into the kept folders of `environment`.
    void copyTabs(const QProcessEnvironment& environment) const {
        const std::filesystem::path tabs = std::filesystem::path("Browser") / "tabs.json";
        const std::filesystem::path source = ownData(profile_.environment()) / tabs;
        const std::filesystem::path target = ownData(environment) / tabs;
        std::filesystem::remove(target);
        if (!std::filesystem::exists(source)) return;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(source, target);
    }

    static std::filesystem::path ownData(const QProcessEnvironment& environment) {
        const std::string identifier =
            AppBundle::fromBuild().identifier.value_or(AppEnvironment::defaultBundleIdentifier);
        return std::filesystem::path(environment.value(QStringLiteral("XDG_DATA_HOME")).toStdString()) / identifier;
    }

    static void copyTree(const QString& from, const QString& to) {
        std::filesystem::copy(from.toStdString(), to.toStdString(), std::filesystem::copy_options::recursive);
    }

    // The profile's environment with the folders `variables` name moved into `folder`.
    QProcessEnvironment withFolders(const QTemporaryDir& folder, const QStringList& variables) const {
        if (!folder.isValid()) throw std::runtime_error("no temporary folder for a profile");
        QProcessEnvironment environment = profile_.environment();
        for (const QString& variable : variables) {
            const QString path = folder.filePath(variable);
            QDir().mkpath(path);
            environment.insert(variable, path);
        }
        return environment;
    }

    // The application ends on SIGTERM as on any quit; another program is
    // asked to close its window, as a user would, so that it saves its
    // session as ended and its next launch restores nothing.
    void end(QProcess& app, const Program& program) {
        endSeparate();
        if (program.ownFolders && maps_.askToClose() && app.waitForFinished(10'000)) return;
        stop(app);
    }

    // A window the launch opened in a process outside its tree, and that process.
    struct Separate {
        qint64 pid = 0;
        xcb_window_t window = 0;
    };

    // That process, asked to close its window as a user closes it, else
    // ended, so that no launch leaves it running into the next.
    void endSeparate() {
        if (!separate_) return;
        const Separate separate = *std::exchange(separate_, std::nullopt);
        const auto gone = [&] {
            const QList<QByteArray> fields = statFields(separate.pid);
            return fields.isEmpty() || fields[0] == "Z";
        };
        const auto waitGone = [&](std::chrono::milliseconds limit) {
            const auto deadline = Steady::now() + limit;
            while (!gone() && Steady::now() < deadline) QThread::msleep(10);
            return gone();
        };
        if (maps_.askToClose(separate.window) && waitGone(10s)) return;
        ::kill(static_cast<pid_t>(separate.pid), SIGTERM);
        if (waitGone(5s)) return;
        ::kill(static_cast<pid_t>(separate.pid), SIGKILL);
        waitGone(5s);
    }

    // The keys of `typing` to the window that has the keyboard, as a user
    // types them: the same keys for every program (but its incognito
    // window's), and the address field has the keyboard whatever the new
    // tab's page did with it. The time Return was pressed; none when the new
    // tab or window did not appear (`newTabShown` false once the program is
    // quiet, or no window mapped).
    std::optional<Steady::time_point> typePage(Typing typing, const Program& program, const std::string& address,
                                               qint64 pid, const std::function<bool()>& newTabShown) {
        if (!keys_.movePointer(400, 300)) throw std::runtime_error("no XTEST on the display");
        const auto press = [this](const std::string& chord) {
            note(Steady::now(), chord);
            if (!keys_.press(chord)) throw std::runtime_error("the key " + chord + " is not on the keyboard");
        };
        const auto typeAddress = [&](std::chrono::milliseconds interval) {
            note(Steady::now(), "the address's first key");
            if (!keys_.type(address, interval)) throw std::runtime_error("the address cannot be typed");
            note(Steady::now(), "the address typed");
        };
        switch (typing) {
            case Typing::Settled:
                press("ctrl+t");
                waitUntilQuiet(pid);
                if (!newTabShown()) return std::nullopt;
                press("ctrl+l");
                waitUntilQuiet(pid);
                typeAddress(1ms);
                QThread::msleep(100);
                break;
            case Typing::Quick:
                press("ctrl+t");
                QThread::msleep(500);
                typeAddress(quickPace);
                break;
            case Typing::IncognitoWindow: {
                press(program.incognitoKeys);
                std::optional<xcb_window_t> window;
                for (const auto deadline = Steady::now() + typedPageLimit; !window && Steady::now() < deadline;
                     QThread::msleep(5))
                    window = maps_.nextMapped();
                if (!window) return std::nullopt;
                // A program may open it in a process of its own, outside the
                // launched one's tree (Falkon starts itself again, detached):
                // that process is watched for quiet and ended with the launch.
                const qint64 windowPid = maps_.owner(*window).value_or(pid);
                const std::vector<qint64> tree = processTree(pid);
                if (std::find(tree.begin(), tree.end(), windowPid) == tree.end()) {
                    separate_ = Separate{windowPid, *window};
                }
                // Settled, then given the keyboard as the window manager gives
                // a new window it. A program that starts itself again for the
                // window takes longer than a window of the running one.
                waitUntilQuiet(windowPid, 15s);
                if (!maps_.giveKeyboard(*window)) return std::nullopt;
                if (!program.incognitoLocationKeys.empty()) press(program.incognitoLocationKeys);
                typeAddress(quickPace);
                // Return once the field has taken the address, as a user
                // presses it on seeing it there: Falkon's Return opens the top
                // row of its address list, which a loaded machine leaves some
                // keys behind ("/firs", "/"), so its page was never asked for.
                waitUntilQuiet(windowPid);
                break;
            }
        }
        const Steady::time_point pressed = Steady::now();
        press("Return");
        return pressed;
    }

    // Until the process tree of `pid` has used under 5 ms of processor time
    // in each of three 100 ms windows in a row, or `limit` went by. A window is
    // long enough that a program kept off the processor by a loaded machine
    // still shows its work.
    static void waitUntilQuiet(qint64 pid, std::chrono::seconds limit = 5s) {
        const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
        const auto deadline = Steady::now() + limit;
        double before = treeCPUSeconds(pid, ticksPerSecond);
        for (int quiet = 0; quiet < 3 && Steady::now() < deadline;) {
            QThread::msleep(100);
            const double now = treeCPUSeconds(pid, ticksPerSecond);
            quiet = now - before < 0.005 ? quiet + 1 : 0;
            before = now;
        }
    }

    // User and system time of the process tree, from /proc/<pid>/stat.
    static double treeCPUSeconds(qint64 root, long ticksPerSecond) {
        double ticks = 0;
        for (const qint64 pid : processTree(root)) {
            const QList<QByteArray> fields = statFields(pid);
            // utime and stime: the 14th and 15th fields, the 12th and 13th after the state.
            if (fields.size() > 12) ticks += fields[11].toDouble() + fields[12].toDouble();
        }
        return ticks / static_cast<double>(ticksPerSecond);
    }

    // The fields of /proc/<pid>/stat after "pid (comm) ", from the state on;
    // comm may hold spaces and parentheses, so read after the last ')'.
    static QList<QByteArray> statFields(qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return {};
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2).split(' ');
    }

    // A helper that is gone counts nothing when `member`; the application must be there.
    static double residentKiB(qint64 pid, bool member = false) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) {
            if (member) return 0;
            throw std::runtime_error("the application is gone");
        }
        static const QRegularExpression line(QStringLiteral("^VmRSS:\\s+(\\d+) kB$"),
                                             QRegularExpression::MultilineOption);
        const auto match = line.match(QString::fromLatin1(status.readAll()));
        if (!match.hasMatch()) throw std::runtime_error("no VmRSS");
        return match.captured(1).toDouble();
    }

    // The Pss line of smaps_rollup; nothing for a process that is gone or not ours to read.
    static std::optional<double> pssKiB(qint64 pid) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly)) return std::nullopt;
        static const QRegularExpression line(QStringLiteral("^Pss:\\s+(\\d+) kB$"),
                                             QRegularExpression::MultilineOption);
        const auto match = line.match(QString::fromLatin1(rollup.readAll()));
        if (!match.hasMatch()) return std::nullopt;
        return match.captured(1).toDouble();
    }

    // The process and all its descendants, from each process's parent in /proc/<pid>/stat.
    static std::vector<qint64> processTree(qint64 root) {
        std::vector<std::pair<qint64, qint64>> parents;  // (pid, parent)
        QDirIterator entries(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            entries.next();
            bool numeric = false;
            const qint64 pid = entries.fileName().toLongLong(&numeric);
            if (!numeric) continue;
            const QList<QByteArray> fields = statFields(pid);
            if (fields.size() > 1) parents.emplace_back(pid, fields[1].toLongLong());
        }
        std::vector<qint64> tree{root};
        for (std::size_t next = 0; next < tree.size(); ++next) {
            for (const auto& [pid, parent] : parents) {
                if (parent == tree[next]) tree.push_back(pid);
            }
        }
        return tree;
    }

    Backend backend_;
    test::ApplicationProfile profile_;
    LocalHTTPServer pageServer_;
    std::atomic<std::int64_t> painted_{0};
    std::atomic<std::int64_t> requested_{0};
    // How often the page was asked for in a launch: once, unless a session restored it too.
    std::atomic<int> requests_{0};
    MapWatch maps_;
    Keyboard keys_;
    std::map<QString, std::unique_ptr<QTemporaryDir>> keptFolders_;
    std::optional<Separate> separate_;
    // The last other path asked for, for a look at what a failed launch typed.
    std::mutex otherPathMutex_;
    std::string otherPath_;
    std::string case_;
    // What this process did in the launch, and when (see keepLog).
    std::vector<std::pair<Steady::time_point, std::string>> events_;
    bool signingIn_ = false;
    int launches_ = 0;
};

std::unique_ptr<Startup> startup;

double milliseconds(std::optional<std::chrono::nanoseconds> time) {
    return time ? std::chrono::duration<double, std::milli>(*time).count() : -1;
}

double between(std::optional<std::chrono::nanoseconds> from, std::optional<std::chrono::nanoseconds> to) {
    return from && to ? milliseconds(*to - *from) : -1;
}

// Each launch is one repetition; the aggregates say how far the pairs spread.
void launchByLaunch(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
        ->Unit(benchmark::kMillisecond);
}

void measureFirstFrameAndIdleMemory(benchmark::State& state, const QString& name, bool compare) {
    if (!startup) startup = std::make_unique<Startup>();
    const std::optional<QString> other = compare ? comparisonBrowser() : std::nullopt;
    const Program ours = builtProgram(name);
    const std::optional<Program> theirs =
        other ? std::optional(comparisonProgram(*other, QStringLiteral("about:blank"))) : std::nullopt;
    startup->restoreWebPage(false);
    // Each returns to folders of its own for this case, after one launch that is not counted.
    if (startup->enterCase(name.toStdString() + " idle")) {
        startup->launch({}, ours);
        if (theirs) startup->launch({}, *theirs);
    }
    for (auto _ : state) {
        const Launch launch = startup->launch({.idle = true}, ours);
        state.SetIterationTime(std::chrono::duration<double>(launch.firstFrame).count());
        state.counters["Mapped_ms"] = milliseconds(launch.mapped);
        state.counters["TreeRSS_MiB"] = launch.treeResidentMiB;
        state.counters["VmRSS_MiB"] = launch.residentMiB;
        state.counters["MainPSS_MiB"] = launch.mainPssMiB;
        state.counters["TreePSS_MiB"] = launch.treePssMiB;
        state.counters["TreeProcesses"] = launch.treeProcesses;
        if (!theirs) continue;
        const Launch compared = startup->launch({.idle = true}, *theirs);
        state.counters["CompareMapped_ms"] = milliseconds(compared.mapped);
        state.counters["CompareTreeRSS_MiB"] = compared.treeResidentMiB;
        state.counters["CompareTreePSS_MiB"] = compared.treePssMiB;
        state.counters["CompareTreeProcesses"] = compared.treeProcesses;
        state.counters["MappedRatio"] = milliseconds(launch.mapped) / milliseconds(compared.mapped);
        state.counters["TreeRSSRatio"] = launch.treeResidentMiB / compared.treeResidentMiB;
        state.counters["TreePSSRatio"] = launch.treePssMiB / compared.treePssMiB;
    }
}
void FirstFrameAndIdleMemory(benchmark::State& state) {
    measureFirstFrameAndIdleMemory(state, QStringLiteral("qiv-browser"), true);
}
void BareEngineWindow(benchmark::State& state) {
    measureFirstFrameAndIdleMemory(state, QStringLiteral("qiv-bare-engine-window"), false);
}
BENCHMARK(FirstFrameAndIdleMemory)->Apply(launchByLaunch);

ProfileState profileState(const benchmark::State& state) {
    return state.range(0) == 0 ? ProfileState::Fresh : ProfileState::Returning;
}

// Each program on the page, in `profiles`: returning, to folders of its own
// for the case `name`, after one launch on the page that is not counted.
struct PageCase {
    Program ours = builtProgram(QStringLiteral("qiv-browser"));
    std::optional<Program> theirs;

    PageCase(const std::string& name, ProfileState profiles) {
        if (!startup) startup = std::make_unique<Startup>();
        if (const std::optional<QString> other = comparisonBrowser()) {
            theirs = comparisonProgram(*other, startup->pageURL().toString());
        }
        startup->restoreWebPage(true);
        if (profiles == ProfileState::Returning && startup->enterCase(name)) {
            startup->launch({.webPage = true}, ours);
            if (theirs) startup->launch({.webPage = true}, *theirs);
        }
    }
    PageCase(const PageCase&) = delete;
    PageCase& operator=(const PageCase&) = delete;
    ~PageCase() { startup->restoreWebPage(false); }
};

// Argument 0: both programs fresh; 1: both returning.
void FirstWebPageAfterStart(benchmark::State& state) {
    const ProfileState profiles = profileState(state);
    state.SetLabel(profiles == ProfileState::Fresh ? "fresh" : "returning");
    const PageCase page("FirstWebPageAfterStart", profiles);
    for (auto _ : state) {
        const Launch launch = startup->launch({.webPage = true}, page.ours, profiles);
        state.SetIterationTime(std::chrono::duration<double>(*launch.webPagePainted).count());
        state.counters["FirstFrame_ms"] = std::chrono::duration<double, std::milli>(launch.firstFrame).count();
        state.counters["Requested_ms"] = milliseconds(launch.webPageRequested);
        state.counters["RequestToPaint_ms"] = between(launch.webPageRequested, launch.webPagePainted);
        state.counters["PageRequests"] = launch.pageRequests;
        if (!page.theirs) continue;
        const Launch compared = startup->launch({.webPage = true}, *page.theirs, profiles);
        state.counters["ComparePainted_ms"] = milliseconds(compared.webPagePainted);
        state.counters["CompareRequested_ms"] = milliseconds(compared.webPageRequested);
        state.counters["CompareRequestToPaint_ms"] = between(compared.webPageRequested, compared.webPagePainted);
        state.counters["CompareMapped_ms"] = milliseconds(compared.mapped);
        state.counters["PaintedRatio"] = milliseconds(launch.webPagePainted) / milliseconds(compared.webPagePainted);
        state.counters["ComparePageRequests"] = compared.pageRequests;
    }
}
BENCHMARK(FirstWebPageAfterStart)->Arg(0)->Arg(1)->Apply(launchByLaunch);

// The memory of the process tree with one web page shown, after the page
// painted and the program idled. Argument 0: both programs fresh; 1: both returning.
void OnePageMemory(benchmark::State& state) {
    const ProfileState profiles = profileState(state);
    state.SetLabel(profiles == ProfileState::Fresh ? "fresh" : "returning");
    const PageCase page("OnePageMemory", profiles);
    const Wait shown{.idle = true, .webPage = true};
    for (auto _ : state) {
        const Launch launch = startup->launch(shown, page.ours, profiles);
        state.SetIterationTime(std::chrono::duration<double>(*launch.webPagePainted).count());
        state.counters["TreeRSS_MiB"] = launch.treeResidentMiB;
        state.counters["TreePSS_MiB"] = launch.treePssMiB;
        state.counters["TreeProcesses"] = launch.treeProcesses;
        if (!page.theirs) continue;
        const Launch compared = startup->launch(shown, *page.theirs, profiles);
        state.counters["CompareTreeRSS_MiB"] = compared.treeResidentMiB;
        state.counters["CompareTreePSS_MiB"] = compared.treePssMiB;
        state.counters["CompareTreeProcesses"] = compared.treeProcesses;
        state.counters["TreeRSSRatio"] = launch.treeResidentMiB / compared.treeResidentMiB;
        state.counters["TreePSSRatio"] = launch.treePssMiB / compared.treePssMiB;
    }
}
BENCHMARK(OnePageMemory)->Arg(0)->Arg(1)->Apply(launchByLaunch);

// The median, min and max of `values` as counters `name`_median, _min and
// _max; none when there are none.
void spread(benchmark::State& state, const std::string& name, std::vector<double> values) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    state.counters[name + "_median"] =
        values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    state.counters[name + "_min"] = values.front();
    state.counters[name + "_max"] = values.back();
}

// A page typed in the first seconds, both programs returning, as `typing`
// types it (the case's name says how). A launch whose page never paints is a
// failed launch of its program (Painted and ComparePainted count the
// launches that did), so the five pairs are the iterations of one run and
// the spreads are taken here, over the launches that painted; the ratios
// over the pairs in which both did. The time column counts a failed launch
// of the application at the wait it had.
void measureTypedPage(benchmark::State& state, const std::string& name, Typing typing) {
    if (!startup) startup = std::make_unique<Startup>();
    const std::optional<QString> other = comparisonBrowser();
    const Wait typed{.typePageAfter = 3000ms, .typing = typing};
    const Program ours = builtProgram(QStringLiteral("qiv-browser"));
    const std::optional<Program> theirs =
        other ? std::optional(comparisonProgram(*other, QStringLiteral("about:blank"))) : std::nullopt;
    // Each starts with no tabs: the application's tabs are put back before each launch.
    startup->restoreWebPage(false);
    if (startup->enterCase(name)) {
        startup->launch({}, ours);
        if (theirs) startup->launch({}, *theirs);
    }
    std::vector<double> toPaint, toRequest, compareToPaint, compareToRequest, ratio, requestRatio;
    int painted = 0, comparePainted = 0;
    for (auto _ : state) {
        const Launch launch = startup->launch(typed, ours);
        const double ms = between(launch.returnPressed, launch.webPagePainted);
        const double requestMs = between(launch.returnPressed, launch.webPageRequested);
        state.SetIterationTime(launch.webPagePainted ? ms / 1000 : std::chrono::duration<double>(typedPageLimit).count());
        if (launch.webPagePainted) {
            ++painted;
            toPaint.push_back(ms);
            toRequest.push_back(requestMs);
        }
        if (!theirs) continue;
        const Launch compared = startup->launch(typed, *theirs);
        const double compareMs = between(compared.returnPressed, compared.webPagePainted);
        const double compareRequestMs = between(compared.returnPressed, compared.webPageRequested);
        if (compared.webPagePainted) {
            ++comparePainted;
            compareToPaint.push_back(compareMs);
            compareToRequest.push_back(compareRequestMs);
            if (launch.webPagePainted) {
                ratio.push_back(ms / compareMs);
                requestRatio.push_back(requestMs / compareRequestMs);
            }
        }
    }
    state.counters["Painted"] = painted;
    spread(state, "ReturnToPaint_ms", toPaint);
    spread(state, "ReturnToRequest_ms", toRequest);
    if (!theirs) return;
    state.counters["ComparePainted"] = comparePainted;
    spread(state, "CompareReturnToPaint_ms", compareToPaint);
    spread(state, "CompareReturnToRequest_ms", compareToRequest);
    spread(state, "ReturnToPaintRatio", ratio);
    spread(state, "ReturnToRequestRatio", requestRatio);
}
// Typed once the new tab has settled.
void TypedPageInNewTab(benchmark::State& state) {
    measureTypedPage(state, "TypedPageInNewTab", Typing::Settled);
}
// Typed at once after Ctrl+T, at a quick pace.
void QuicklyTypedPageInNewTab(benchmark::State& state) {
    measureTypedPage(state, "QuicklyTypedPageInNewTab", Typing::Quick);
}
// Typed at a quick pace into a new incognito window once it has settled.
void TypedPageInIncognitoWindow(benchmark::State& state) {
    measureTypedPage(state, "TypedPageInIncognitoWindow", Typing::IncognitoWindow);
}
BENCHMARK(TypedPageInNewTab)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(QuicklyTypedPageInNewTab)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(TypedPageInIncognitoWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The floor under the first page: a bare engine view given the same page at its start, fresh.
void BareEngineFirstWebPage(benchmark::State& state) {
    if (!startup) startup = std::make_unique<Startup>();
    Program bare = builtProgram(QStringLiteral("qiv-bare-engine-window"));
    bare.arguments = {startup->pageURL().toString()};
    bare.ownFolders = true;
    for (auto _ : state) {
        const Launch launch = startup->launch({.webPage = true}, bare, ProfileState::Fresh);
        state.SetIterationTime(std::chrono::duration<double>(*launch.webPagePainted).count());
        state.counters["FirstFrame_ms"] = std::chrono::duration<double, std::milli>(launch.firstFrame).count();
        state.counters["Requested_ms"] = milliseconds(launch.webPageRequested);
    }
}

BENCHMARK(BareEngineWindow)->Apply(launchByLaunch);
BENCHMARK(BareEngineFirstWebPage)->Apply(launchByLaunch);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::printf("StartupBench skipped: no display (scripts/bench runs it on an Xvfb of its own)\n");
        return 0;
    }
    try {
        benchmark::RunSpecifiedBenchmarks();
        startup.reset();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "StartupBench: %s\n", error.what());
        startup.reset();
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
