// The browser's pages on the real engine, against pages of a loopback server:
//
// - NewTabFirstPaint: from making a tab's page to the page's first paint (the
//   Paint Timing entry, read by polling the page), with the view shown in a
//   window of its own. Each repetition is a new page of one profile.
// - MemoryPerTab/N: N tabs opened through a real browser session whose live
//   page limit is 4, each loaded to its end; then the proportional set size of
//   this process and every engine process below it. N = 1 and 4 stay within
//   the limit, 5 and 10 go beyond it (the oldest pages are evicted).
// - TitleFloodInSession/N, TitleFloodInBareView/N: a page that renames itself
//   with unique 2,000-character titles as fast as it can for N seconds, in a
//   tab of a real session in a browser window, and in a bare engine view that
//   nothing listens to (the engine's own share). The resident size of this
//   process (where the engine's browser side runs) and of the engine's other
//   processes before, at the peak and 10 s after the last title reached the
//   tab; what the C allocator held in use at the peak and in use and free
//   after; and what a trim still gives back then.
//
// Needs a display (scripts/bench runs it on an Xvfb of its own).

#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Library/InMemoryBrowserLibraryStore.h"
#include "BrowserFeature/Preferences/BrowserConfiguration.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Views/Window/BrowserPageView.h"
#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"
#include "BrowserFeature/WebEngine/WebEngineSchemes.h"
#include "BrowserFeature/WebEngine/WebTabPage.h"
#include "CoreKit/Async/Clock.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "DomainKit/Config/AppConfig.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace {

using namespace qiv;
using namespace std::chrono_literals;

// A small page with text and a styled box: something to paint.
ServerReply page(const std::string& title) {
    ServerReply reply;
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    reply.body = "<!doctype html><title>" + title +
                 "</title><body style='font:16px sans-serif'><h1>" + title +
                 "</h1><div style='width:300px;height:200px;background:#3a7'></div>"
                 "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p></body>";
    return reply;
}

LocalHTTPServer& server() {
    static LocalHTTPServer instance;
    return instance;
}

void startServer() {
    static bool started = false;
    if (started) return;
    server().onAnyRequest([](const ReceivedRequest& request) { return page(request.path); });
    started = true;
}

// Runs the event loop until `done` or the limit; false on the limit.
template <class Done>
bool spin(Done done, std::chrono::milliseconds limit = 30s) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The page's events are not looked at here.
class SilentEvents final : public BrowserWebPageEvents {
public:
    BrowserWebPageEventsLink link() { return {this, lifetime_.watch()}; }

    void pageDidUpdate(const std::string&, const BrowserPageUpdate&) override {}
    void pageUserNavigationDidEnd(const std::string&, const BrowserUserNavigationEnd&) override {}
    void pageDidCommit(const std::string&, const QUrl&) override {}
    void pageDidChangeSameDocumentURL(const std::string&, const QUrl&) override {}
    void pageRequestsFormConfirmation(const std::string&, BrowserFormPromptKind) override {}
    void pageDidNotSendForm(const std::string&) override {}
    void pageBlockedResubmissionDuringRestore(const std::string&) override {}
    void pageRequestsNewTab(const std::string&, const QUrl&, bool) override {}
    void pageRequestsExternalOpen(const std::string&, const QUrl&) override {}
    void pageDidFail(const std::string&, const BrowserPageError&) override {}
    void pageDidTurnNavigationIntoDownload(const std::string&, const std::optional<QUrl>&) override {}
    void pageContentProcessDidTerminate(const std::string&) override {}
    void pageDidReceiveFindCommand(const std::string&, BrowserFindCommand) override {}

private:
    LifetimeGuard lifetime_;
};

bool painted(QWebEnginePage& page) {
    bool answered = false;
    bool found = false;
    page.runJavaScript(QStringLiteral("performance.getEntriesByType('paint').length"), [&](const QVariant& value) {
        found = value.toInt() > 0;
        answered = true;
    });
    spin([&] { return answered; }, 5s);
    return found;
}

void NewTabFirstPaint(benchmark::State& state) {
    startServer();
    QTemporaryDir folder;
    WebEnginePageFactory factory(BrowserScope::Normal,
                                 WebEngineStorageFolders{folder.filePath("data"), folder.filePath("cache")});
    SilentEvents events;
    QWidget window;
    window.resize(1200, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    int serial = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto made = factory.makePage("TAB" + std::to_string(++serial), events.link());
        auto* tab = dynamic_cast<WebTabPage*>(made.get());
        layout->addWidget(tab->view());
        tab->load(server().url("/first-paint-" + std::to_string(serial)));
        if (!spin([&] { return painted(*tab->enginePage()); })) {
            state.SkipWithError("the page never painted");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        made->tearDown();
    }
}

// Proportional set size in KiB of a process, from smaps_rollup.
double pssKiB(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

// This process and every process below it (the engine's helpers and renderers).
std::set<pid_t> processTree() {
    std::set<pid_t> tree{::getpid()};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool numeric = false;
            const pid_t pid = entry.toInt(&numeric);
            if (!numeric || tree.count(pid)) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray text = stat.readAll();
            // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && tree.count(fields[1].toInt())) {
                tree.insert(pid);
                grew = true;
            }
        }
    }
    return tree;
}

// Where the session's pages are shown: each view added to a plain window's
// layout, or the active one hosted by a browser window over the session.
enum class PageHost {
    Layout,
    BrowserWindow,
};

// A session of the normal scope over a profile in `folder`, its pages shown by
// `host`. Members in the order they must go: the browser window before the
// session (it hands its hosted view back), the session before its factory,
// and the plain window last (the pages delete their views in it first).
struct BenchSession {
    BenchSession(const QTemporaryDir& folder, PageHost host)
        : factory(BrowserScope::Normal, WebEngineStorageFolders{folder.filePath("data"), folder.filePath("cache")}),
          library(store, clock.now()),
          session(BrowserConfiguration(AppConfig::defaults(), 30, 4), library, nullptr, factory, clock, sleeper, {},
                  [](const QUrl&) { return false; }, [](const QUrl&) { return std::optional<QString>(); },
                  BrowserSession::defaultSaveDelay, BrowserScope::Normal) {
        if (host == PageHost::BrowserWindow) {
            pageView = std::make_unique<BrowserPageView>(BrowserPageView::Dependencies{session, clock, sleeper},
                                                         BrowserPageView::Chrome::Card);
            pageView->resize(1200, 800);
            pageView->show();
        } else {
            window = std::make_unique<QWidget>();
            window->resize(1200, 800);
            layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
            window->show();
        }
        session.setVisible(true);
    }
    ~BenchSession() { pageView.reset(); }

    // The active tab's page, shown; null when it has none.
    BrowserWebPage* showActive() {
        session.ensureActivePage();
        BrowserWebPage* active = session.activePage();
        if (active && layout) layout->addWidget(active->view());
        return active;
    }

    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    WebEnginePageFactory factory;
    InMemoryBrowserLibraryStore store;
    SystemClock clock;
    TimerSleeper sleeper;
    BrowserLibrary library;
    BrowserSession session;
    std::unique_ptr<BrowserPageView> pageView;
};

void NewTabFirstPaintInWindow(benchmark::State& state) {
    startServer();
    QTemporaryDir folder;
    BenchSession bench(folder, PageHost::BrowserWindow);
    auto& session = bench.session;
    // One tab stays, so that closing the measured one never leaves the home page.
    session.open(server().url("/first"), BrowserTabKind::Web, BrowserOpenDisposition::NewTab);
    int serial = 0;
    for (auto _ : state) {
        const auto before = session.activeTabID();
        const auto start = std::chrono::steady_clock::now();
        session.open(server().url("/window-first-paint-" + std::to_string(++serial)), BrowserTabKind::Web,
                     BrowserOpenDisposition::NewTab);
        auto* tab = dynamic_cast<WebTabPage*>(session.activePage());
        if (tab == nullptr || tab->view()->window() != bench.pageView.get()) {
            state.SkipWithError("the new tab's page is not shown in the window");
            break;
        }
        if (!spin([&] { return painted(*tab->enginePage()); })) {
            state.SkipWithError("the page never painted");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const std::string measured = *session.activeTabID();
        if (before && *before != measured && serial > 1) session.closeTab(*before);
    }
}

// Opens `tabs` tabs in a fresh session over a profile in `folder` and records
// the memory counters; false after reporting an error.
bool measureTabs(benchmark::State& state, int tabs, const QTemporaryDir& folder, PageHost host) {
    BenchSession bench(folder, host);
    auto& session = bench.session;
    for (int index = 0; index < tabs; ++index) {
        session.open(server().url("/tab-" + std::to_string(index)), BrowserTabKind::Web,
                     BrowserOpenDisposition::NewTab);
        BrowserWebPage* active = bench.showActive();
        if (active == nullptr) {
            state.SkipWithError("no live page for the active tab");
            return false;
        }
        const std::string id = *session.activeTabID();
        const bool loaded = spin([&] {
            const auto runtime = session.runtime(id);
            return runtime.committedURL.has_value() && !runtime.isLoading;
        });
        if (!loaded) {
            state.SkipWithError("a tab never finished loading");
            return false;
        }
    }
    // Let the renderers settle after the last load and the evictions.
    spin([] { return false; }, 2s);
    double total = 0;
    const std::set<pid_t> tree = processTree();
    for (pid_t pid : tree) total += pssKiB(pid);
    state.counters["live pages"] = static_cast<double>(session.liveTabIDs().size());
    state.counters["processes"] = static_cast<double>(tree.size());
    state.counters["PSS MiB"] = total / 1024.0;
    state.counters["PSS MiB per tab"] = total / 1024.0 / tabs;
    return true;
}

void measureMemory(benchmark::State& state, PageHost host) {
    startServer();
    for (auto _ : state) {
        QTemporaryDir folder;
        const bool measured = measureTabs(state, static_cast<int>(state.range(0)), folder, host);
        // The engine's network side writes the gone profile's last state a
        // moment later; let it, so that the folder can go.
        spin([] { return false; }, 1s);
        if (!measured) break;
    }
}

void MemoryPerTab(benchmark::State& state) { measureMemory(state, PageHost::Layout); }
void MemoryPerTabInWindow(benchmark::State& state) { measureMemory(state, PageHost::BrowserWindow); }

// Resident set size in KiB of a process, from its status.
double rssKiB(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

// The engine's processes: every process below this one. Looking for them
// walks all of /proc, so they are looked for again only every few samples.
double engineRssKiB() {
    static std::set<pid_t> tree;
    static int samples = 0;
    if (samples++ % 8 == 0) tree = processTree();
    double total = 0;
    for (pid_t pid : tree)
        if (pid != ::getpid()) total += rssKiB(pid);
    return total;
}

// A page that renames itself with unique titles of `length` characters for
// `seconds`, as fast as its renderer can, then once more to "done <count>".
ServerReply floodPage(int seconds, int length) {
    ServerReply reply;
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    reply.body = "<!doctype html><title>flood</title><body><script>";
    reply.body += "const pad = 'x'.repeat(" + std::to_string(length) + ");";
    reply.body += "const end = Date.now() + " + std::to_string(seconds * 1000) + "; let n = 0;";
    reply.body += "function burst() { for (let i = 0; i < 200; ++i) document.title = (++n) + ' ' + pad;"
                  "  if (Date.now() < end) setTimeout(burst, 0); else document.title = 'done ' + n; }"
                  "burst();</script></body>";
    return reply;
}

// Where a flood page runs: a tab of a real session shown in a browser window,
// or a bare engine view that nothing listens to (what the engine costs alone).
enum class FloodHost {
    Session,
    BareView,
};

// Runs the event loop as the application does, sampling the resident sizes
// every 250 ms, until `done` or the limit; false on the limit.
template <class Done, class Sample>
bool runSampling(Done done, Sample sample, std::chrono::milliseconds limit) {
    QEventLoop loop;
    QTimer tick;
    QElapsedTimer elapsed;
    elapsed.start();
    bool reached = false;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        sample();
        if (done()) {
            reached = true;
            loop.quit();
        } else if (elapsed.elapsed() > limit.count()) {
            loop.quit();
        }
    });
    tick.start(250);
    loop.exec();
    return reached;
}

// One flood of `seconds` of 2,000-character titles: the resident size of this
// process (where the engine's browser side runs) and of the engine's other
// processes before it, at the peak, and 10 s after the last title reached the
// tab; then what the C allocator held free and what a trim gave back.
void TitleFlood(benchmark::State& state, FloodHost host) {
    startServer();
    const int seconds = static_cast<int>(state.range(0));
    const std::string path = "/flood-" + std::to_string(seconds);
    server().on("GET", path, [seconds](const ReceivedRequest&) { return floodPage(seconds, 2000); });
    for (auto _ : state) {
        QTemporaryDir folder;
        std::unique_ptr<BenchSession> bench;
        std::unique_ptr<QWebEngineProfile> profile;
        std::unique_ptr<QWebEngineView> view;
        std::unique_ptr<QWebEnginePage> bare;
        std::function<std::string()> title;
        const auto loadCalm = [&] {
            if (host == FloodHost::Session) {
                bench = std::make_unique<BenchSession>(folder, PageHost::BrowserWindow);
                bench->session.open(server().url("/calm"), BrowserTabKind::Web, BrowserOpenDisposition::NewTab);
                title = [&] {
                    const auto tab = bench->session.activeTab();
                    return tab ? tab->title : std::string();
                };
            } else {
                profile = std::make_unique<QWebEngineProfile>();
                bare = std::make_unique<QWebEnginePage>(profile.get());
                view = std::make_unique<QWebEngineView>();
                view->setPage(bare.get());
                view->resize(1200, 800);
                view->show();
                bare->load(server().url("/calm"));
                title = [&] { return bare->title().toStdString(); };
            }
        };
        loadCalm();
        runSampling([&] { return title() == "/calm"; }, [] {}, 30s);
        runSampling([] { return false; }, [] {}, 3s);
        const double before = rssKiB(::getpid());
        const double engineBefore = engineRssKiB();
        double peak = before, enginePeak = engineBefore;
        const double inUseBefore = static_cast<double>(mallinfo2().uordblks);
        double peakInUse = inUseBefore;
        const auto sample = [&] {
            peak = std::max(peak, rssKiB(::getpid()));
            enginePeak = std::max(enginePeak, engineRssKiB());
            peakInUse = std::max(peakInUse, static_cast<double>(mallinfo2().uordblks));
        };
        QElapsedTimer timer;
        timer.start();
        if (host == FloodHost::Session)
            bench->session.open(server().url(path), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
        else
            bare->load(server().url(path));
        if (!runSampling([&] { return title().rfind("done ", 0) == 0; }, sample, std::chrono::seconds(seconds + 300))) {
            state.SkipWithError("the flood's last title never arrived");
            break;
        }
        state.counters["last title s"] = static_cast<double>(timer.elapsed()) / 1000;
        runSampling([] { return false; }, sample, 10s);
        const double after = rssKiB(::getpid());
        const auto heap = mallinfo2();
        QElapsedTimer trimTimer;
        trimTimer.start();
        malloc_trim(0);
        state.counters["trim ms"] = static_cast<double>(trimTimer.nsecsElapsed()) / 1e6;
        state.counters["before MiB"] = before / 1024;
        state.counters["peak MiB"] = peak / 1024;
        state.counters["after MiB"] = after / 1024;
        state.counters["after trim MiB"] = rssKiB(::getpid()) / 1024;
        state.counters["engine before MiB"] = engineBefore / 1024;
        state.counters["engine peak MiB"] = enginePeak / 1024;
        state.counters["engine after MiB"] = engineRssKiB() / 1024;
        state.counters["heap in use before MiB"] = inUseBefore / 1048576;
        state.counters["heap in use peak MiB"] = peakInUse / 1048576;
        state.counters["heap in use after MiB"] = static_cast<double>(heap.uordblks) / 1048576;
        state.counters["heap free after MiB"] = static_cast<double>(heap.fordblks) / 1048576;
        view.reset();
        bare.reset();
        profile.reset();
        bench.reset();
        runSampling([] { return false; }, [] {}, 1s);
    }
}

void TitleFloodInSession(benchmark::State& state) { TitleFlood(state, FloodHost::Session); }
void TitleFloodInBareView(benchmark::State& state) { TitleFlood(state, FloodHost::BareView); }

BENCHMARK(TitleFloodInSession)->Arg(5)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(TitleFloodInBareView)->Arg(5)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);
// Five runs of ten tabs each: the median of the runs' means.
BENCHMARK(NewTabFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(MemoryPerTab)->Arg(1)->Arg(4)->Arg(5)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(NewTabFirstPaintInWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(MemoryPerTabInWindow)->Arg(1)->Arg(4)->Arg(5)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("WebPageBench needs a display (scripts/bench gives it one); nothing measured\n", stderr);
        return 0;
    }
    // The renderer's sandbox refuses to run as root, where the bench may run.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    registerWebEngineSchemes();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
