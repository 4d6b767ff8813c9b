#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivBreakingLabel.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// A card of a fixed width holding one breaking label, as the chat and the
// notices hold theirs.
struct BreakingLabelCard {
    QWidget card;
    QivBreakingLabel* label;

    explicit BreakingLabelCard(const QString& text, int width = 240) {
        auto* column = new QVBoxLayout(&card);
        column->setContentsMargins(8, 8, 8, 8);
        label = new QivBreakingLabel(text, &card);
        label->setFont(QivTypography::caption.font());
        column->addWidget(label);
        column->addStretch();
        card.setFixedWidth(width);
        card.resize(width, 200);
    }
    bool show() {
        card.show();
        return QTest::qWaitForWindowExposed(&card, qiv::test::patienceMs);
    }
    int lineSpacing() const { return QFontMetrics(label->font()).lineSpacing(); }
};

// A long text is laid out once for the width it is shown at: repaints, size
// queries and a second pass of the card's layout reuse it. A new text, font or
// width lays it out once more, and only once.
TEST(QivBreakingLabelTest, LaysTheTextOutOncePerTextFontAndWidth) {
    const struct {
        const char* name;
        QString text;
    } texts[] = {
        {"unbroken", QString(6000, QLatin1Char('x'))},
        {"words", QStringLiteral("一段 很长的 回答 ").repeated(500)},
        {"paragraphs", QStringLiteral("第一段\n\n第二段 带 空格\n").repeated(300)},
    };
    for (const auto& row : texts) {
        SCOPED_TRACE(row.name);
        BreakingLabelCard card(row.text);
        ASSERT_TRUE(card.show());
        QivBreakingLabel& label = *card.label;
        const int shownAt = label.layoutCount();
        EXPECT_GE(shownAt, 1);
        EXPECT_LE(shownAt, 3) << "the width shown at, the preferred width, and no more";
        EXPECT_EQ(label.shapingCount(), 1) << "shaped once for all the widths it was measured at";

        for (int i = 0; i < 5; ++i) {
            label.repaint();
            static_cast<void>(label.heightForWidth(label.width()));
            static_cast<void>(label.sizeHint());
            static_cast<void>(label.minimumSizeHint());
        }
        card.card.layout()->invalidate();
        card.card.layout()->activate();
        label.repaint();
        EXPECT_EQ(label.layoutCount(), shownAt) << "repaints and size queries lay nothing out again";
        for (const QTextDocument* document : label.findChildren<QTextDocument*>()) {
            EXPECT_TRUE(document->isEmpty()) << "QLabel's own document, laid out per paint, stays unused";
        }

        label.setText(row.text + QStringLiteral("尾"));
        label.repaint();
        static_cast<void>(label.heightForWidth(label.width()));
        const int afterText = label.layoutCount();
        EXPECT_EQ(afterText, shownAt + 1) << "a new text, one layout";
        EXPECT_EQ(label.shapingCount(), 2) << "a new text, shaped once";

        QFont bigger = label.font();
        bigger.setPixelSize(bigger.pixelSize() > 0 ? bigger.pixelSize() + 2 : 20);
        label.setFont(bigger);
        label.repaint();
        label.repaint();
        EXPECT_EQ(label.layoutCount(), afterText + 1) << "a new font, one layout";

        static_cast<void>(label.heightForWidth(label.width() - 30));
        static_cast<void>(label.heightForWidth(label.width() - 30));
        EXPECT_EQ(label.layoutCount(), afterText + 2) << "another width, one layout";
        label.repaint();
        EXPECT_EQ(label.shapingCount(), 3) << "a new font, shaped once; no width shapes it again";
    }
}

// A label taken through several widths breaks and draws its text at each as a
// label made at that width does, and a click lands on the same character:
// the lines made again from the glyphs shaped at the first width are the same
// lines.
TEST(QivBreakingLabelTest, ANewWidthBreaksAndDrawsAsAFreshLabelAtThatWidth) {
    const struct {
        const char* name;
        QString text;
    } texts[] = {
        {"words", QStringLiteral("The quick brown fox 一段很长的回答 jumps over the lazy dog ").repeated(20)},
        {"emoji", QStringLiteral("😀🚀 你好 🍜🎉👍 abc ").repeated(30)},
        {"paragraphs", QStringLiteral("第一段 first\n\n第二段 second line here\n").repeated(8)},
        {"unbroken", QString(1200, QLatin1Char('m'))},
        {"right to left", QStringLiteral("مرحبا بالعالم hello שלום עולם ").repeated(10)},
    };
    for (const auto& row : texts) {
        SCOPED_TRACE(row.name);
        BreakingLabelCard moved(row.text, 240);
        ASSERT_TRUE(moved.show());
        for (const int width : {170, 320, 240, 201}) {
            SCOPED_TRACE(width);
            moved.card.setFixedWidth(width);
            moved.card.layout()->activate();
            BreakingLabelCard fresh(row.text, width);
            ASSERT_TRUE(fresh.show());
            ASSERT_EQ(moved.label->size(), fresh.label->size());
            EXPECT_EQ(moved.label->heightForWidth(width - 16), fresh.label->heightForWidth(width - 16));
            const QPoint inFirstLine(moved.label->width() / 3, moved.lineSpacing() / 2);
            QTest::mouseDClick(moved.label, Qt::LeftButton, {}, inFirstLine);
            QTest::mouseDClick(fresh.label, Qt::LeftButton, {}, inFirstLine);
            EXPECT_FALSE(fresh.label->selection().isEmpty());
            EXPECT_EQ(moved.label->selection(), fresh.label->selection());
            EXPECT_EQ(moved.label->grab().toImage(), fresh.label->grab().toImage()) << "the same lines and selection";
        }
        EXPECT_EQ(moved.label->shapingCount(), 1);
    }
}

// Each width a text is broken at adds its lines to a sum inside Qt's layout
// that only shaping clears; a label dragged through widths for long shapes
// its text afresh now and then, long before that sum could overflow, and
// measures as before.
TEST(QivBreakingLabelTest, ManyWidthsShapeTheTextAfreshNowAndThen) {
    const QString text = QStringLiteral("一段 很长的 回答 words ").repeated(400);
    QivBreakingLabel label(text);
    QivBreakingLabel fresh(text);
    int widths = 0;
    for (int round = 0; round < 4; ++round) {
        for (int width = 150; width < 350; ++width, ++widths) static_cast<void>(label.heightForWidth(width));
    }
    EXPECT_EQ(label.layoutCount(), widths) << "no width was kept among the last few";
    EXPECT_GE(label.shapingCount(), 2);
    EXPECT_LE(label.shapingCount(), widths / 8) << "shaped afresh only after many widths";
    for (const int width : {150, 233, 349}) EXPECT_EQ(label.heightForWidth(width), fresh.heightForWidth(width));

    // Shown and dragged through widths as a window is: each width breaks the
    // lines once at most, for its layout and its paint, shaped afresh or not.
    BreakingLabelCard card(text, 350);
    ASSERT_TRUE(card.show());
    QivBreakingLabel& shown = *card.label;
    const int shapedAtShow = shown.shapingCount();
    for (int width = 349; width > 150; --width) {
        const int before = shown.layoutCount();
        card.card.setFixedWidth(width);
        card.card.layout()->activate();
        shown.repaint();
        ASSERT_LE(shown.layoutCount(), before + 1) << width;
    }
    EXPECT_GE(shown.shapingCount(), shapedAtShow + 2) << "shaped afresh on the way";
    BreakingLabelCard freshCard(text, 151);
    ASSERT_TRUE(freshCard.show());
    EXPECT_EQ(shown.grab().toImage(), freshCard.label->grab().toImage()) << "drawn as a label made at that width";
}

// Ordinary words wrap between words, as a word-wrapped QLabel wraps them; an
// unbroken run wraps inside itself, within the label's width, and so does a
// run inside a paragraph of words.
TEST(QivBreakingLabelTest, WrapsBetweenWordsAndInsideARunWiderThanTheLabel) {
    const QString words = QStringLiteral("The quick brown fox jumps over the lazy dog and keeps running far away");
    QivBreakingLabel breaking(words);
    QLabel plain(words);
    plain.setWordWrap(true);
    plain.setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (const int width : {60, 120, 200, 400}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(breaking.heightForWidth(width), plain.heightForWidth(width));
    }

    const int lineSpacing = QFontMetrics(breaking.font()).lineSpacing();
    const struct {
        const char* name;
        QString text;
        int width;
        int minimumLines;
    } rows[] = {
        {"a short run", QString(300, QLatin1Char('m')), 200, 5},
        {"a long run", QString(6000, QLatin1Char('m')), 200, 100},
        {"a run among words", QStringLiteral("see ") + QString(2000, QLatin1Char('w')) + QStringLiteral(" here"), 200,
         30},
        {"a row of one character", QString(3000, QChar(0x597D)), 300, 100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QivBreakingLabel label(row.text);
        const int height = label.heightForWidth(row.width);
        EXPECT_GE(height / lineSpacing, row.minimumLines);
        EXPECT_LE(label.sizeHint().width(), QFontMetrics(label.font()).averageCharWidth() * 80);
        EXPECT_EQ(label.minimumSizeHint().width(), 0);
    }
}

// Dragging over the text selects it; Ctrl+C copies what is selected, Ctrl+A
// selects everything, lines and paragraphs included.
TEST(QivBreakingLabelTest, TheMouseSelectsAndTheKeyboardCopies) {
    const QString text = QStringLiteral("第一行文字\n") + QString(400, QLatin1Char('a'));
    BreakingLabelCard card(text);
    ASSERT_TRUE(card.show());
    QivBreakingLabel& label = *card.label;
    EXPECT_EQ(label.cursor().shape(), Qt::IBeamCursor);

    const QPoint start(1, card.lineSpacing() / 2);
    const QPoint down(label.width() / 2, card.lineSpacing() * 3 + card.lineSpacing() / 2);
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&label, down);
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, down);
    const QString dragged = label.selection();
    EXPECT_TRUE(dragged.startsWith(QStringLiteral("第一行文字\naa"))) << dragged.toStdString();
    EXPECT_LT(dragged.size(), text.size());
    EXPECT_TRUE(text.startsWith(dragged));
    showAndGrab(card.card, QStringLiteral("breaking-label-selected"));

    EXPECT_EQ(label.focusPolicy(), Qt::ClickFocus);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dragged);
    // Taking the focus lays out nothing in QLabel's own document.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(&label, &focusIn);
    for (const QTextDocument* document : label.findChildren<QTextDocument*>()) EXPECT_TRUE(document->isEmpty());

    QTest::keyClick(&label, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(label.selection(), text);

    // The context menu offers the same two entries, in Qt's words for them.
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, start, label.mapToGlobal(start));
    QApplication::sendEvent(&label, &menuAsked);
    auto* menu = label.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), QCoreApplication::translate("QWidgetTextControl", "&Copy"));
    EXPECT_EQ(entries[1]->text(), QCoreApplication::translate("QWidgetTextControl", "Select All"));
    EXPECT_TRUE(entries[0]->isEnabled());
    QGuiApplication::clipboard()->clear();
    entries[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    menu->close();

    // A double click selects the word under the pointer, however many lines it runs over.
    QTest::mouseDClick(&label, Qt::LeftButton, Qt::NoModifier, down);
    EXPECT_EQ(label.selection(), QString(400, QLatin1Char('a')));

    // A click without a drag leaves nothing selected.
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, start);
    EXPECT_TRUE(label.selection().isEmpty());
}

}  // namespace
}  // namespace qiv
