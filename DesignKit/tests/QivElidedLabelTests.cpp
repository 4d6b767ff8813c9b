#include "CoreKit/BoundedText.h"
#include "DesignKit/Painting/QivPictographs.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/HostileTexts.h"
#include "TestSupport/Patience.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qiv {
namespace {

// A row of a card as the devices page has one: a name that may be anything,
// then a button that must stay in reach.
struct ElidedLabelRow {
    QWidget row;
    QivElidedLabel* label;
    QPushButton* button;

    explicit ElidedLabelRow(const QString& text, Qt::TextElideMode mode = Qt::ElideRight) {
        auto* line = new QHBoxLayout(&row);
        line->setContentsMargins(8, 8, 8, 8);
        label = new QivElidedLabel(text, mode, &row);
        label->setFont(QivTypography::bodyMedium.font());
        line->addWidget(label);
        line->addStretch(1);
        button = new QPushButton(QStringLiteral("下线"), &row);
        line->addWidget(button);
    }
};

// Whatever the text, the row keeps the width it is given, the button stays in
// it, and the label is laid out once for each width it is shown at: repaints
// and the pointer passing over it lay out nothing more.
TEST(QivElidedLabel, AnyTextKeepsToItsPlaceAndIsLaidOutOncePerWidth) {
    int cut = 0;
    int index = 0;
    for (const test::HostileText& hostile : test::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        const QString name = boundText(hostile.text, nameBound).text;
        ElidedLabelRow line(name);
        const int guessed = line.label->sizeHint().width();
        EXPECT_EQ(line.label->minimumSizeHint().width(), 0);
        EXPECT_LE(line.row.minimumSizeHint().width(), 200) << "the name asks for no room it must have";
        line.row.resize(420, 48);
        line.row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&line.row, test::patienceMs));
        showAndGrab(line.row, QStringLiteral("elided-label-hostile-") + QString::number(index++));
        EXPECT_EQ(line.row.width(), 420);
        EXPECT_LE(line.button->geometry().right(), 420 - 1);
        EXPECT_LE(line.label->geometry().right(), line.button->geometry().left());
        const int shown = line.label->layoutCount();
        // Once more where the width it asked for was a guess (its emoji not measured yet) that proved wrong.
        EXPECT_LE(shown, line.label->sizeHint().width() == guessed ? 2 : 3) << "measured once, cut and laid out once";
        for (int i = 0; i < 3; ++i) line.label->repaint();
        QTest::mouseMove(line.label, QPoint(3, 3));
        QTest::mouseMove(line.label, QPoint(line.label->width() - 3, 3));
        EXPECT_EQ(line.label->layoutCount(), shown);
        // Whole where it fits, else cut to its place.
        const bool fits = line.label->sizeHint().width() <= line.label->width();
        EXPECT_EQ(line.label->shownText() == name, fits);
        if (!fits) ++cut;

        // Each new width: one more layout.
        const int before = line.label->width();
        line.row.resize(360, 48);
        QCoreApplication::processEvents();
        line.label->repaint();
        line.label->repaint();
        EXPECT_EQ(line.label->layoutCount(), shown + (line.label->width() != before ? 1 : 0));
    }
    EXPECT_GE(cut, 3) << "the long ones are cut";
}

// The tooltip holds the whole text when it is cut, as plain text whatever it
// holds; a text that fits has none.
TEST(QivElidedLabel, TheTooltipHoldsTheWholeCutTextAsPlainText) {
    const QString markup = QStringLiteral("<b>粗体</b><img src=\"x\"> &amp; ") + QString(300, QLatin1Char('W'));
    ElidedLabelRow cut(markup);
    cut.row.resize(300, 48);
    cut.row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cut.row, test::patienceMs));
    QTextDocument shown;
    shown.setHtml(cut.label->toolTip());
    EXPECT_EQ(shown.toPlainText(), markup) << "every character of the text, none read as markup";

    ElidedLabelRow fits(QStringLiteral("我的电脑"));
    fits.row.resize(300, 48);
    fits.row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fits.row, test::patienceMs));
    EXPECT_EQ(fits.label->shownText(), QStringLiteral("我的电脑"));
    EXPECT_TRUE(fits.label->toolTip().isEmpty());
}

// Cut at its start, the end (a last-active time) stays.
TEST(QivElidedLabel, CutAtItsStartKeepsTheEnd) {
    ElidedLabelRow line(QString(300, QLatin1Char('x')) + QStringLiteral(" · 5 分钟前"), Qt::ElideLeft);
    line.row.resize(300, 48);
    line.row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&line.row, test::patienceMs));
    EXPECT_TRUE(line.label->shownText().startsWith(QStringLiteral("…")));
    EXPECT_TRUE(line.label->shownText().endsWith(QStringLiteral(" · 5 分钟前")));
}

// A label alone in a window of `width`, as a screen would hold one.
struct ElidedLabelAlone {
    QWidget window;
    QivElidedLabel* label;

    ElidedLabelAlone(const QString& text, const QivElidedLabel::Options& options, int width) {
        auto* line = new QHBoxLayout(&window);
        line->setContentsMargins(0, 0, 0, 0);
        label = new QivElidedLabel(text, options, &window);
        label->setFont(QivTypography::bodyMedium.font());
        line->addWidget(label);
        window.resize(width, 40);
    }

    void show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::patienceMs));
    }
};

// Each cut keeps its own end of the text in sight: the start, both ends
// (a file name's extension, an e-mail's domain) or the end.
TEST(QivElidedLabel, EachCutKeepsItsEndOfTheText) {
    const QString text = QStringLiteral("开始") + QString(200, QLatin1Char('x')) + QStringLiteral("结尾.txt");
    const struct {
        const char* name;
        Qt::TextElideMode cut;
        bool keepsStart;
        bool keepsEnd;
    } rows[] = {
        {"at the end", Qt::ElideRight, true, false},
        {"in the middle", Qt::ElideMiddle, true, true},
        {"at the start", Qt::ElideLeft, false, true},
    };
    QWidget window;
    auto* stack = new QVBoxLayout(&window);
    std::vector<QivElidedLabel*> labels;
    for (const auto& row : rows) {
        auto* label = new QivElidedLabel(text, {.cut = row.cut}, &window);
        label->setFont(QivTypography::bodyMedium.font());
        stack->addWidget(label);
        labels.push_back(label);
    }
    window.resize(260, 120);
    ASSERT_FALSE(showAndGrab(window, QStringLiteral("elided-label-cuts")).isNull());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const QString shown = labels[i]->shownText();
        EXPECT_EQ(shown.count(QChar(0x2026)), 1) << shown.toStdString();
        EXPECT_EQ(shown.startsWith(QStringLiteral("开始")), rows[i].keepsStart) << shown.toStdString();
        EXPECT_EQ(shown.endsWith(QStringLiteral("结尾.txt")), rows[i].keepsEnd) << shown.toStdString();
        EXPECT_LE(labels[i]->fontMetrics().horizontalAdvance(shown), labels[i]->contentsRect().width());
        EXPECT_EQ(labels[i]->text(), text);
    }
}

// The whole text shows in the tooltip only where the option asks for it, and
// only while the text is cut: widened until it fits, the label drops it.
TEST(QivElidedLabel, TheTooltipShowsTheWholeTextOnlyWhileItIsCutAndOnlyWhereAsked) {
    const QString text = QStringLiteral("上海 · 电信 · 很长的一台服务器的名字，比它的位置还宽");
    const struct {
        const char* name;
        QivElidedLabel::Tooltip tooltip;
        int width;
        bool cut;
        bool tip;
    } rows[] = {
        {"cut, tooltip asked", QivElidedLabel::Tooltip::WholeWhenCut, 120, true, true},
        {"whole, tooltip asked", QivElidedLabel::Tooltip::WholeWhenCut, 600, false, false},
        {"cut, no tooltip", QivElidedLabel::Tooltip::None, 120, true, false},
        {"whole, no tooltip", QivElidedLabel::Tooltip::None, 600, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ElidedLabelAlone alone(text, {.tooltip = row.tooltip}, row.width);
        alone.show();
        EXPECT_EQ(alone.label->shownText() != text, row.cut);
        EXPECT_EQ(!alone.label->toolTip().isEmpty(), row.tip);
        if (row.tip) {
            QTextDocument whole;
            whole.setHtml(alone.label->toolTip());
            EXPECT_EQ(whole.toPlainText(), text);
        }
        // Wide enough for all of it: nothing is cut, so nothing to show.
        alone.window.resize(800, 40);
        QCoreApplication::processEvents();
        EXPECT_EQ(alone.label->shownText(), text);
        EXPECT_TRUE(alone.label->toolTip().isEmpty());
    }
}

// What width each option asks of its layout, and the least it takes.
TEST(QivElidedLabel, ItsWidthOptionSetsWhatItAsksOfItsLayout) {
    const QString text = QStringLiteral("Qiv ID：a.very.long.mailbox.name@subdomain.example.com");
    const QFont font = QivTypography::bodyMedium.font();
    const int natural = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    const int bothEnds = QFontMetrics(font).horizontalAdvance(QStringLiteral("0…0"));
    const struct {
        const char* name;
        QivElidedLabel::Width width;
        QSizePolicy::Policy policy;
        int least;           // minimumSizeHint's width
        int rowAsksAtLeast;  // of the row that holds it, beside a 40-pixel box
    } rows[] = {
        {"the whole text", QivElidedLabel::Width::Whole, QSizePolicy::Preferred, 0, natural + 40},
        {"the whole text, both ends kept", QivElidedLabel::Width::WholeKeepingBothEnds, QSizePolicy::Preferred,
         bothEnds, natural + 40},
        {"whatever is left", QivElidedLabel::Width::Leftover, QSizePolicy::Ignored, 0, 40},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget holder;
        auto* line = new QHBoxLayout(&holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        auto* label = new QivElidedLabel(text, {.cut = Qt::ElideMiddle, .width = row.width}, &holder);
        label->setFont(font);
        line->addWidget(label);
        auto* box = new QWidget(&holder);
        box->setFixedSize(40, 20);
        line->addWidget(box);
        EXPECT_EQ(label->sizePolicy().horizontalPolicy(), row.policy);
        EXPECT_EQ(label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(label->sizeHint().width(), natural);
        EXPECT_EQ(label->minimumSizeHint().width(), row.least);
        EXPECT_EQ(label->minimumSizeHint().height(), label->sizeHint().height());
        if (row.width == QivElidedLabel::Width::Leftover) {
            EXPECT_EQ(holder.sizeHint().width(), row.rowAsksAtLeast) << "the text asks for nothing";
        } else {
            EXPECT_GE(holder.sizeHint().width(), row.rowAsksAtLeast);
        }
        // Squeezed to nothing, it keeps the least it takes.
        holder.resize(0, 40);
        holder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder, test::patienceMs));
        EXPECT_GE(label->width(), row.least);
    }
}

// The ink's leftmost column in a grab of the label, or -1 where none.
int elidedLabelInkLeft(QivElidedLabel& label) {
    const QImage image = label.grab().toImage();
    const QRgb ground = image.pixel(0, 0);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != ground) return x;
        }
    }
    return -1;
}

// The alignment is part of the laid-out line: set after the label was
// drawn, it still moves the text.
TEST(QivElidedLabel, AnAlignmentSetAfterItWasDrawnMovesTheText) {
    ElidedLabelAlone alone(QStringLiteral("我的电脑"), {}, 300);
    alone.label->setAutoFillBackground(true);
    alone.show();
    const int left = elidedLabelInkLeft(*alone.label);
    ASSERT_GE(left, 0);
    alone.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int right = elidedLabelInkLeft(*alone.label);
    EXPECT_GT(right, left + 200) << "drawn at the right edge";
    alone.label->setAlignment(Qt::AlignCenter);
    const int centred = elidedLabelInkLeft(*alone.label);
    EXPECT_GT(centred, left + 80);
    EXPECT_LT(centred, right - 80);
    showAndGrab(alone.window, QStringLiteral("elided-label-centred"));
}

// `count` colour emoji from `first` on, `step` code points apart.
QString elidedLabelEmoji(char32_t first, int count, int step = 1) {
    QString text;
    for (int i = 0; i < count; ++i) {
        const char32_t code = first + char32_t(i * step);
        text += QString::fromUcs4(&code, 1);
    }
    return text;
}

// Pixels of a grab that are plainly coloured (not grey): colour emoji drawn.
int elidedLabelColoured(const QImage& image) {
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 120 && c.value() > 60) ++coloured;
        }
    }
    return coloured;
}

// A row of colour emoji names, made again as a list makes a row that comes
// back into sight: drawn the same, in colour, with no emoji shaped again.
TEST(QivElidedLabel, AnEmojiNameMadeAgainShapesNoEmojiAgain) {
    const QString names[] = {
        elidedLabelEmoji(U'\U0001F400', 12, 3),
        QStringLiteral("张三的") + elidedLabelEmoji(U'\U0001F680', 6) + QStringLiteral(" 手机"),
        QStringLiteral("1\uFE0F\u20E3 2\uFE0F\u20E3 ") + elidedLabelEmoji(U'\U0001F330', 8, 5),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QImage first;
        int shapedBefore = 0;
        for (int round = 0; round < 3; ++round) {
            ElidedLabelRow line(name);
            line.row.resize(420, 48);
            line.row.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&line.row, test::patienceMs));
            const QImage shot = line.label->grab().toImage();
            EXPECT_EQ(line.label->shownText(), name) << "it fits";
            EXPECT_GT(elidedLabelColoured(shot), 20) << "drawn in colour";
            if (round == 0) {
                showAndGrab(line.row, QStringLiteral("elided-label-emoji-") + QString::number(&name - names));
                first = shot;
                shapedBefore = QivPictographs::shapings();
                continue;
            }
            EXPECT_EQ(QivPictographs::shapings(), shapedBefore) << "round " << round;
            EXPECT_EQ(shot, first) << "drawn as the first time";
        }
    }
}

// A text of colour emoji is cut like any other: at its end, start or middle,
// between whole characters, and within the label's width; whole when it fits.
TEST(QivElidedLabel, AnEmojiTextIsCutBetweenWholeCharactersWithinItsWidth) {
    const QString texts[] = {
        elidedLabelEmoji(U'\U0001F600', 40),
        QStringLiteral("设备") + elidedLabelEmoji(U'\U0001F300', 20, 7) + QStringLiteral("的名字很长很长很长很长"),
        QStringLiteral("Laptop ") + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 ").repeated(12),
    };
    const Qt::TextElideMode cuts[] = {Qt::ElideRight, Qt::ElideLeft, Qt::ElideMiddle};
    for (const QString& text : texts) {
        for (const Qt::TextElideMode cut : cuts) {
            for (const int width : {60, 150, 260, 2000}) {
                SCOPED_TRACE(text.toStdString() + " cut " + std::to_string(int(cut)) + " at " + std::to_string(width));
                ElidedLabelAlone alone(text, {.cut = cut}, width);
                alone.show();
                const QString shown = alone.label->shownText();
                const int room = alone.label->contentsRect().width();
                const bool fits = alone.label->sizeHint().width() <= room;
                EXPECT_EQ(shown == text, fits);
                if (fits) continue;
                EXPECT_EQ(shown.count(QChar(0x2026)), 1);
                const qsizetype at = shown.indexOf(QChar(0x2026));
                const QString head = shown.left(at);
                const QString tail = shown.mid(at + 1);
                EXPECT_TRUE(text.startsWith(head));
                EXPECT_TRUE(text.endsWith(tail));
                EXPECT_EQ(cut == Qt::ElideLeft, head.isEmpty()) << shown.toStdString();
                if (cut == Qt::ElideRight) EXPECT_TRUE(tail.isEmpty());
                // Never inside a character: the kept ends are whole characters of the text.
                for (const QString& part : {head, tail}) {
                    if (part.isEmpty()) continue;
                    QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, text);
                    whole.setPosition(int(head == part ? part.size() : text.size() - part.size()));
                    EXPECT_TRUE(whole.isAtBoundary()) << part.toStdString();
                }
                EXPECT_LE(QFontMetricsF(alone.label->font()).horizontalAdvance(shown), room + 1.0);
                // And no shorter than a character or two less than the room.
                EXPECT_GT(QFontMetricsF(alone.label->font()).horizontalAdvance(shown), room - 2.5 * 20 - 1);
            }
        }
    }
    ElidedLabelAlone centred(elidedLabelEmoji(U'\U0001F600', 3), {}, 300);
    centred.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    centred.label->setAutoFillBackground(true);
    centred.show();
    EXPECT_GT(elidedLabelInkLeft(*centred.label), 200) << "aligned as any text";
}

// `count` pairs of emoji joined into one character each, no pair twice, from `first`:
// the font joins none of them, so each is drawn as its two emoji.
QString elidedLabelJoinedPairs(char32_t first, int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        const char32_t pair[] = {first + char32_t(i), U'\u200D', first + char32_t(count + i)};
        text += QString::fromUcs4(pair, 3);
    }
    return text;
}

// A long text of emoji never shown before, cut to a narrow label, has only
// the emoji it shows measured (and the one it stops at), at whichever end it
// keeps, and they are drawn in colour.
TEST(QivElidedLabel, ACutEmojiTextMeasuresOnlyWhatItsWidthShows) {
    const struct {
        Qt::TextElideMode cut;
        int pixelSize;  // a size no other test shapes at, so no emoji of it is known yet
    } cases[] = {{Qt::ElideRight, 21}, {Qt::ElideLeft, 22}, {Qt::ElideMiddle, 23}};
    const int pairs = 120;
    const QString text = elidedLabelJoinedPairs(U'\U0001F400', pairs);
    for (const auto& [cut, pixelSize] : cases) {
        SCOPED_TRACE("cut " + std::to_string(int(cut)));
        ElidedLabelAlone alone(text, {.cut = cut}, 240);
        QFont font = QivTypography::bodyMedium.font();
        font.setPixelSize(pixelSize);
        alone.label->setFont(font);
        const int before = QivPictographs::shapings();
        alone.show();
        const QString shown = alone.label->shownText();
        ASSERT_EQ(shown.count(QChar(0x2026)), 1) << "cut";
        const int shownCharacters = int(shown.count(QChar(0x200D)));
        EXPECT_GT(shownCharacters, 0);
        const int ends = cut == Qt::ElideMiddle ? 2 : 1;
        // Besides those shown, at each end it keeps those up to its width (the room of "…" and the one
        // that passes it), and the emoji its guess of a width is taken from.
        EXPECT_LE(QivPictographs::shapings() - before, shownCharacters + 2 * ends + 1);
        EXPECT_LT(shownCharacters, pairs / 4);
        EXPECT_GT(elidedLabelColoured(alone.label->grab().toImage()), 40) << "drawn in colour";
        showAndGrab(alone.window, QStringLiteral("elided-label-measured-as-shown-") + QString::number(int(cut)));
        EXPECT_GT(alone.label->sizeHint().width(), alone.label->width()) << "it asks for more than it has";
    }
}

// Whatever emoji a text holds (pairs the font does not join, a family it
// joins, a flag, keycaps, skin tones, a subdivision's flag), a label given
// the room it asks for shows the whole text, and then asks for just its
// width, so nothing beside it stands off.
TEST(QivElidedLabel, AnEmojiTextGivenTheRoomItAsksShowsWholeAndAsksJustItsWidth) {
    const QString texts[] = {
        elidedLabelJoinedPairs(U'\U0001F330', 6),
        QStringLiteral("家 ") +
            QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 7).repeated(4),
        QString::fromUcs4(U"\U0001F1EB\U0001F1F7\U0001F1E8\U0001F1F3", 4) +
            QStringLiteral("1\uFE0F\u20E3#\uFE0F\u20E3"),
        QString::fromUcs4(U"\U0001F44D\U0001F3FD\U0001F44B\U0001F3FF\U0001F9D1\u200D\U0001F4BB", 7),
        QString::fromUcs4(U"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", 7) +
            QStringLiteral(" 的电脑"),
    };
    int index = 0;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ElidedLabelRow line(text);
        line.row.resize(1200, 48);
        line.row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&line.row, test::patienceMs));
        line.label->repaint();
        EXPECT_EQ(line.label->shownText(), text);
        const int whole = int(std::ceil(QFontMetricsF(line.label->font()).horizontalAdvance(text)));
        EXPECT_NEAR(line.label->sizeHint().width(), whole, 2) << "its measured width, no longer its guess";
        line.row.adjustSize();
        line.row.resize(line.row.sizeHint());
        line.label->repaint();
        EXPECT_EQ(line.label->shownText(), text) << "whole at the width it asks";
        EXPECT_NEAR(line.button->x() - (line.label->x() + line.label->width()), 6, 6) << "the button right after it";
        showAndGrab(line.row, QStringLiteral("elided-label-emoji-whole-") + QString::number(index++));
    }
}

// However many emoji at however many sizes, the cached images keep to their
// bound, the least recently drawn going first.
TEST(QivPictographs, TheCachedImagesKeepToTheirBound) {
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    QFont font = QivTypography::bodyMedium.font();
    for (int size = 20; size <= 80; size += 4) {
        font.setPixelSize(size);
        for (int i = 0; i < 160; ++i) {
            const char32_t code = U'\U0001F400' + char32_t(i);
            QivPictographs::draw(painter, QPointF(10, 100), QString::fromUcs4(&code, 1), font);
        }
        EXPECT_LE(QivPictographs::imageBytes(), QivPictographs::imageBound);
    }
    EXPECT_GT(QivPictographs::imageBytes(), QivPictographs::imageBound / 2) << "the cache is used";
    const int drawn = QivPictographs::drawings();
    const QString last = QString::fromUcs4(U"\U0001F49F", 1);
    QivPictographs::draw(painter, QPointF(10, 100), last, font);
    EXPECT_EQ(QivPictographs::drawings(), drawn) << "the last drawn is kept";
    font.setPixelSize(20);
    const int shaped = QivPictographs::shapings();
    QivPictographs::draw(painter, QPointF(10, 100), QString::fromUcs4(U"\U0001F400", 1), font);
    EXPECT_EQ(QivPictographs::drawings(), drawn + 1) << "the first drawn went";
    EXPECT_EQ(QivPictographs::shapings(), shaped) << "drawn again from its kept shape";
}

// The characters a text lacks are shaped together, each measured as it would
// be alone, and drawn from that shaping: one shaping a character, whatever
// it joins (a pair or a family joined, a flag, a keycap, a skin tone).
TEST(QivPictographs, CharactersShapedTogetherMeasureAsAloneAndDrawWithoutShapingAgain) {
    const QStringList characters = {
        QString::fromUcs4(U"\U0001F34E", 1),
        QString::fromUcs4(U"\U0001F300\u200D\U0001F301", 3),
        QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467", 5),
        QString::fromUcs4(U"\U0001F1EB\U0001F1F7", 2),
        QStringLiteral("1\uFE0F\u20E3"),
        QString::fromUcs4(U"\U0001F44D\U0001F3FD", 2),
        QString::fromUcs4(U"\U0001F9D1\u200D\U0001F4BB", 3),
    };
    QFont font = QivTypography::bodyMedium.font();
    font.setPixelSize(27);  // a size no other test shapes at
    QList<QStringView> asked;
    for (const QString& character : characters) asked << character << character;
    const int before = QivPictographs::shapings();
    QivPictographs::measureAll(asked, font);
    EXPECT_EQ(QivPictographs::shapings(), before + characters.size()) << "each once, a repeat not again";
    QImage canvas(120, 80, QImage::Format_ARGB32_Premultiplied);
    for (const QString& character : characters) {
        SCOPED_TRACE(character.toStdString());
        QTextLayout alone(character, font);
        alone.beginLayout();
        QTextLine line = alone.createLine();
        line.setLineWidth(1e6);
        alone.endLayout();
        const QivPictographs::Metrics measured = QivPictographs::metrics(character, font);
        EXPECT_DOUBLE_EQ(measured.advance, line.horizontalAdvance());
        EXPECT_DOUBLE_EQ(measured.ascent, line.ascent());
        EXPECT_DOUBLE_EQ(measured.descent, line.descent());
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        QivPictographs::draw(painter, QPointF(10, 50), character, font);
        painter.end();
        int inked = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) inked += canvas.pixelColor(x, y) != QColor(Qt::white);
        EXPECT_GT(inked, 100) << "drawn";
    }
    EXPECT_EQ(QivPictographs::shapings(), before + characters.size()) << "measured and drawn from one shaping";
    QImage sheet(60 * int(characters.size()), 80, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (qsizetype i = 0; i < characters.size(); ++i)
        QivPictographs::draw(painter, QPointF(10 + 60 * i, 50), characters[i], font);
    painter.end();
    EXPECT_GT(elidedLabelColoured(sheet), 600) << "in colour";
    sheet.save(screenshotFolder() + QStringLiteral("/pictographs-shaped-together.png"));
}

}  // namespace
}  // namespace qiv
