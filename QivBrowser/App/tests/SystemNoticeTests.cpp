#include "QivBrowser/App/Services/SystemNotice.h"

#include "TestSupport/FileOpenBait.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

// Both kinds of notice: a window of their own under the application's name,
// shown at once, the default button answering, and gone once answered.
TEST(SystemNotice, ShowsItselfAndGoesWhenAnswered) {
    const struct {
        bool choice;
        QString text;
        QStringList buttons;
        int confirmed;
        const char* screenshot;
    } cases[] = {
        {true,
         QStringLiteral("修复了若干问题。"),
         {QStringLiteral("立即更新"), QStringLiteral("稍后")},
         1,
         "system-notice-choice"},
        {false, QString(), {QStringLiteral("好")}, 0, "system-notice-plain"},
    };
    for (const auto& c : cases) {
        int confirmed = 0;
        std::optional<SystemNotice::Choice> choice;
        if (c.choice) choice = SystemNotice::Choice{c.buttons[0], c.buttons[1], [&confirmed] { ++confirmed; }};
        QPointer<QMessageBox> box =
            SystemNotice::show(QStringLiteral("testNotice"), QStringLiteral("发现新版本 v2.0"), c.text, choice);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->parentWidget(), nullptr) << c.screenshot;
        EXPECT_TRUE(box->isVisible()) << "shown without waiting";
        EXPECT_EQ(box->objectName(), QStringLiteral("testNotice"));
        // The display name itself, which the window system does not append a second time.
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Qiv浏览器"));
        EXPECT_EQ(box->text(), QStringLiteral("发现新版本 v2.0"));
        EXPECT_EQ(box->informativeText(), c.text);
        QStringList titles;
        for (QAbstractButton* button : box->buttons()) titles.push_back(button->text());
        titles.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(titles, expected) << c.screenshot;
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), c.buttons[0]);
        EXPECT_FALSE(showAndGrab(*box, QString::fromLatin1(c.screenshot)).isNull());
        box->defaultButton()->click();
        for (int turn = 0; turn < 4 && box; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(confirmed, c.confirmed) << c.screenshot;
        EXPECT_TRUE(box.isNull()) << "gone once answered: " << c.screenshot;
        delete box.data();
    }
}

// The update notice's title carries the version name from the remote
// configuration: both texts of a notice are shown as written.
TEST(SystemNotice, ShowsMarkupAsWritten) {
    FileOpenBait bait;
    ASSERT_TRUE(bait.valid());
    const QString title = QStringLiteral("发现新版本 ") + bait.markup();
    const QString text = QStringLiteral("<b>") + bait.markup() + QStringLiteral("</b>");
    QPointer<QMessageBox> box = SystemNotice::show(QStringLiteral("testNotice"), title, text);
    ASSERT_TRUE(box);
    EXPECT_FALSE(showAndGrab(*box, QStringLiteral("system-notice-markup")).isNull());
    const struct {
        const char* label;
        QString shown;
    } labels[] = {{"qt_msgbox_label", title}, {"qt_msgbox_informativelabel", text}};
    for (const auto& l : labels) {
        SCOPED_TRACE(l.label);
        auto* label = box->findChild<QLabel*>(QString::fromLatin1(l.label));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), l.shown);
    }
    EXPECT_FALSE(bait.opened());
    delete box.data();
}

}  // namespace
}  // namespace qiv::test
