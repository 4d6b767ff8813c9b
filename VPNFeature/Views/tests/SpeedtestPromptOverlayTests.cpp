#include "DesignKit/Views/QivButton.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "VPNFeature/Views/Kit/ModalContainer.h"
#include "VPNFeature/Views/Prompt/SimpleDialog.h"
#include "VPNFeature/Views/Speedtest/SpeedtestPromptOverlay.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace qiv {
namespace {

enum class PromptOverlayTestAnswer { Return, Escape, Scrim, ClearButton, CancelButton };

TEST(SpeedtestPromptOverlayTest, TheConfirmationAnswersByKeysButtonsAndTheScrim) {
    struct Case {
        const char* name;
        PromptOverlayTestAnswer answer;
        bool confirms;
    } cases[] = {
        {"return", PromptOverlayTestAnswer::Return, true},
        {"escape", PromptOverlayTestAnswer::Escape, false},
        {"scrim", PromptOverlayTestAnswer::Scrim, false},
        {"clear-button", PromptOverlayTestAnswer::ClearButton, true},
        {"cancel-button", PromptOverlayTestAnswer::CancelButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        page.resize(900, 700);
        auto* beneath = new QPushButton(QStringLiteral("beneath"), &page);
        beneath->setGeometry(10, 10, 120, 40);
        QSignalSpy beneathClicks(beneath, &QPushButton::clicked);
        auto* overlay = new SpeedtestPromptOverlay(&page);
        QSignalSpy confirms(overlay, &SpeedtestPromptOverlay::confirmClearRequested);
        QSignalSpy cancels(overlay, &SpeedtestPromptOverlay::cancelClearRequested);

        SpeedtestModelState state;
        overlay->setState(state);
        EXPECT_FALSE(overlay->isConfirming());
        EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));

        state.isConfirmingClear = true;
        overlay->setState(state);
        ASSERT_TRUE(overlay->isConfirming());
        const QImage shot = showAndGrab(page, QStringLiteral("speedtest-confirm-clear"));
        ASSERT_FALSE(shot.isNull());
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page, qiv::test::patienceMs));
        EXPECT_EQ(overlay->geometry(), page.rect());
        EXPECT_EQ(overlay->container()->panelRect().width(), 420);
        EXPECT_EQ(overlay->container()->panelRect().center().x(), page.rect().center().x());
        EXPECT_EQ(overlay->card()->title(), QStringLiteral("清空测速记录？"));
        EXPECT_EQ(overlay->card()->message(), QStringLiteral("将清空这台电脑上的全部测速记录。"));
        EXPECT_EQ(overlay->card()->primaryButton()->text(), QStringLiteral("清空"));
        EXPECT_EQ(overlay->card()->cancelButton()->text(), QStringLiteral("取消"));
        EXPECT_EQ(qobject_cast<QivButton*>(overlay->card()->primaryButton())->buttonStyle(),
                  QivButtonStyle::danger(44));

        // The scrim keeps clicks from the page beneath.
        QTest::mouseClick(overlay->container(), Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(beneathClicks.count(), 0);
        EXPECT_EQ(cancels.count(), 1);
        cancels.clear();

        switch (c.answer) {
            case PromptOverlayTestAnswer::Return: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); break;
            case PromptOverlayTestAnswer::Escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
            case PromptOverlayTestAnswer::Scrim:
                QTest::mouseClick(overlay->container(), Qt::LeftButton, {}, QPoint(880, 680));
                break;
            case PromptOverlayTestAnswer::ClearButton:
                QTest::mouseClick(overlay->card()->primaryButton(), Qt::LeftButton);
                break;
            case PromptOverlayTestAnswer::CancelButton:
                QTest::mouseClick(overlay->card()->cancelButton(), Qt::LeftButton);
                break;
        }
        EXPECT_EQ(confirms.count(), c.confirms ? 1 : 0);
        EXPECT_EQ(cancels.count(), c.confirms ? 0 : 1);

        // A click on the card itself answers nothing.
        QTest::mouseClick(overlay->card(), Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(confirms.count() + cancels.count(), 1);

        state.isConfirmingClear = false;
        overlay->setState(state);
        EXPECT_FALSE(overlay->isConfirming());
        QApplication::processEvents();
        QTest::mouseClick(beneath, Qt::LeftButton);
        EXPECT_EQ(beneathClicks.count(), 1);
    }
}

}  // namespace
}  // namespace qiv
