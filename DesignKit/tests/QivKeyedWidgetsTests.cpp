#include "CoreKit/KeyedListModel.h"
#include "DesignKit/Views/QivKeyedWidgets.h"
#include "TestSupport/Patience.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qiv {
namespace {

struct Entry {
    QString key;
    QString text;
    bool operator==(const Entry&) const = default;
};

class EntryModel final : public KeyedListModel<Entry> {
public:
    QVariant data(const QModelIndex&, int) const override { return {}; }
    using KeyedListModel<Entry>::replace;
};

// A focusable row that counts how often it was shown something new.
class EntryView final : public QPushButton {
public:
    EntryView(const Entry& line, QWidget* parent) : QPushButton(line.text, parent), key(line.key) {
        setFocusPolicy(Qt::StrongFocus);
    }
    void show(const Entry& line) {
        setText(line.text);
        ++updates;
    }

    const QString key;
    int updates = 0;
};

// "a b c" is the lines a, b and c, each reading its key; "b=x" reads x.
std::vector<Entry> entries(const char* lines) {
    std::vector<Entry> out;
    for (const QString& word : QString::fromLatin1(lines).split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(u'=');
        out.push_back({parts[0], parts.size() > 1 ? parts[1] : parts[0]});
    }
    return out;
}

// The next turn, when the widgets that went are deleted.
void deleteRetired() {
    QCoreApplication::sendPostedEvents();
}

// A column holding a heading, the rows, and a closing label.
struct Column {
    QWidget widget;
    QVBoxLayout* layout = new QVBoxLayout(&widget);
    QLabel* heading = new QLabel(QStringLiteral("heading"));
    QLabel* footer = new QLabel(QStringLiteral("footer"));

    Column() {
        layout->addWidget(heading);
        layout->addWidget(footer);
        layout->addStretch(1);
        widget.resize(200, 600);
    }
    // The rows as the layout holds them, between the heading and the footer.
    std::vector<QWidget*> placed() const {
        std::vector<QWidget*> found;
        EXPECT_EQ(layout->itemAt(0)->widget(), heading);
        for (int at = 1; at < layout->count(); ++at) {
            QWidget* widget = layout->itemAt(at)->widget();
            if (widget == footer) {
                EXPECT_EQ(at, layout->count() - 2) << "only the stretch after the footer";
                return found;
            }
            found.push_back(widget);
        }
        ADD_FAILURE() << "no footer";
        return found;
    }
};

// The owner's view of a follower: what it made and what it updated.
struct Following {
    EntryModel model;
    Column column;
    QivKeyedWidgets<QString, EntryView> rows;
    int made = 0;
    int announced = 0;

    explicit Following(const char* start) {
        model.replace(entries(start));
        rows.follow(
            model,
            [this](const Entry& line) {
                ++made;
                return new EntryView(line, &column.widget);
            },
            [](EntryView& view, const Entry& line) { view.show(line); }, [this] { ++announced; });
        rows.setLayout(column.layout, 1);
    }

    std::vector<QString> shown() const {
        std::vector<QString> texts;
        for (EntryView* view : rows.widgets()) texts.push_back(view->text());
        return texts;
    }
    std::vector<QString> expected() const {
        std::vector<QString> texts;
        for (const Entry& line : model.rows()) texts.push_back(line.text);
        return texts;
    }
    std::map<QString, QPointer<EntryView>> byKey() const {
        std::map<QString, QPointer<EntryView>> found;
        for (EntryView* view : rows.widgets()) found[view->key] = view;
        return found;
    }
};

// Each change of the model: the widgets follow it in its order, in the
// layout between what stands around them; a kept key keeps its widget; only
// new keys are made, only changed rows updated, and a key that went takes its
// widget out of the parent at once and deletes it later.
TEST(QivKeyedWidgetsTest, FollowsEveryKindOfModelChangeByKey) {
    const struct {
        const char* name;
        const char* from;
        const char* to;
        int made;
        int updated;
    } cases[] = {
        {"insert in the middle", "a b c", "a x y b c", 2, 0},     {"insert at both ends", "a b", "x a b y", 2, 0},
        {"remove from the middle", "a b c d", "a d", 0, 0},       {"remove all", "a b c", "", 0, 0},
        {"move to the end", "a b c d", "b c d a", 0, 0},          {"reverse", "a b c d e", "e d c b a", 0, 0},
        {"data change by key", "a b c", "a b=B c=C", 0, 2},       {"reset, no key kept", "a b", "x y z", 3, 0},
        {"everything at once", "a b c d e", "e=E x c a=A", 1, 2}, {"from nothing", "", "a b", 2, 0},
        // More than a few rows moved, come or gone: one layout change, still followed by key.
        {"a long list reversed", "a b c d e f g h i j k l", "l k j i h g f e d c b a", 0, 0},
        {"every other row new", "a b c d e f g h i j k l m n o p q r s", "a B c D e F g H i J k L m N o P q R s", 9,
         0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Following following(row.from);
        ASSERT_EQ(following.shown(), following.expected());
        const auto before = following.byKey();
        const int madeBefore = following.made;
        const int announcedBefore = following.announced;

        following.model.replace(entries(row.to));

        EXPECT_EQ(following.shown(), following.expected());
        EXPECT_EQ(following.column.placed(),
                  std::vector<QWidget*>(following.rows.widgets().begin(), following.rows.widgets().end()));
        EXPECT_EQ(following.made - madeBefore, row.made) << "widgets made for new keys only";
        int updated = 0;
        for (EntryView* view : following.rows.widgets()) {
            updated += view->updates;
            EXPECT_EQ(view->parentWidget(), &following.column.widget);
            EXPECT_FALSE(view->isHidden()) << view->key.toStdString();
            EXPECT_EQ(following.rows.find(view->key), view);
            if (const auto kept = before.find(view->key); kept != before.end())
                EXPECT_EQ(kept->second.data(), view) << "kept by key: " << view->key.toStdString();
        }
        EXPECT_EQ(updated, row.updated) << "changed rows alone are updated";
        EXPECT_GT(following.announced, announcedBefore);

        std::vector<QPointer<EntryView>> gone;
        for (const auto& [key, view] : before)
            if (!following.model.rowOf(key)) gone.push_back(view);
        for (const QPointer<EntryView>& view : gone) {
            ASSERT_TRUE(view) << "deleted on the next turn, not at once";
            EXPECT_TRUE(view->isHidden());
            EXPECT_EQ(view->parentWidget(), nullptr) << "out of the parent at once";
            EXPECT_EQ(following.rows.find(view->key), nullptr);
        }
        deleteRetired();
        for (const QPointer<EntryView>& view : gone) EXPECT_FALSE(view);
    }
}

// An update that cannot show the change in place gets a new widget where the
// old one stood.
TEST(QivKeyedWidgetsTest, AChangedRowItsWidgetCannotShowIsMadeAnewInPlace) {
    EntryModel model;
    model.replace(entries("a b c"));
    Column column;
    QivKeyedWidgets<QString, EntryView> rows;
    rows.follow(
        model, [&](const Entry& line) { return new EntryView(line, &column.widget); },
        [](EntryView& view, const Entry& line) { return view.text() == line.text; });
    rows.setLayout(column.layout, 1);
    const QPointer<EntryView> a = rows.find(QStringLiteral("a"));
    const QPointer<EntryView> b = rows.find(QStringLiteral("b"));
    const QPointer<EntryView> c = rows.find(QStringLiteral("c"));

    model.replace(entries("a b=B c"));
    deleteRetired();
    EXPECT_EQ(rows.find(QStringLiteral("a")), a.data());
    EXPECT_EQ(rows.find(QStringLiteral("c")), c.data());
    EXPECT_FALSE(b);
    ASSERT_NE(rows.find(QStringLiteral("b")), nullptr);
    EXPECT_EQ(rows.find(QStringLiteral("b"))->text(), QStringLiteral("B"));
    EXPECT_EQ(column.placed(), (std::vector<QWidget*>{a, rows.find(QStringLiteral("b")), c}));
}

// Without a place a follower of a model holds no widgets; given one it makes
// them for the rows as they are then, and taking the place away retires them.
TEST(QivKeyedWidgetsTest, FollowsOnlyWhileItHasAPlace) {
    EntryModel model;
    Column column;
    QivKeyedWidgets<QString, EntryView> rows;
    int made = 0;
    rows.follow(
        model,
        [&](const Entry& line) {
            ++made;
            return new EntryView(line, &column.widget);
        },
        [](EntryView& view, const Entry& line) { view.show(line); });
    model.replace(entries("a b"));
    model.replace(entries("b c=C"));
    EXPECT_TRUE(rows.widgets().empty());
    EXPECT_EQ(made, 0);

    rows.setLayout(column.layout, 1);
    ASSERT_EQ(rows.widgets().size(), 2u);
    EXPECT_EQ(rows.widgets()[1]->text(), QStringLiteral("C"));
    EXPECT_EQ(column.placed().size(), 2u);

    const QPointer<EntryView> b = rows.widgets()[0];
    rows.setLayout(nullptr);
    EXPECT_TRUE(rows.widgets().empty());
    EXPECT_EQ(b->parentWidget(), nullptr);
    model.replace(entries("b c d"));
    EXPECT_TRUE(rows.widgets().empty());
    EXPECT_EQ(made, 2);
    deleteRetired();
    EXPECT_FALSE(b);
}

// A list handed over whole: matched by key, a repeated key passed over, every
// kept widget offered the item again; placed by the owner without a layout.
TEST(QivKeyedWidgetsTest, SyncsAListHandedOverWhole) {
    const struct {
        const char* name;
        const char* from;
        const char* to;
        const char* shown;
        int made;
    } cases[] = {
        {"insert", "a b", "a x b", "a x b", 1},         {"remove", "a b c", "a c", "a c", 0},
        {"move", "a b c", "c a b", "c a b", 0},         {"change", "a b", "a b=B", "a B", 0},
        {"repeated key", "a b", "a b=B b=C", "a B", 0}, {"none kept", "a b", "x", "x", 1},
    };
    for (const bool inLayout : {true, false}) {
        for (const auto& row : cases) {
            SCOPED_TRACE(std::string(row.name) + (inLayout ? " in a layout" : " placed by the owner"));
            Column column;
            QivKeyedWidgets<QString, EntryView> rows;
            if (inLayout) rows.setLayout(column.layout, 1);
            int made = 0;
            int offered = 0;
            const auto sync = [&](const char* lines) {
                return rows.sync(
                    entries(lines), [](const Entry& line) { return line.key; },
                    [&](const Entry& line) {
                        ++made;
                        return new EntryView(line, &column.widget);
                    },
                    [&](EntryView& view, const Entry& line) {
                        ++offered;
                        view.show(line);
                    });
            };
            sync(row.from);
            std::map<QString, QPointer<EntryView>> before;
            for (EntryView* view : rows.widgets()) before[view->key] = view;
            made = 0;
            offered = 0;

            const std::vector<EntryView*> widgets = sync(row.to);

            QStringList texts;
            std::size_t kept = 0;
            for (EntryView* view : widgets) {
                texts << view->text();
                if (before.count(view->key)) {
                    ++kept;
                    EXPECT_EQ(before[view->key].data(), view) << view->key.toStdString();
                }
            }
            EXPECT_EQ(texts.join(u' '), QString::fromLatin1(row.shown));
            EXPECT_EQ(made, row.made);
            EXPECT_EQ(std::size_t(offered), kept) << "every kept widget is offered its item";
            if (inLayout)
                EXPECT_EQ(column.placed(), std::vector<QWidget*>(widgets.begin(), widgets.end()));
            else
                EXPECT_TRUE(column.placed().empty()) << "the owner places them";
            deleteRetired();
            for (const auto& [key, view] : before)
                EXPECT_EQ(bool(view), rows.find(key) != nullptr) << key.toStdString();
        }
    }
}

// What went and waits for the next turn goes with the follower, should that
// go first: it has no parent left to take it.
TEST(QivKeyedWidgetsTest, WhatWentIsDeletedWithTheFollowerGoingFirst) {
    EntryModel model;
    model.replace(entries("a b"));
    Column column;
    QPointer<EntryView> a;
    {
        QivKeyedWidgets<QString, EntryView> rows;
        rows.follow(
            model, [&](const Entry& line) { return new EntryView(line, &column.widget); },
            [](EntryView& view, const Entry& line) { view.show(line); });
        rows.setLayout(column.layout, 1);
        a = rows.find(QStringLiteral("a"));
        model.replace(entries("b"));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->parentWidget(), nullptr);
    }
    EXPECT_FALSE(a);
    deleteRetired();
    model.replace(entries("b c"));
    EXPECT_EQ(column.placed().size(), 1u) << "a follower gone follows no more";
}

// In a window: the row with the keyboard keeps it as rows come and go around
// it, and the row whose own click takes it away lives until the click is over.
TEST(QivKeyedWidgetsTest, KeepsFocusAndOutlivesItsOwnClick) {
    EntryModel model;
    model.replace(entries("a b c"));
    Column column;
    QivKeyedWidgets<QString, EntryView> rows;
    QPointer<EntryView> clickedAway;
    rows.follow(
        model,
        [&](const Entry& line) {
            auto* view = new EntryView(line, &column.widget);
            QObject::connect(view, &QAbstractButton::clicked, view, [&model, key = line.key] {
                std::vector<Entry> rest;
                for (const Entry& kept : model.rows())
                    if (kept.key != key) rest.push_back(kept);
                model.replace(std::move(rest));
            });
            return view;
        },
        [](EntryView& view, const Entry& line) { view.show(line); });
    rows.setLayout(column.layout, 1);
    column.widget.show();
    column.widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&column.widget, test::patienceMs));

    EntryView* b = rows.find(QStringLiteral("b"));
    b->setFocus();
    ASSERT_TRUE(b->hasFocus());
    model.replace(entries("x c b a y"));
    EXPECT_EQ(rows.find(QStringLiteral("b")), b);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), b);
    column.widget.layout()->activate();
    EXPECT_GT(b->y(), rows.find(QStringLiteral("c"))->y());

    clickedAway = rows.find(QStringLiteral("c"));
    QTest::mouseClick(clickedAway, Qt::LeftButton);
    ASSERT_TRUE(clickedAway) << "still there when its click returns";
    EXPECT_TRUE(clickedAway->isHidden());
    EXPECT_EQ(rows.find(QStringLiteral("c")), nullptr);
    EXPECT_EQ(column.placed().size(), 4u);
    deleteRetired();
    EXPECT_FALSE(clickedAway);
}

}  // namespace
}  // namespace qiv
