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

}  // namespace
}  // namespace qiv::test
