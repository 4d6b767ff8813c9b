#include "DesignKit/Views/QivToast.h"
#include "SettingsFeature/Views/Router/SettingsPagesView.h"
#include "SettingsFeature/tests/SettingsFeatureFakes.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "TestSupport/Gui/ControlCoverage.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace qiv {
namespace {

void settingsToastSettle() {
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Every page of the settings area at its size in a 1280 × 800 window, each of
// its toasts (the area's and the page's own) shown with a short, a long and a
// wrapping text: none lies over an enabled control.
class SettingsToastPlacementTest : public ::testing::Test {
protected:
    SettingsToastPlacementTest()
        : shell(preferences, ShellAccountSummary::placeholder(), SidebarDestination::Me, 1280) {
        feature = world.make();
        feature->accountChanged("a", false);
        settingsToastSettle();
    }
    ~SettingsToastPlacementTest() override {
        feature->consents().answer(false);
        settingsToastSettle();
    }

    InMemorySidebarPreferenceStore preferences;
    ShellState shell;
    test::ManualClock clock;
    test::SettingsFeatureFakeWorld world;
    std::unique_ptr<SettingsFeature> feature;
};

TEST_F(SettingsToastPlacementTest, NoToastOfAnyPageLiesOverAnEnabledControlAt1280By800) {
    const QString texts[] = {
        QStringLiteral("已复制"),
        QStringLiteral("未设置邮件程序，可复制分享文字后发送"),
        QStringLiteral("暂无可领取奖励，请确认好友已验证邮箱并使用网络。") + QString(60, QChar(0x5B57)),
    };
    for (DesignFrame frame : SettingsPagesView::frames()) {
        const QString page = QString::fromLatin1(toWire(frame));
        SCOPED_TRACE(page.toStdString());
        SettingsPagesView view(*feature, shell, frame, clock);
        view.resize(1047, 716);
        view.show();
        settingsToastSettle();
        const auto overlays = view.findChildren<QivToastOverlay*>();
        ASSERT_FALSE(overlays.isEmpty());
        for (QivToastOverlay* overlay : overlays) {
            const QPointer<QivToastOverlay> held(overlay);
            for (const QString& text : texts) {
                if (!held) break;
                held->setText(text);
                settingsToastSettle();
                if (!held) break;
                QivToast* toast = held->view();
                ASSERT_NE(toast, nullptr) << text.toStdString();
                EXPECT_EQ(test::controlsCoveredBy(*toast), QStringList()) << text.toStdString();
                EXPECT_TRUE(view.rect().contains(QRect(toast->mapTo(&view, QPoint()), toast->size())));
                if (text == texts[1])
                    showAndGrab(view, QStringLiteral("settings-toast-") + page + QStringLiteral("-") +
                                          QString::number(overlays.indexOf(overlay)));
                held->setText(std::nullopt);
                settingsToastSettle();
            }
        }
        view.hide();
        settingsToastSettle();
    }
}

}  // namespace
}  // namespace qiv
