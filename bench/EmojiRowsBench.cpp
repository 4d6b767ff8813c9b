// What 5,000 rows of the devices page's texts cost scrolled to their end by
// the wheel, three rows a click, and back up again: each row made with its
// name and detail labels as it comes into sight (one row beyond each edge),
// the rows in sight painted after each click, and a row that leaves sight
// deleted, as the page does with its rows. Names of a dozen colour emoji,
// unlike their neighbours' (as the development backend's hostile seed names
// its devices), of twelve joined pairs of emoji each found nowhere else in
// the list (its unique-emoji names: no character comes twice, so no cache of
// characters helps), or ordinary names; with the page's label, and with a
// plain QLabel, which shapes its whole text for every row made; the unique
// names also in rows so narrow that each is cut, where the page's label
// shapes only the emoji it shows.
//
// Reports the CPU of each pass per row ("down ms/row", "up ms/row": rows
// coming back into sight), the emoji shaped anew in each ("down shapings",
// "up shapings"; an emoji is shaped once, to measure it, and drawn from
// that), the cached emoji images' size ("images MB") and the process's
// resident size after the scroll ("rss MB") and its growth over the scroll
// ("rss growth MB").
// Runs on the offscreen platform unless a display is given; the figures that
// count are on a display (scripts/with-xvfb), where colour glyphs are drawn.

#include "DesignKit/Painting/QivPictographs.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "DevBackend/HostileSeed.h"
#include "bench/BenchResidentSize.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr int emojiRowsBenchCount = 5000;
constexpr int emojiRowsBenchRowHeight = 72;
constexpr int emojiRowsBenchWidth = 640;  // the page's rows in a window 1280 wide
// The rows of a window 900 wide, where a name of two dozen emoji is cut after about half of them.
constexpr int emojiRowsBenchNarrowWidth = 420;
constexpr int emojiRowsBenchViewport = 560;
constexpr int emojiRowsBenchClick = 3 * emojiRowsBenchRowHeight;

double emojiRowsBenchCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

enum class EmojiRowsBenchNames { Ordinary, Emoji, UniqueEmoji };

// The name the hostile seed gives device `i`: a dozen colour emoji.
QString emojiRowsBenchName(int i, EmojiRowsBenchNames names) {
    if (names == EmojiRowsBenchNames::Ordinary) return QStringLiteral("设备 %1").arg(i);
    if (names == EmojiRowsBenchNames::UniqueEmoji)
        return QString::fromStdString(qiv::devbackend::hostile::uniqueEmojiName(std::size_t(i)));
    QString name;
    for (int k = 0; k < 12; ++k) {
        const char32_t code = U'\U0001F300' + char32_t((i * 5 + k * 71) % 0x350);
        name += QString::fromUcs4(&code, 1);
    }
    return name;
}

// A device's row: its name over its detail, cut to the row's width.
std::unique_ptr<QWidget> emojiRowsBenchRow(int i, EmojiRowsBenchNames emoji, bool plainLabels, int width) {
    auto row = std::make_unique<QWidget>();
    auto* texts = new QVBoxLayout(row.get());
    texts->setContentsMargins(58, 0, 66, 0);
    texts->setSpacing(3);
    const QString detail = QStringLiteral("14.5 · 1.4.0 · %1 分钟前").arg(i + 1);
    QLabel* name = nullptr;
    QLabel* line = nullptr;
    if (plainLabels) {
        name = new QLabel(emojiRowsBenchName(i, emoji), row.get());
        line = new QLabel(detail, row.get());
        name->setTextFormat(Qt::PlainText);
        line->setTextFormat(Qt::PlainText);
    } else {
        name = new qiv::QivElidedLabel(emojiRowsBenchName(i, emoji), Qt::ElideRight, row.get());
        line = new qiv::QivElidedLabel(detail, Qt::ElideLeft, row.get());
    }
    qiv::qivTextStyle(*name, qiv::QivTypography::bodyMedium);
    qiv::qivTextStyle(*line, qiv::QivTypography::caption);
    texts->addStretch(1);
    texts->addWidget(name);
    texts->addWidget(line);
    texts->addStretch(1);
    row->setFixedSize(width, emojiRowsBenchRowHeight);
    return row;
}

// The rows in sight of a viewport scrolled to `top`, made and dropped as they come and go, and painted.
struct EmojiRowsBenchList {
    EmojiRowsBenchNames emoji;
    bool plainLabels;
    int width;
    std::map<int, std::unique_ptr<QWidget>> made;
    QImage frame{emojiRowsBenchWidth, emojiRowsBenchViewport, QImage::Format_ARGB32_Premultiplied};

    void show(int top) {
        const int first = std::max(0, top / emojiRowsBenchRowHeight - 1);
        const int last =
            std::min(emojiRowsBenchCount - 1, (top + emojiRowsBenchViewport) / emojiRowsBenchRowHeight + 1);
        std::erase_if(made, [&](const auto& kept) { return kept.first < first || kept.first > last; });
        for (int i = first; i <= last; ++i)
            if (!made.contains(i)) made.emplace(i, emojiRowsBenchRow(i, emoji, plainLabels, width));
        frame.fill(Qt::white);
        QPainter painter(&frame);
        for (auto& [i, row] : made)
            row->render(&painter, QPoint(0, i * emojiRowsBenchRowHeight - top), QRegion(), QWidget::DrawChildren);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
};

// range(0): emoji names (1), unique emoji names (2) or ordinary ones (0); range(1): plain QLabels (1) or the
// page's label (0); range(2): the rows' width.
void ScrollToTheEndAndBack(benchmark::State& state) {
    const auto emoji = EmojiRowsBenchNames(state.range(0));
    const bool plainLabels = state.range(1) != 0;
    const int width = int(state.range(2));
    const int end = emojiRowsBenchCount * emojiRowsBenchRowHeight - emojiRowsBenchViewport;
    double down = 0;
    double up = 0;
    double before = 0;
    int shapings = 0;
    int shapingsUp = 0;
    for (auto _ : state) {
        before = qiv::bench::residentMB();
        const int shapedBefore = qiv::QivPictographs::shapings();
        EmojiRowsBenchList list{emoji, plainLabels, width, {}};
        double start = emojiRowsBenchCpuMs();
        for (int top = 0; top < end; top += emojiRowsBenchClick) list.show(top);
        list.show(end);
        down = emojiRowsBenchCpuMs() - start;
        const int shapedDown = qiv::QivPictographs::shapings();
        start = emojiRowsBenchCpuMs();
        for (int top = end; top > 0; top -= emojiRowsBenchClick) list.show(top);
        list.show(0);
        up = emojiRowsBenchCpuMs() - start;
        shapings = shapedDown - shapedBefore;
        shapingsUp = qiv::QivPictographs::shapings() - shapedDown;
    }
    state.counters["down ms/row"] = down / emojiRowsBenchCount;
    state.counters["up ms/row"] = up / emojiRowsBenchCount;
    state.counters["down shapings"] = shapings;
    state.counters["up shapings"] = shapingsUp;
    state.counters["images MB"] = double(qiv::QivPictographs::imageBytes()) / (1 << 20);
    state.counters["rss MB"] = qiv::bench::residentMB();
    state.counters["rss growth MB"] = qiv::bench::residentMB() - before;
    static const char* const kinds[] = {"ordinary names", "emoji names", "unique emoji names"};
    state.SetLabel(std::string(kinds[state.range(0)]) + (plainLabels ? ", plain QLabel" : "") +
                   (width < emojiRowsBenchWidth ? ", cut to a narrow row" : ""));
}

BENCHMARK(ScrollToTheEndAndBack)
    ->ArgsProduct({{1, 2, 0}, {0, 1}, {emojiRowsBenchWidth}})
    ->Args({2, 0, emojiRowsBenchNarrowWidth})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
