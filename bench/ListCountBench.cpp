// What a list a peer sends costs by its count: a ticket's conversation of 5
// and 5,000 messages of an ordinary length, 300 of the longest the bound
// allows (of Chinese characters; of as many different colour emoji as it
// keeps, between words), and one of a flood (7 MB of bad bytes, each read
// as U+FFFD, or of "a"), shown in a view of one size.
//
// - ConversationOpen: the view made, shown and painted (what opening the
//   ticket costs); ConversationResize: a new width and a paint, as a window
//   resize does; ConversationEnd: from the top to the end and back (End and
//   Home); each with the process's resident size after it ("rss MB") and
//   the bubbles made ("bubbles"). A resize also gives how many times a bubble
//   shown throughout broke its lines a resize ("breakings a bubble", 1 when
//   the measuring, the layout and the paint share one breaking).
// - The "before" rows: the same messages as the conversation used to show
//   them, one bubble with a breaking label each, all in a scroll area at once
//   (only 5 and 300 of them: 5,000 took minutes).
// - KeyedRefresh: a keyed list model (the devices list's) given its rows again
//   with one value changed, as a reload of a page brings them; "moved" gives
//   them with one row moved from the end to the front.
// - KeyedNewOrder: the same rows given again in another order (shuffled, and
//   reversed), as a list sorted by last activity comes back, or with every
//   other row new ("half new": the same half kept each time, the other
//   replaced by rows not seen before), with the rows in sight of a shown view
//   following them ("model" alone, or "model + view").
//
// Runs on the offscreen platform unless a display is given; the figures that
// count are on a display (scripts/with-xvfb).

#include "CoreKit/BoundedText.h"
#include "CoreKit/KeyedListModel.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBreakingLabel.h"
#include "DesignKit/Views/QivRowsInSight.h"
#include "DomainKit/Operations/OperationsTicket.h"
#include "SettingsFeature/Support/SupportTicketsModel.h"
#include "SettingsFeature/Views/Support/TicketMessagesView.h"
#include "bench/BenchResidentSize.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

constexpr int listCountBenchWidth = 472;
constexpr int listCountBenchHeight = 440;

// Colour emoji, each a glyph of its own, between short words: more than the
// conversation bound keeps of them.
std::string listCountBenchEmoji() {
    QString text;
    for (char32_t code = 0x1F300; text.size() < 4000; ++code) {
        text += QString::fromUcs4(&code, 1);
        if (code % 8 == 0) text += QStringLiteral(" 你好 ");
    }
    return text.toStdString();
}

// A reply of 7 MB of bad bytes as the reader makes it, each byte a U+FFFD (3), or 7 MB of "a" (4).
std::string listCountBenchFlood(int kind) {
    constexpr std::size_t flood = std::size_t(7) << 20;
    if (kind == 4) return std::string(flood, 'a');
    std::string text;
    text.reserve(flood * 3);
    for (std::size_t i = 0; i < flood; ++i) text += "\xEF\xBF\xBD";
    return text;
}

// range(0): the count; range(1): 1 for the longest text the bound allows, 2 for
// the most colour emoji it allows, 3 and 4 for a flood (listCountBenchFlood).
std::vector<qiv::OperationsTicketMessage> listCountBenchMessages(const benchmark::State& state) {
    const int characters = state.range(1) == 1 ? int(qiv::conversationMessageBound.characters) : 300;
    const std::string text = state.range(1) >= 3   ? listCountBenchFlood(int(state.range(1)))
                             : state.range(1) == 2 ? listCountBenchEmoji()
                                                   : QString(characters, QChar(u'\u6C49')).toStdString();
    std::vector<qiv::OperationsTicketMessage> messages;
    for (int i = 0; i < int(state.range(0)); ++i) {
        qiv::OperationsTicketMessage message;
        message.role =
            i % 2 ? qiv::OperationsTicketMessage::Role::support() : qiv::OperationsTicketMessage::Role::user();
        message.text = std::to_string(i) + " " + text;
        messages.push_back(std::move(message));
    }
    return messages;
}

void listCountBenchDone(benchmark::State& state, int bubbles) {
    static const char* const kinds[] = {" messages", " longest", " longest emoji", " of 7 MB bad bytes",
                                        " of 7 MB of a"};
    state.SetLabel(std::to_string(state.range(0)) + kinds[state.range(1)]);
    state.counters["rss MB"] = qiv::bench::residentMB();
    state.counters["bubbles"] = bubbles;
}

// Painted as a frame is, and what scrolled away deleted, as the event loop would.
void listCountBenchPaint(QWidget& widget, QImage& image) {
    if (image.size() != widget.size()) image = QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void listCountBenchKey(QWidget& widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

void ConversationOpen(benchmark::State& state) {
    const auto messages = listCountBenchMessages(state);
    QImage image;
    int bubbles = 0;
    for (auto _ : state) {
        qiv::TicketMessagesView view(messages);
        view.resize(listCountBenchWidth, listCountBenchHeight);
        view.show();
        listCountBenchPaint(view, image);
        bubbles = view.bubblesMade();
    }
    listCountBenchDone(state, bubbles);
}

// The breaking labels shown in `view`, each with how many times it has broken its lines.
std::vector<std::pair<QPointer<qiv::QivBreakingLabel>, int>> listCountBenchBreakings(const QWidget& view) {
    std::vector<std::pair<QPointer<qiv::QivBreakingLabel>, int>> labels;
    for (QLabel* label : view.findChildren<QLabel*>())
        if (auto* text = dynamic_cast<qiv::QivBreakingLabel*>(label)) labels.emplace_back(text, text->layoutCount());
    return labels;
}

void ConversationResize(benchmark::State& state) {
    qiv::TicketMessagesView view(listCountBenchMessages(state));
    view.resize(listCountBenchWidth, listCountBenchHeight);
    view.show();
    QImage image;
    // Opened and painted first: shaping the texts is the opening's cost, and
    // in the first resize it weighed the more the fewer resizes a run fitted.
    listCountBenchPaint(view, image);
    const auto before = listCountBenchBreakings(view);
    int step = 0;
    for (auto _ : state) {
        view.resize(listCountBenchWidth + 100 + (step++ % 300), listCountBenchHeight);
        listCountBenchPaint(view, image);
    }
    listCountBenchDone(state, view.bubblesMade());
    // A bubble shown throughout breaks its lines once a resize; more is a second breaking.
    int kept = 0;
    double breakings = 0;
    for (const auto& [label, count] : before) {
        if (!label || label->layoutCount() < count) continue;
        ++kept;
        breakings += label->layoutCount() - count;
    }
    state.counters["breakings a bubble"] = kept == 0 ? 0 : breakings / kept / double(state.iterations());
}

void ConversationEnd(benchmark::State& state) {
    qiv::TicketMessagesView view(listCountBenchMessages(state));
    view.resize(listCountBenchWidth, listCountBenchHeight);
    view.show();
    QImage image;
    for (auto _ : state) {
        listCountBenchKey(view, Qt::Key_End);
        listCountBenchPaint(view, image);
        listCountBenchKey(view, Qt::Key_Home);
        listCountBenchPaint(view, image);
    }
    listCountBenchDone(state, view.bubblesMade());
}

// The conversation as it was: every bubble made and laid out at once.
std::unique_ptr<QScrollArea> listCountBenchBefore(const std::vector<qiv::OperationsTicketMessage>& messages) {
    auto* bubbles = new QWidget;
    auto* stack = new QVBoxLayout(bubbles);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    for (const auto& message : messages) {
        auto* bubble = new QWidget;
        auto* lines = new QVBoxLayout(bubble);
        lines->setContentsMargins(14, 14, 14, 14);
        lines->setSpacing(6);
        lines->addWidget(new QLabel(QStringLiteral("我")));
        auto* text = new qiv::QivBreakingLabel(qiv::SupportTicketsModel::shownMessage(message));
        qiv::qivTextStyle(*text, qiv::QivTypography::body);
        lines->addWidget(text);
        stack->addWidget(bubble);
    }
    stack->addStretch(1);
    auto area = std::make_unique<QScrollArea>();
    area->setWidgetResizable(true);
    area->setWidget(bubbles);
    return area;
}

void ConversationOpenBefore(benchmark::State& state) {
    const auto messages = listCountBenchMessages(state);
    QImage image;
    for (auto _ : state) {
        auto area = listCountBenchBefore(messages);
        area->resize(listCountBenchWidth, listCountBenchHeight);
        area->show();
        listCountBenchPaint(*area, image);
    }
    listCountBenchDone(state, int(messages.size()));
}

void ConversationResizeBefore(benchmark::State& state) {
    const auto messages = listCountBenchMessages(state);
    auto area = listCountBenchBefore(messages);
    area->resize(listCountBenchWidth, listCountBenchHeight);
    area->show();
    QImage image;
    // As ConversationResize: opened and painted first.
    QApplication::processEvents();
    listCountBenchPaint(*area, image);
    int step = 0;
    for (auto _ : state) {
        area->resize(listCountBenchWidth + 100 + (step++ % 300), listCountBenchHeight);
        QApplication::processEvents();
        listCountBenchPaint(*area, image);
    }
    listCountBenchDone(state, int(messages.size()));
}

struct ListCountBenchRow {
    QString key;
    int value = 0;
    bool operator==(const ListCountBenchRow&) const = default;
};

class ListCountBenchRows : public qiv::KeyedListModel<ListCountBenchRow> {
public:
    using KeyedListModel::replace;
    QVariant data(const QModelIndex&, int) const override { return {}; }
};

// range(0): the count; range(1): 1 to move the last row to the front.
void KeyedRefresh(benchmark::State& state) {
    std::vector<ListCountBenchRow> rows;
    for (int i = 0; i < int(state.range(0)); ++i) rows.push_back({QStringLiteral("device-%1").arg(i), i});
    ListCountBenchRows model;
    model.replace(rows);
    int step = 0;
    for (auto _ : state) {
        std::vector<ListCountBenchRow> next = rows;
        ++step;
        next[std::size_t(step) % next.size()].value = -step;
        if (state.range(1) != 0 && step % 2 == 0) std::rotate(next.begin(), next.end() - 1, next.end());
        model.replace(std::move(next));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetLabel(std::to_string(state.range(0)) + (state.range(1) ? " rows, one moved" : " rows"));
}

// range(0): the count; range(1): 0 shuffled, 1 reversed, 2 every other row new;
// range(2): 1 with a shown view following.
void KeyedNewOrder(benchmark::State& state) {
    std::vector<ListCountBenchRow> rows;
    for (int i = 0; i < int(state.range(0)); ++i) rows.push_back({QStringLiteral("device-%1").arg(i), i});
    ListCountBenchRows model;
    model.replace(rows);
    std::unique_ptr<QScrollArea> area;
    if (state.range(2) != 0) {
        area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        area->resize(listCountBenchWidth, listCountBenchHeight);
        auto* column = new qiv::QivRowsInSight<ListCountBenchRow, QLabel>(
            model, *area, 56,
            [](const ListCountBenchRow& row, QWidget* parent) { return new QLabel(row.key, parent); });
        area->setWidget(column);
        area->show();
        QApplication::processEvents();
    }
    std::mt19937 random(7);
    int fresh = 0;
    for (auto _ : state) {
        std::vector<ListCountBenchRow> next = model.rows();
        if (state.range(1) == 0)
            std::shuffle(next.begin(), next.end(), random);
        else if (state.range(1) == 1)
            std::reverse(next.begin(), next.end());
        else
            for (std::size_t i = 1; i < next.size(); i += 2) next[i] = {QStringLiteral("new-%1").arg(fresh++), 0};
        model.replace(std::move(next));
        if (area) QApplication::processEvents();
        benchmark::DoNotOptimize(model.rowCount());
    }
    static const char* const kinds[] = {" rows shuffled", " rows reversed", " rows half new"};
    state.SetLabel(std::to_string(state.range(0)) + kinds[state.range(1)] + (state.range(2) ? ", model + view" : ", model"));
}

}  // namespace

BENCHMARK(KeyedNewOrder)->ArgsProduct({{5, 5000}, {0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(KeyedNewOrder)->Args({20000, 2, 0})->Args({20000, 2, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(KeyedRefresh)->ArgsProduct({{5, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(ConversationOpen)
    ->Args({5, 0})
    ->Args({5000, 0})
    ->Args({300, 1})
    ->Args({300, 2})
    ->Args({1, 3})
    ->Args({1, 4})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ConversationResize)
    ->Args({5, 0})
    ->Args({5000, 0})
    ->Args({300, 1})
    ->Args({300, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ConversationEnd)
    ->Args({5, 0})
    ->Args({5000, 0})
    ->Args({300, 1})
    ->Args({300, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ConversationOpenBefore)->Args({5, 0})->Args({300, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ConversationResizeBefore)->Args({5, 0})->Args({300, 1})->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
