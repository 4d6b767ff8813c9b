// What the screens that show a peer's text cost for each hostile text of
// TestSupport/HostileTexts.h (colour emoji, a joined emoji chain, unbroken
// CJK, bidi overrides, a 5,000-character name):
//
// - MessageRow: a row of the messages list made and painted (First), painted
//   again as a hover or a scroll does (Repaint), and painted at a new width
//   as a window resize does (Resize); "layouts" counts the row's cuts.
//   RowCutPerPaint is what the row did before: it cut the whole shown title
//   and summary on every paint.
// - TextOpen and TextRepaint: a notice's detail body and a ticket's message,
//   as the models bound them, made, measured for the card's width and painted
//   (Open), then painted again (Repaint); and as they were before (the notice
//   bounded in units only, the ticket's message whole in a wrapped QLabel).
// - DeviceName: a device's name in the devices page's label, made and
//   painted at a width, and at forty widths, as a window dragged wider does
//   (FortyWidths); and as it was (a plain label of the whole name, cut again
//   at each width).
//
// Each benchmark also reports the process's resident size after it ("rss MB").
// Runs on the offscreen platform unless a display is given; the figures that
// count are on a display (scripts/with-xvfb), where colour glyphs are drawn.

#include "bench/BenchResidentSize.h"
#include "CoreKit/BoundedText.h"
#include "CoreKit/DisplayText.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBreakingLabel.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "SettingsFeature/Messages/MessagesListModel.h"
#include "SettingsFeature/Messages/MessagesModel.h"
#include "SettingsFeature/Support/SupportTicketsModel.h"
#include "SettingsFeature/Views/Messages/MessagesPageView.h"
#include "TestSupport/HostileTexts.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr int peerTextBenchRowWidth = 376;
constexpr int peerTextBenchDetailWidth = 516;

const qiv::test::HostileText& peerTextBenchText(const benchmark::State& state) {
    return qiv::test::hostileTexts()[static_cast<std::size_t>(state.range(0))];
}

void peerTextBenchDone(benchmark::State& state) {
    state.SetLabel(peerTextBenchText(state).name);
    state.counters["rss MB"] = qiv::bench::residentMB();
}

qiv::MessagesListRow peerTextBenchRow(const QString& text) {
    qiv::MessagesListRow row;
    row.key = QStringLiteral("n");
    row.item.id = "n";
    row.item.title = text.toStdString();
    row.item.body = text.toStdString();
    row.unread = true;
    row.time = QStringLiteral("11:55");
    row.title = qiv::MessagesModel::rowTitle(row.item);
    row.summary = qiv::MessagesModel::summary(row.item);
    return row;
}

void peerTextBenchPaint(QWidget& widget, QImage& image) {
    if (image.size() != widget.size()) image = QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void MessageRowFirst(benchmark::State& state) {
    const qiv::MessagesListRow row = peerTextBenchRow(peerTextBenchText(state).text);
    QImage image;
    for (auto _ : state) {
        qiv::MessageRow shown(row, {});
        shown.resize(peerTextBenchRowWidth, qiv::MessageRow::rowHeight);
        peerTextBenchPaint(shown, image);
    }
    peerTextBenchDone(state);
}

void MessageRowRepaint(benchmark::State& state) {
    qiv::MessageRow shown(peerTextBenchRow(peerTextBenchText(state).text), {});
    shown.resize(peerTextBenchRowWidth, qiv::MessageRow::rowHeight);
    QImage image;
    peerTextBenchPaint(shown, image);
    for (auto _ : state) peerTextBenchPaint(shown, image);
    state.counters["layouts"] = shown.layoutCount();
    peerTextBenchDone(state);
}

void MessageRowResize(benchmark::State& state) {
    qiv::MessageRow shown(peerTextBenchRow(peerTextBenchText(state).text), {});
    QImage image;
    int step = 0;
    for (auto _ : state) {
        shown.resize(peerTextBenchRowWidth + 200 + (step++ % 400), qiv::MessageRow::rowHeight);
        peerTextBenchPaint(shown, image);
    }
    peerTextBenchDone(state);
}

// The row's paint before: the whole shown title and summary cut on every paint.
void RowCutPerPaint(benchmark::State& state) {
    qiv::OperationsContent item;
    item.title = peerTextBenchText(state).text.toStdString();
    item.body = item.title;
    const QString title = qiv::MessagesModel::shownTitle(item);
    const QString body = qiv::MessagesModel::shownBody(item);
    QImage image(peerTextBenchRowWidth, qiv::MessageRow::rowHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        const QFont titleFont = qiv::QivTypography::bodyMedium.font();
        painter.setFont(titleFont);
        painter.drawText(QRect(64, 12, 250, 20), Qt::AlignVCenter,
                         QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, 250));
        const QFont captionFont = qiv::QivTypography::caption.font();
        painter.setFont(captionFont);
        painter.drawText(
            QRect(64, 35, 300, 17), Qt::AlignVCenter,
            QFontMetrics(captionFont).elidedText(body.section(QLatin1Char('\n'), 0, 0), Qt::ElideRight, 300));
    }
    peerTextBenchDone(state);
}

// The surfaces of a long text, as they are and as they were: the notice's
// detail, bounded in units only; a ticket's message, unbounded in a wrapped,
// selectable QLabel.
enum class PeerTextBenchSurface { Notice, Ticket, NoticeBefore, TicketBefore };

const char* peerTextBenchSurfaceName(PeerTextBenchSurface surface) {
    switch (surface) {
        case PeerTextBenchSurface::Notice: return "notice detail: ";
        case PeerTextBenchSurface::Ticket: return "ticket message: ";
        case PeerTextBenchSurface::NoticeBefore: return "notice detail before: ";
        case PeerTextBenchSurface::TicketBefore: return "ticket message before: ";
    }
    return "";
}

std::unique_ptr<QLabel> peerTextBenchOpen(const benchmark::State& state) {
    const auto surface = static_cast<PeerTextBenchSurface>(state.range(1));
    const std::string raw = peerTextBenchText(state).text.toStdString();
    qiv::OperationsContent item;
    item.body = raw;
    std::unique_ptr<QLabel> label;
    switch (surface) {
        case PeerTextBenchSurface::Notice:
            label = std::make_unique<qiv::QivBreakingLabel>(qiv::MessagesModel::shownBody(item));
            break;
        case PeerTextBenchSurface::Ticket:
            label = std::make_unique<qiv::QivBreakingLabel>(
                qiv::SupportTicketsModel::shownMessage(qiv::OperationsTicketMessage{.text = raw}));
            break;
        case PeerTextBenchSurface::NoticeBefore:
            label = std::make_unique<qiv::QivBreakingLabel>(
                qiv::boundedText(raw, &qiv::displayText::withoutDropped,
                                 qiv::TextBound{.characters = 6000, .units = 12000}, QStringLiteral("…")));
            break;
        case PeerTextBenchSurface::TicketBefore:
            label = std::make_unique<QLabel>(QString::fromStdString(raw));
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            break;
    }
    qiv::qivTextStyle(*label, qiv::QivTypography::body);
    label->resize(peerTextBenchDetailWidth, label->heightForWidth(peerTextBenchDetailWidth));
    return label;
}

void peerTextBenchRender(QLabel& label, QImage& image) {
    // What the scroll area paints: the card's first screen.
    if (image.isNull()) image = QImage(peerTextBenchDetailWidth, 600, QImage::Format_ARGB32_Premultiplied);
    label.render(&image, {}, QRegion(0, 0, peerTextBenchDetailWidth, 600));
    benchmark::DoNotOptimize(image.constBits());
}

void TextOpen(benchmark::State& state) {
    QImage image;
    for (auto _ : state) {
        auto label = peerTextBenchOpen(state);
        peerTextBenchRender(*label, image);
    }
    peerTextBenchDone(state);
    state.SetLabel(std::string(peerTextBenchSurfaceName(static_cast<PeerTextBenchSurface>(state.range(1)))) +
                   peerTextBenchText(state).name);
}

void TextRepaint(benchmark::State& state) {
    auto label = peerTextBenchOpen(state);
    QImage image;
    for (auto _ : state) peerTextBenchRender(*label, image);
    if (auto* breaking = dynamic_cast<qiv::QivBreakingLabel*>(label.get())) {
        state.counters["layouts"] = breaking->layoutCount();
    }
    peerTextBenchDone(state);
    state.SetLabel(std::string(peerTextBenchSurfaceName(static_cast<PeerTextBenchSurface>(state.range(1)))) +
                   peerTextBenchText(state).name);
}

QString peerTextBenchName(const benchmark::State& state) {
    return qiv::boundedText(peerTextBenchText(state).text.toStdString(), &qiv::displayText::singleLine, qiv::nameBound,
                            QStringLiteral("…"));
}

// The devices page's name label, and what it was: a plain label of the whole
// name, measured by its layout and cut again on every resize.
std::unique_ptr<QLabel> peerTextBenchNameLabel(const benchmark::State& state) {
    std::unique_ptr<QLabel> label;
    if (state.range(1) != 0) {
        label = std::make_unique<QLabel>(peerTextBenchText(state).text);
        label->setTextFormat(Qt::PlainText);
    } else {
        label = std::make_unique<qiv::QivElidedLabel>(peerTextBenchName(state));
    }
    qiv::qivTextStyle(*label, qiv::QivTypography::bodyMedium);
    return label;
}

void peerTextBenchNameAt(QLabel& label, int width, bool before, QImage& image) {
    label.resize(width, label.sizeHint().height());
    if (before) {
        const QString whole = label.property("whole").toString();
        label.setText(label.fontMetrics().elidedText(whole.isEmpty() ? label.text() : whole, Qt::ElideRight, width));
        if (whole.isEmpty()) label.setProperty("whole", label.text());
    }
    peerTextBenchPaint(label, image);
}

void DeviceName(benchmark::State& state) {
    QImage image;
    const bool before = state.range(1) != 0;
    for (auto _ : state) {
        auto label = peerTextBenchNameLabel(state);
        if (before) label->setProperty("whole", label->text());
        peerTextBenchNameAt(*label, 480, before, image);
    }
    peerTextBenchDone(state);
    state.SetLabel(std::string(before ? "before: " : "") + peerTextBenchText(state).name);
}

void DeviceNameFortyWidths(benchmark::State& state) {
    QImage image;
    const bool before = state.range(1) != 0;
    for (auto _ : state) {
        auto label = peerTextBenchNameLabel(state);
        if (before) label->setProperty("whole", label->text());
        for (int width = 300; width < 700; width += 10) peerTextBenchNameAt(*label, width, before, image);
    }
    peerTextBenchDone(state);
    state.SetLabel(std::string(before ? "before: " : "") + peerTextBenchText(state).name);
}

constexpr int peerTextBenchTexts = 5;

BENCHMARK(MessageRowFirst)->DenseRange(0, peerTextBenchTexts - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(MessageRowRepaint)->DenseRange(0, peerTextBenchTexts - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(MessageRowResize)->DenseRange(0, peerTextBenchTexts - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(RowCutPerPaint)->DenseRange(0, peerTextBenchTexts - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(TextOpen)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(TextRepaint)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceName)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceNameFortyWidths)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (qiv::test::hostileTexts().size() != peerTextBenchTexts) return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
