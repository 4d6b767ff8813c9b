#include "CoreKit/KeyedListModel.h"
#include "DesignKit/Views/QivMeasuredRowsInSight.h"
#include "DesignKit/Views/QivRowsInSight.h"
#include "DesignKit/Views/QivRowsInSightEngine.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace qiv {
namespace {

void engineTestSettle() {
    for (int turn = 0; turn < 6; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct EngineTestRow {
    QString key;
    int value = 0;
    bool operator==(const EngineTestRow&) const = default;
};

class EngineTestRows final : public KeyedListModel<EngineTestRow> {
public:
    QVariant data(const QModelIndex&, int) const override { return {}; }
    using KeyedListModel<EngineTestRow>::replace;
};

// "a b c" -> rows, each of value 1.
std::vector<EngineTestRow> engineTestRows(const char* keys, int value = 1) {
    std::vector<EngineTestRow> rows;
    for (const QString& key : QString::fromUtf8(keys).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        rows.push_back({key, value});
    return rows;
}

// The keys once each, at their first place.
std::vector<QString> engineTestFirsts(const std::vector<EngineTestRow>& rows) {
    std::vector<QString> keys;
    std::set<QString> seen;
    for (const EngineTestRow& row : rows)
        if (seen.insert(row.key).second) keys.push_back(row.key);
    return keys;
}

constexpr int engineTestRowHeight = 30;

// One kind of rows in sight over the engine, in a 240 × 200 scroll area:
// fixed rows of a model, or a grid of three columns laid out on the engine
// itself (as the node pages' grids do).
class EngineTestHost {
public:
    virtual ~EngineTestHost() = default;
    virtual void set(const std::vector<EngineTestRow>& rows) = 0;
    virtual QWidget& column() = 0;
    virtual int made() const = 0;
    virtual QWidget* widget(const QString& key) const = 0;

    QScrollArea area;

    QScrollBar& bar() { return *area.verticalScrollBar(); }
    void show(QWidget* column) {
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setWidgetResizable(true);
        area.setWidget(column);
        area.resize(240, 200);
        area.show();
        engineTestSettle();
    }
    // The row widgets the column holds, as a user sees them: top to bottom, left to right.
    std::vector<QPushButton*> drawn() {
        const QList<QPushButton*> children = column().findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
        std::vector<QPushButton*> buttons(children.begin(), children.end());
        std::erase_if(buttons, [](QPushButton* button) { return !button->isVisible(); });
        std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        return buttons;
    }
    std::vector<QString> drawnTexts() {
        std::vector<QString> texts;
        for (QPushButton* button : drawn()) texts.push_back(button->text());
        return texts;
    }
};

QPushButton* engineTestButton(const EngineTestRow& row, QWidget* parent) {
    auto* button = new QPushButton(row.key, parent);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

class EngineTestFixedRows final : public EngineTestHost {
public:
    EngineTestFixedRows() {
        rows_ = new QivRowsInSight<EngineTestRow, QPushButton>(model_, area, engineTestRowHeight, &engineTestButton);
        rows_->setFocusOf([](QPushButton& button) { return &button; });
        rows_->setUpdate([](QPushButton& button, const EngineTestRow& row) {
            button.setText(row.key);
            return true;
        });
        show(rows_);
    }
    void set(const std::vector<EngineTestRow>& rows) override { model_.replace(rows); }
    QWidget& column() override { return *rows_; }
    int made() const override { return rows_->made(); }
    QWidget* widget(const QString& key) const override { return rows_->widget(key); }

    EngineTestRows model_;
    QivRowsInSight<EngineTestRow, QPushButton>* rows_ = nullptr;
};

class EngineTestGridColumn final : public QWidget {
public:
    static constexpr int columns = 3;

    explicit EngineTestGridColumn(QScrollArea& area)
        : area_(area), engine_(*this, [this] { return inSight(); }, [this](const auto& row, QWidget* parent) {
              return engineTestButton(rows_[std::size_t(row.index)], parent);
          }) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        engine_.setLocate([this](const QString& key) -> std::optional<QivRowsInSightEngine::Row> {
            for (std::size_t i = 0; i < rows_.size(); ++i)
                if (rows_[i].key == key) return QivRowsInSightEngine::Row{key, int(i), cell(int(i))};
            return std::nullopt;
        });
        engine_.follow(area_);
    }
    void set(std::vector<EngineTestRow> rows) {
        rows_ = std::move(rows);
        setFixedHeight(int((rows_.size() + columns - 1) / columns) * engineTestRowHeight);
        engine_.place();
    }

private:
    QRect cell(int index) const {
        const int w = width() / columns;
        return {index % columns * w, index / columns * engineTestRowHeight, w, engineTestRowHeight};
    }
    std::vector<QivRowsInSightEngine::Row> inSight() const {
        const int top = area_.verticalScrollBar()->value();
        const int first = std::max(0, top / engineTestRowHeight - 1) * columns;
        const int last = std::min(int(rows_.size()), ((top + 200) / engineTestRowHeight + 2) * columns);
        std::vector<QivRowsInSightEngine::Row> rows;
        for (int i = first; i < last; ++i) rows.push_back({rows_[std::size_t(i)].key, i, cell(i)});
        return rows;
    }

    QScrollArea& area_;
    std::vector<EngineTestRow> rows_;

public:
    QivRowsInSightEngine engine_;
};

class EngineTestGrid final : public EngineTestHost {
public:
    EngineTestGrid() {
        grid_ = new EngineTestGridColumn(area);
        show(grid_);
    }
    void set(const std::vector<EngineTestRow>& rows) override { grid_->set(rows); }
    QWidget& column() override { return *grid_; }
    int made() const override { return grid_->engine_.made(); }
    QWidget* widget(const QString& key) const override { return grid_->engine_.widget(key); }

    EngineTestGridColumn* grid_ = nullptr;
};

const std::vector<std::pair<const char*, std::function<std::unique_ptr<EngineTestHost>()>>>& engineTestKinds() {
    static const std::vector<std::pair<const char*, std::function<std::unique_ptr<EngineTestHost>()>>> kinds{
        {"fixed rows", [] { return std::make_unique<EngineTestFixedRows>(); }},
        {"grid", [] { return std::make_unique<EngineTestGrid>(); }},
    };
    return kinds;
}

// Whatever order and repeats a list comes in, each kind of rows draws each
// key once, in the list's order, every widget it shows is one it tracks
// (none left over the next list, however long it scrolls), a row kept in
// sight keeps its widget, and Tab goes through the rows as they are drawn.
TEST(QivRowsInSightEngine, DrawsEachKeyOnceInTheListsOrderWhateverItIsGiven) {
    const char* const letters = "a b c d e f g h i j k l m n o p q r s t u v w x";
    const struct {
        const char* name;
        const char* before;
        const char* after;
    } cases[] = {
        {"the same order", letters, letters},
        {"reversed", letters, "x w v u t s r q p o n m l k j i h g f e d c b a"},
        {"shuffled", letters, "k b s a x e q h n c w f v g p t d m j r o u i l"},
        {"one moved", letters, "x a b c d e f g h i j k l m n o p q r s t u v w"},
        {"every other row new", letters, "a B c D e F g H i J k L m N o P q R s T u V w X"},
        {"a repeated key", "a b c d", "a b a c b d"},
        {"two sharing a key, then five new", "a b b c", "v w x y z"},
        {"one key throughout", "a b", "a a a a a a"},
        {"repeats in a long list", letters, "a b c a b c d e f g h i j k l m n o p q r s t u v w x a"},
    };
    for (const auto& [kind, makeHost] : engineTestKinds()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind) + ": " + c.name);
            const std::unique_ptr<EngineTestHost> host = makeHost();
            host->set(engineTestRows(c.before));
            engineTestSettle();
            QWidget* keptA = host->widget(QStringLiteral("a"));
            host->set(engineTestRows(c.after, 2));
            engineTestSettle();
            const std::vector<QString> expected = engineTestFirsts(engineTestRows(c.after));
            const std::vector<QString> drawn = host->drawnTexts();
            ASSERT_FALSE(drawn.empty());
            ASSERT_LE(drawn.size(), expected.size());
            EXPECT_EQ(drawn, std::vector<QString>(expected.begin(), expected.begin() + std::ptrdiff_t(drawn.size())))
                << "drawn in the list's order, each key once";
            EXPECT_EQ(int(drawn.size()), host->made()) << "no widget shown that is not tracked";
            // (A list that repeats a key is a new list to the model: made anew.)
            if (keptA && drawn.front() == QStringLiteral("a") && expected.size() == engineTestRows(c.after).size())
                EXPECT_EQ(host->widget(QStringLiteral("a")), keptA) << "a row kept in sight keeps its widget";
            if (std::string(c.name) == "reversed")
                showAndGrab(host->area, QStringLiteral("rowsInSightEngine-") + kind + QStringLiteral("-reversed"));

            // Tab goes from the first drawn row to the second.
            const std::vector<QPushButton*> buttons = host->drawn();
            if (buttons.size() >= 2) {
                buttons[0]->setFocus(Qt::TabFocusReason);
                QTest::keyClick(buttons[0], Qt::Key_Tab);
                EXPECT_EQ(host->area.focusWidget(), buttons[1]);
                if (QWidget* focused = host->area.focusWidget()) focused->clearFocus();
            }

            // Scrolled a step at a time to the end and back: never a widget more than it tracks.
            for (int step = 0; step < 100; ++step) {
                host->bar().setValue(step < 50 ? host->bar().value() + 7 : host->bar().value() - 7);
                engineTestSettle();
                const std::vector<QString> now = host->drawnTexts();
                ASSERT_EQ(int(now.size()), host->made()) << step;
                ASSERT_EQ(std::set<QString>(now.begin(), now.end()).size(), now.size()) << step;
            }
        }
    }
}

// A list of which every other row is new is placed as often however long it
// is, not once a row that comes or goes, and the row holding the keyboard
// keeps its widget and the keyboard.
TEST(QivRowsInSightEngine, AListHalfNewIsPlacedAsOftenWhateverItsLength) {
    std::vector<int> placings;
    for (const int count : {100, 4000}) {
        SCOPED_TRACE(count);
        EngineTestRows model;
        QScrollArea area;
        auto* rows = new QivRowsInSight<EngineTestRow, QPushButton>(model, area, engineTestRowHeight, &engineTestButton);
        int placed = 0;
        rows->setPlace([&placed](QPushButton&, int, int) { ++placed; });
        area.setWidgetResizable(true);
        area.setWidget(rows);
        area.resize(240, 200);
        area.show();
        area.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
        std::vector<EngineTestRow> list;
        for (int i = 0; i < count; ++i) list.push_back({QStringLiteral("k%1").arg(i), 1});
        model.replace(list);
        engineTestSettle();
        QPushButton* keyboard = rows->widget(QStringLiteral("k2"));
        ASSERT_NE(keyboard, nullptr);
        keyboard->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(keyboard->hasFocus());

        for (std::size_t i = 1; i < list.size(); i += 2) list[i] = {QStringLiteral("new%1").arg(i), 1};
        placed = 0;
        model.replace(list);
        engineTestSettle();
        placings.push_back(placed);
        EXPECT_EQ(rows->widget(QStringLiteral("k2")), keyboard) << "the keyboard's row keeps its widget";
        EXPECT_TRUE(keyboard->hasFocus());
        std::vector<QString> drawn;
        for (const int y : {0, 1, 2, 3}) {
            auto* button = qobject_cast<QPushButton*>(rows->childAt(5, y * engineTestRowHeight + 5));
            drawn.push_back(button ? button->text() : QString());
        }
        EXPECT_EQ(drawn, (std::vector<QString>{"k0", "new1", "k2", "new3"}));
        if (count == 100) showAndGrab(area, QStringLiteral("rowsInSightEngine-half-new"));
    }
    EXPECT_EQ(placings.front(), placings.back()) << "placed as often for 4000 rows as for 100";
    EXPECT_LT(placings.back(), 50);
}

// Wheel steps that come faster than the list can follow are taken together
// in one turn: the rows are made where the first step and where the last one
// left the list, not for every step between (each would wait for the turn's
// end to be deleted), and they are there when the next frame is drawn.
TEST(QivRowsInSightEngine, ABurstOfWheelStepsMakesTheRowsWhereItEnds) {
    EngineTestRows model;
    QScrollArea area;
    int made = 0;
    auto* rows = new QivRowsInSight<EngineTestRow, QPushButton>(model, area, engineTestRowHeight,
                                                                [&made](const EngineTestRow& row, QWidget* parent) {
                                                                    ++made;
                                                                    return engineTestButton(row, parent);
                                                                });
    area.setWidgetResizable(true);
    area.setWidget(rows);
    area.resize(240, 200);
    std::vector<EngineTestRow> list;
    for (int i = 0; i < 4000; ++i) list.push_back({QStringLiteral("k%1").arg(i), 1});
    model.replace(list);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    engineTestSettle();
    // What the window shows when it draws its next frame.
    struct FrameWatch : QObject {
        QivRowsInSight<EngineTestRow, QPushButton>* rows;
        QScrollArea* area;
        QString top;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::UpdateRequest && top.isNull()) {
                auto* button = qobject_cast<QPushButton*>(rows->childAt(5, area->verticalScrollBar()->value() + 5));
                top = button ? button->text() : QStringLiteral("(none)");
            }
            return false;
        }
    } frame;
    frame.rows = rows;
    frame.area = &area;
    made = 0;
    const int steps = 200;
    for (int step = 0; step < steps; ++step) {
        QWheelEvent wheel(QPointF(50, 50), area.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area.viewport(), &wheel);
    }
    const int end = area.verticalScrollBar()->value();
    ASSERT_GT(end, steps * engineTestRowHeight) << "scrolled";
    const int perPlace = 200 / engineTestRowHeight + 3;
    EXPECT_LE(made, perPlace) << "only the first step's rows made during the burst";
    area.installEventFilter(&frame);
    engineTestSettle();
    area.removeEventFilter(&frame);
    const QString first = QStringLiteral("k%1").arg(end / engineTestRowHeight);
    EXPECT_EQ(frame.top, first) << "the next frame has the rows where the burst ended";
    EXPECT_LE(made, 2 * perPlace);
    EXPECT_LE(rows->made(), perPlace) << "the rows of the last step only are kept";
    showAndGrab(area, QStringLiteral("rowsInSightEngine-after-a-burst"));
}

// A row whose making moves the view (it scrolls the list, as taking the
// keyboard can): the rows drawn are those in sight where the view ended,
// once each, with nothing left over from where it began.
TEST(QivRowsInSightEngine, ARowWhoseMakingMovesTheViewLeavesNothingBehind) {
    EngineTestRows model;
    QScrollArea area;
    int booms = 0;
    auto* rows = new QivRowsInSight<EngineTestRow, QPushButton>(
        model, area, engineTestRowHeight, [&](const EngineTestRow& row, QWidget* parent) {
            if (row.key == QStringLiteral("boom") && booms++ == 0)
                area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
            return engineTestButton(row, parent);
        });
    area.setWidgetResizable(true);
    area.setWidget(rows);
    area.resize(240, 200);
    area.show();
    engineTestSettle();
    std::vector<EngineTestRow> list;
    for (int i = 0; i < 40; ++i) list.push_back({QString::number(i), 1});
    model.replace(list);
    engineTestSettle();
    ASSERT_EQ(booms, 0);
    list[2].key = QStringLiteral("boom");
    model.replace(list);
    engineTestSettle();
    ASSERT_EQ(booms, 1);
    ASSERT_EQ(area.verticalScrollBar()->value(), area.verticalScrollBar()->maximum());
    const QList<QPushButton*> children = rows->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    std::vector<QPushButton*> drawn(children.begin(), children.end());
    std::erase_if(drawn, [](QPushButton* button) { return !button->isVisible(); });
    std::sort(drawn.begin(), drawn.end(), [](QPushButton* a, QPushButton* b) { return a->y() < b->y(); });
    ASSERT_EQ(int(drawn.size()), rows->made());
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back()->text(), QStringLiteral("39")) << "the end of the list is in sight";
    for (QPushButton* button : drawn) {
        EXPECT_NE(button->text(), QStringLiteral("boom")) << "the row scrolled away went";
        EXPECT_EQ(button->y(), button->text().toInt() * engineTestRowHeight) << button->text().toStdString();
    }
}

// A measured row whose content grows while shown takes its new height, and
// the rows below it move down to make room.
TEST(QivRowsInSightEngine, AMeasuredRowThatGrowsGetsItsNewHeight) {
    QScrollArea area;
    std::vector<QLabel*> labels(50, nullptr);
    auto* rows = new QivMeasuredRowsInSight(50, 30, [&labels](int index, QWidget* parent) {
        auto* row = new QWidget(parent);
        auto* stack = new QVBoxLayout(row);
        stack->setContentsMargins(4, 4, 4, 4);
        auto* label = new QLabel(QStringLiteral("row %1").arg(index), row);
        stack->addWidget(label);
        labels[std::size_t(index)] = label;
        return row;
    });
    rows->setSpacing(4);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(rows);
    stack->addStretch(1);
    area.setWidgetResizable(true);
    area.setWidget(content);
    area.resize(240, 300);
    area.show();
    engineTestSettle();
    ASSERT_NE(rows->widget(1), nullptr);
    const int before = rows->widget(1)->height();
    const int columnBefore = rows->columnHeight();
    labels[1]->setText(QStringLiteral("row 1\nnow\nmuch\ntaller"));
    engineTestSettle();
    ASSERT_NE(rows->widget(1), nullptr);
    ASSERT_NE(rows->widget(2), nullptr);
    EXPECT_GT(rows->widget(1)->height(), before + 20);
    EXPECT_GE(rows->widget(1)->height(), labels[1]->sizeHint().height());
    EXPECT_EQ(rows->widget(2)->y(), rows->widget(1)->geometry().bottom() + 1 + 4) << "the next row makes room";
    EXPECT_GE(rows->columnHeight(), columnBefore + rows->widget(1)->height() - before) << "the column grows with it";
    showAndGrab(area, QStringLiteral("rowsInSightEngine-measured-grown"));
}

}  // namespace
}  // namespace qiv
