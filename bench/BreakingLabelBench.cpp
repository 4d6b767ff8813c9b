// The label that shows support chat answers and notices, against a plain
// word-wrapped QLabel of the same text, at the chat bubble's text width:
//
// - FirstLayout: making the label, measuring its height for the width and
//   painting it once (what opening a notice or receiving an answer costs).
// - Repaint: painting the label again (what scrolling, a click in the text or
//   a window expose costs); "layouts" counts the breaking label's layouts over
//   all repaints, which stays 1.
// - Resize: measuring and painting the label at a new width, each time one it
//   was not shown at just before (what a window resize costs each message in
//   sight); "shapings" counts how often the breaking label shaped its text,
//   which stays 1.
//
// Texts: the longest answer the chat keeps, 6,000 unbroken characters; the
// longest notice body the messages model keeps, of unbroken characters and of
// emoji (two UTF-16 units each); a conversation message of as many different
// colour emoji as its bound keeps, between words. A plain QLabel cannot break the unbroken run
// and shows it as one cut line; it is the floor of what any label costs.
//
// Runs on the offscreen platform unless a display is given.

#include "CoreKit/BoundedText.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBreakingLabel.h"
#include "SettingsFeature/Messages/MessagesModel.h"
#include "SettingsFeature/Support/SupportChatModel.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

namespace {

constexpr int breakingLabelBenchWidth = 256;

struct BreakingLabelBenchText {
    const char* name;
    QString text;
};

// What the chat and the messages model show of a huge answer and notice:
// the same bounds and cut notes (the notice's cleaning leaves these texts as
// they are).
const std::array<BreakingLabelBenchText, 4>& breakingLabelBenchTexts() {
    static const std::array<BreakingLabelBenchText, 4> texts = [] {
        using qiv::SettingsStrings;
        const QString unbroken(200000, QLatin1Char('x'));
        const QString emoji = QString::fromUtf8("😀").repeated(10000);
        // Faces, animals, food and travel: each a glyph of its own to load.
        QString varied;
        for (char32_t emojiCode = 0x1F300; varied.size() < 20000; ++emojiCode) {
            if (emojiCode > 0x1F6C5) emojiCode = 0x1F300;
            varied += QString::fromUcs4(&emojiCode, 1);
            if (emojiCode % 8 == 0) varied += QStringLiteral(" 你好 ");
        }
        return std::array<BreakingLabelBenchText, 4>{{
            {"answer",
             qiv::boundedText(unbroken, qiv::SupportChatModel::answerBound, SettingsStrings::chatAnswerCut())},
            {"notice", qiv::boundedText(unbroken, qiv::MessagesModel::bodyBound, SettingsStrings::messageBodyCut())},
            {"emoji-notice", qiv::boundedText(emoji, qiv::MessagesModel::bodyBound, SettingsStrings::messageBodyCut())},
            {"emoji-message", qiv::boundedText(varied, qiv::conversationMessageBound, QString())},
        }};
    }();
    return texts;
}

std::unique_ptr<QLabel> breakingLabelBenchMake(bool breaking, const QString& text) {
    std::unique_ptr<QLabel> label;
    if (breaking) {
        label = std::make_unique<qiv::QivBreakingLabel>(text);
    } else {
        label = std::make_unique<QLabel>(text);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    qiv::qivTextStyle(*label, qiv::QivTypography::caption);
    label->resize(breakingLabelBenchWidth, label->heightForWidth(breakingLabelBenchWidth));
    return label;
}

void breakingLabelBenchPaint(QLabel& label, QImage& image) {
    if (image.size() != label.size()) image = QImage(label.size(), QImage::Format_ARGB32_Premultiplied);
    label.render(&image);
}

void breakingLabelBenchName(benchmark::State& state) {
    const auto& text = breakingLabelBenchTexts()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(state.range(1) ? "QivBreakingLabel " : "QLabel ") + text.name + " (" +
                   std::to_string(text.text.size()) + " units)");
}

void FirstLayout(benchmark::State& state) {
    const QString& text = breakingLabelBenchTexts()[static_cast<std::size_t>(state.range(0))].text;
    QImage image;
    for (auto _ : state) {
        std::unique_ptr<QLabel> label = breakingLabelBenchMake(state.range(1) != 0, text);
        breakingLabelBenchPaint(*label, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    breakingLabelBenchName(state);
}

void Repaint(benchmark::State& state) {
    const QString& text = breakingLabelBenchTexts()[static_cast<std::size_t>(state.range(0))].text;
    std::unique_ptr<QLabel> label = breakingLabelBenchMake(state.range(1) != 0, text);
    QImage image;
    breakingLabelBenchPaint(*label, image);
    for (auto _ : state) {
        breakingLabelBenchPaint(*label, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    if (auto* breaking = dynamic_cast<qiv::QivBreakingLabel*>(label.get())) {
        state.counters["layouts"] = breaking->layoutCount();
    }
    breakingLabelBenchName(state);
}

void Resize(benchmark::State& state) {
    const QString& text = breakingLabelBenchTexts()[static_cast<std::size_t>(state.range(0))].text;
    std::unique_ptr<QLabel> label = breakingLabelBenchMake(state.range(1) != 0, text);
    QImage image;
    breakingLabelBenchPaint(*label, image);
    // More widths than the label keeps sizes for, as a dragged window edge gives.
    int step = 0;
    for (auto _ : state) {
        const int width = breakingLabelBenchWidth + 8 * (1 + step++ % 8);
        label->resize(width, label->heightForWidth(width));
        breakingLabelBenchPaint(*label, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    if (auto* breaking = dynamic_cast<qiv::QivBreakingLabel*>(label.get())) {
        state.counters["shapings"] = breaking->shapingCount();
    }
    breakingLabelBenchName(state);
}

BENCHMARK(FirstLayout)->ArgsProduct({{0, 1, 2, 3}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(Repaint)->ArgsProduct({{0, 1, 2, 3}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(Resize)->ArgsProduct({{0, 1, 2, 3}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    qiv::qivApplyApplicationFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
