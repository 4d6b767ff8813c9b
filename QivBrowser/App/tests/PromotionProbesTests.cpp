#include "DesignKit/Views/QivModalLayer.h"
#include "QivBrowser/App/Services/SystemPromotionProbes.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

TEST(SystemPromotionProbes, AnEmptyFieldCountsOnlyOnceTypedInto) {
    QLineEdit empty;
    QLineEdit filled(QStringLiteral("qiv"));
    QLineEdit readOnly;
    readOnly.setReadOnly(true);
    QTextEdit text;
    const struct {
        const char* name;
        const QWidget* focus;
        const QObject* typedInto;
        bool typing;
    } cases[] = {
        {"nothing focused", nullptr, nullptr, false},
        {"an empty field just focused", &empty, nullptr, false},
        {"an empty field typed into", &empty, &empty, true},
        {"another field typed into", &empty, &filled, false},
        {"a field holding text", &filled, nullptr, true},
        {"a read-only field", &readOnly, &readOnly, false},
        {"a text editor", &text, nullptr, true},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemPromotionProbes::isTyping(c.focus, c.typedInto), c.typing) << c.name;
}

TEST(SystemPromotionProbes, FollowsKeysIntoTheFocusedField) {
    ManualClock clock;
    SystemPromotionProbes probes(clock);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* search = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(search);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
    search->setFocus();
    ASSERT_TRUE(search->hasFocus());
    EXPECT_FALSE(probes.isUserTyping());
    // A key that writes nothing (the start of an input method's composition, say).
    QTest::keyClick(search, Qt::Key_Shift);
    EXPECT_TRUE(probes.isUserTyping());
    other->setFocus();
    EXPECT_FALSE(probes.isUserTyping());
}

// A layer leaves the screen when hidden, or deleted while shown; an ordinary
// widget going, or a hidden layer deleted, is no layer going.
TEST(SystemPromotionProbes, NotesWhenALayerLeavesTheScreen) {
    using namespace std::chrono_literals;
    ManualClock clock;
    SystemPromotionProbes probes(clock);
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    const auto shownLayer = [&] {
        auto* layer = new QWidget(&window);
        QivModalLayer::mark(*layer);
        layer->show();
        return layer;
    };
    auto* plain = new QWidget(&window);
    plain->show();
    delete plain;
    EXPECT_EQ(probes.sinceLayerGone(), std::nullopt);

    QWidget* hidden = shownLayer();
    clock.advance(1s);
    hidden->hide();
    EXPECT_EQ(probes.sinceLayerGone(), Nanoseconds(0));
    clock.advance(2s);
    delete hidden;
    EXPECT_EQ(probes.sinceLayerGone(), Nanoseconds(2s));

    QWidget* deleted = shownLayer();
    clock.advance(1s);
    delete deleted;
    EXPECT_EQ(probes.sinceLayerGone(), Nanoseconds(0));
    clock.advance(1s);
    // Its window closed: the layer goes with it.
    shownLayer();
    window.hide();
    EXPECT_EQ(probes.sinceLayerGone(), Nanoseconds(0));
}

}  // namespace
}  // namespace qiv::test
