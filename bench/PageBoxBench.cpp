// A hidden page that loops on alert(), against a loopback page: the CPU this
// process spends (where the engine's browser side runs, and where each box
// is answered) and what the engine's other processes spend, over 5 s from
// 1 s after the load.
//
// - HiddenAlertLoop/AnsweredAtOnce: a bare engine page whose boxes are all
//   answered at once, as a hidden tab's were before a flood was seen.
// - HiddenAlertLoop/TabPage: the browser's own tab page (WebTabEnginePage),
//   which answers a hidden tab's boxes at once too, sees the flood and
//   discards the hidden page.
//
// EmojiMessageBox/{Alert,Confirm,Prompt}: a box whose message is some 4,000
// one-unit colour emoji, made over a shown view: the time until its message
// has been drawn once, the box on screen.
//
// Needs a display (scripts/bench runs it on an Xvfb of its own).

#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"
#include "BrowserFeature/WebEngine/WebEngineSchemes.h"
#include "BrowserFeature/WebEngine/WebPageDialog.h"
#include "BrowserFeature/WebEngine/WebTabPage.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace qiv;
using namespace std::chrono_literals;

LocalHTTPServer& server() {
    static LocalHTTPServer instance;
    static const bool started = [] {
        instance.onAnyRequest([](const ReceivedRequest&) {
            ServerReply reply;
            reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            reply.body =
                "<!doctype html><title>loop</title><body><script>"
                "addEventListener('load', () => setTimeout(() => { for (let i = 1; ; ++i) alert(i); }, 50));"
                "</script></body>";
            return reply;
        });
        return true;
    }();
    (void)started;
    return instance;
}

// Runs the event loop, idle but for what the page makes it do.
void runFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

double ownCPUSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of every process below this one (the engine's helpers and
// renderers), by process.
std::map<pid_t, double> engineCPUSeconds() {
    std::set<pid_t> tree{::getpid()};
    std::map<pid_t, double> seconds;
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool numeric = false;
            const pid_t pid = entry.toInt(&numeric);
            if (!numeric || tree.count(pid)) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray text = stat.readAll();
            // "pid (name) state ppid ... utime stime": read after the name's ')'.
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 12 && tree.count(fields[1].toInt())) {
                tree.insert(pid);
                seconds[pid] = (fields[11].toDouble() + fields[12].toDouble()) / ticks;
                grew = true;
            }
        }
    }
    return seconds;
}

// What the engine's processes spent since `before` (a process that ended
// since is not counted; one that started counts whole).
double spentSince(const std::map<pid_t, double>& before) {
    double spent = 0;
    for (const auto& [pid, seconds] : engineCPUSeconds()) {
        const auto earlier = before.find(pid);
        spent += seconds - (earlier == before.end() ? 0 : earlier->second);
    }
    return spent;
}

// Measures 5 s of the hidden loop; `setUp` loads the page hidden.
template <class SetUp>
void measure(benchmark::State& state, SetUp setUp) {
    for (auto _ : state) {
        auto held = setUp();
        runFor(1s);
        const double own = ownCPUSeconds();
        const auto engine = engineCPUSeconds();
        QElapsedTimer wall;
        wall.start();
        runFor(5s);
        const double seconds = double(wall.elapsed()) / 1000;
        state.counters["own_cpu_percent"] = 100 * (ownCPUSeconds() - own) / seconds;
        state.counters["engine_cpu_percent"] = 100 * spentSince(engine) / seconds;
        state.SetIterationTime(seconds);
    }
}

class AnsweringPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
};

void AnsweredAtOnce(benchmark::State& state) {
    QWebEngineProfile profile;
    measure(state, [&] {
        auto view = std::make_unique<QWebEngineView>();
        auto* page = new AnsweringPage(&profile, view.get());
        view->setPage(page);
        view->resize(800, 600);
        page->load(server().url("/loop"));
        return view;
    });
}

void TabPage(benchmark::State& state) {
    QTemporaryDir folder;
    WebEnginePageFactory factory(BrowserScope::Normal,
                                 WebEngineStorageFolders{folder.filePath("data"), folder.filePath("cache")});
    int serial = 0;
    measure(state, [&] {
        // No one hears the page's events.
        std::shared_ptr<BrowserWebPage> page = factory.makePage("TAB" + std::to_string(++serial), {});
        page->view()->resize(800, 600);
        page->load(server().url("/loop"));
        return std::shared_ptr<BrowserWebPage>(page.get(), [page](BrowserWebPage*) { page->tearDown(); });
    });
}

// Sees the first paint of the widget it watches.
class PaintSeen final : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) seen = true;
        return false;
    }
};

void EmojiMessageBox(benchmark::State& state, WebPageDialog::Kind kind) {
    QWidget window;
    window.resize(1100, 720);
    auto* view = new QWidget(&window);
    view->setGeometry(0, 80, 1100, 640);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed()) QCoreApplication::processEvents();
    const QString message = QStringLiteral("\u2b50\u2705\u231b").repeated(1334);
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        auto* box = new WebPageDialog(kind, QStringLiteral("来自 127.0.0.1 的提示"), message, QString(), view);
        PaintSeen painted;
        box->messageLabel()->installEventFilter(&painted);
        box->open();
        while (!painted.seen) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        box->messageLabel()->removeEventFilter(&painted);
        delete box;
        QCoreApplication::processEvents();
    }
}

}  // namespace

BENCHMARK_CAPTURE(EmojiMessageBox, Alert, WebPageDialog::Kind::Alert)
    ->Name("EmojiMessageBox/Alert")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EmojiMessageBox, Confirm, WebPageDialog::Kind::Confirm)
    ->Name("EmojiMessageBox/Confirm")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EmojiMessageBox, Prompt, WebPageDialog::Kind::Prompt)
    ->Name("EmojiMessageBox/Prompt")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AnsweredAtOnce)
    ->Name("HiddenAlertLoop/AnsweredAtOnce")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(TabPage)->Name("HiddenAlertLoop/TabPage")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("PageBoxBench needs a display (scripts/bench gives it one); nothing measured\n", stderr);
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
