// The card shadow's cost, painted into a window-sized image as a view paints
// it (the part of a card outside the window clipped away):
//
// - FirstPaint: a card shadow painted for the first time (each iteration
//   takes a colour of its own, so nothing is cached yet), for a 100 × 100
//   card and a 3,000 × 30,000 one.
// - Repaint: the same card painted again.
// - FortyWidths: one 2,000-high card painted at forty widths from 900 to
//   1,290, as a window resized through them paints it.
//
// Memory: "peak_MiB" is how far the resident set rose above where it stood
// before the iteration at its highest, "retained_MiB" what it kept after the
// loop, "cache_KiB" what the painter's cache holds then. Runs on the offscreen platform unless a display is given.

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivShadows.h"

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr double shadowBenchRadius = 16;
const QSize shadowBenchWindow(1400, 1000);

// A line of /proc/self/status in MiB (VmRSS, VmHWM).
double shadowBenchStatusMiB(const QByteArray& name) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// Sets the peak resident set back to the present one.
void shadowBenchResetPeak() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) file.write("5");
}

// The card shadow in a colour of its own, so that its first paint finds
// nothing cached.
qiv::QivShadowStyle shadowBenchStyle(int variant) {
    qiv::QivShadowStyle style = qiv::QivShadows::card();
    for (qiv::QivShadowLayer& layer : style.layers) {
        const std::uint32_t red = (layer.color.red() + variant) % 256;
        const std::uint32_t green = (layer.color.green() + variant / 256) % 256;
        layer.color.rgba = red << 24 | green << 16 | (layer.color.rgba & 0xFFFF);
    }
    return style;
}

void shadowBenchPaint(QImage& window, QSizeF card, const qiv::QivShadowStyle& style) {
    const QMarginsF margins = qiv::QivShadowPainter::margins(style);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(margins.left(), margins.top()), card), shadowBenchRadius, shadowBenchRadius);
    QPainter painter(&window);
    painter.setRenderHint(QPainter::Antialiasing);
    qiv::QivShadowPainter::paint(painter, shape, style);
}

struct ShadowBenchMemory {
    double before = shadowBenchStatusMiB("VmRSS");
    double peak = 0;

    void startIteration() {
        shadowBenchResetPeak();
        before = std::min(before, shadowBenchStatusMiB("VmRSS"));
    }
    void endIteration() { peak = std::max(peak, shadowBenchStatusMiB("VmHWM") - before); }
    void report(benchmark::State& state) const {
        state.counters["peak_MiB"] = peak;
        state.counters["retained_MiB"] = shadowBenchStatusMiB("VmRSS") - before;
        state.counters["cache_KiB"] = double(qiv::QivShadowPainter::cacheUse().bytes) / 1024;
    }
};

QSizeF shadowBenchCard(const benchmark::State& state) {
    return {double(state.range(0)), double(state.range(1))};
}

int shadowBenchVariant = 0;

// Each iteration paints the cards `widths` gives in a colour not seen yet.
template <typename Widths>
void shadowBenchFirstPaints(benchmark::State& state, Widths widths) {
    QImage window(shadowBenchWindow, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::white);
    ShadowBenchMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        const qiv::QivShadowStyle style = shadowBenchStyle(++shadowBenchVariant);
        memory.startIteration();
        state.ResumeTiming();
        widths([&](QSizeF card) { shadowBenchPaint(window, card, style); });
        memory.endIteration();
    }
    memory.report(state);
}

void FirstPaint(benchmark::State& state) {
    shadowBenchFirstPaints(state, [&](const auto& paint) { paint(shadowBenchCard(state)); });
}

void Repaint(benchmark::State& state) {
    QImage window(shadowBenchWindow, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::white);
    const qiv::QivShadowStyle style = shadowBenchStyle(++shadowBenchVariant);
    shadowBenchPaint(window, shadowBenchCard(state), style);
    ShadowBenchMemory memory;
    for (auto _ : state) {
        memory.startIteration();
        shadowBenchPaint(window, shadowBenchCard(state), style);
        memory.endIteration();
    }
    memory.report(state);
}

void FortyWidths(benchmark::State& state) {
    shadowBenchFirstPaints(state, [](const auto& paint) {
        for (int width = 900; width < 1300; width += 10) paint(QSizeF(width, 2000));
    });
}

BENCHMARK(FirstPaint)->Args({100, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(FirstPaint)->Args({3000, 30000})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Repaint)->Args({100, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(Repaint)->Args({3000, 30000})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(FortyWidths)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
