#include "DesignKit/Views/QivPlainText.h"
#include "TestSupport/FileOpenBait.h"
#include "TestSupport/Patience.h"

#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QToolTip>

#include <gtest/gtest.h>

namespace qiv {
namespace {

QLabel* qivPlainTextTestToolTipLabel() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible()) return qobject_cast<QLabel*>(widget);
    }
    return nullptr;
}

// Text Qt would show as plain stays as it is; text it would render comes
// back as rich text that renders to the text itself.
TEST(QivPlainText, ToolTipsShowMarkupLiterally) {
    const struct {
        QString text;
        bool unchanged;
    } rows[] = {
        {QStringLiteral("日本 · 东京"), true},     {QStringLiteral("a & b"), true},
        {QStringLiteral("a < b > c"), false},      {QStringLiteral("<img src=\"/dev/zero\">"), false},
        {QStringLiteral("<b>粗</b> & 细"), false}, {QStringLiteral("<qt>两行\n文字</qt>"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const QString tip = qivPlainToolTip(row.text);
        if (row.unchanged) {
            EXPECT_EQ(tip, row.text);
            continue;
        }
        ASSERT_TRUE(Qt::mightBeRichText(tip));
        EXPECT_FALSE(tip.contains(QStringLiteral("<img")));
        EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_EQ(shown.toPlainText().simplified(), row.text.simplified());
    }
}

TEST(QivPlainText, AToolTipNamingAFileLeavesItUnopened) {
    test::FileOpenBait bait;
    ASSERT_TRUE(bait.valid());
    QWidget anchor;
    anchor.resize(200, 40);
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor, qiv::test::patienceMs));

    QToolTip::showText(anchor.mapToGlobal(QPoint(10, 10)), qivPlainToolTip(bait.markup()), &anchor);
    QLabel* tip = qivPlainTextTestToolTipLabel();
    ASSERT_NE(tip, nullptr);
    static_cast<void>(tip->grab());
    EXPECT_FALSE(bait.opened());
    QTextDocument shown;
    shown.setHtml(tip->text());
    EXPECT_EQ(shown.toPlainText(), bait.markup());
    QToolTip::hideText();

    // The same text handed over as it is would be rendered: the bait is real.
    QToolTip::showText(anchor.mapToGlobal(QPoint(10, 10)), bait.markup() + QStringLiteral(" "), &anchor);
    tip = qivPlainTextTestToolTipLabel();
    ASSERT_NE(tip, nullptr);
    static_cast<void>(tip->grab());
    EXPECT_TRUE(bait.opened());
    QToolTip::hideText();
}

TEST(QivPlainText, MessageBoxesShowBothTextsLiterally) {
    test::FileOpenBait bait;
    ASSERT_TRUE(bait.valid());
    QMessageBox box(QMessageBox::Information, QStringLiteral("标题"), bait.markup());
    box.setInformativeText(QStringLiteral("<b>") + bait.markup() + QStringLiteral("</b>"));
    qivPlainMessageBox(box);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, qiv::test::patienceMs));
    static_cast<void>(box.grab());
    EXPECT_FALSE(bait.opened());
    auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->text(), bait.markup());
    box.hide();

    QMessageBox guessing(QMessageBox::Information, QStringLiteral("标题"), bait.markup());
    guessing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&guessing, qiv::test::patienceMs));
    static_cast<void>(guessing.grab());
    EXPECT_TRUE(bait.opened()) << "a box left to guess renders the markup";
}

}  // namespace
}  // namespace qiv
