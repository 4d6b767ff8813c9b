#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/About/AboutPageView.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsModal.h"
#include "SettingsFeature/Views/Hotkeys/ShortcutSettingsView.h"
#include "SettingsFeature/Views/Support/SupportCenterPageView.h"
#include "DesignKit/Views/QivToast.h"
#include "SettingsFeature/Views/Invite/InvitePageView.h"
#include "SettingsFeature/Views/Messages/MessagesPageView.h"
#include "SettingsFeature/Views/Page/SettingsNavView.h"
#include "SettingsFeature/Views/Page/SettingsPageView.h"
#include "SettingsFeature/Views/Router/SettingsPagesView.h"
#include "SettingsFeature/tests/SettingsFeatureFakes.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "TestSupport/Gui/ControlCoverage.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QStringList>
#include <QtCore/QVariantAnimation>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv {
namespace {

void settingsRouterSettle() {
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class SettingsPagesViewTest : public ::testing::Test {
protected:
    SettingsPagesViewTest()
        : shell(preferences, ShellAccountSummary::placeholder(), SidebarDestination::Me, 1280) {
        feature = world.make();
        feature->accountChanged("a", false);
        settingsRouterSettle();
    }
    ~SettingsPagesViewTest() override {
        // A consent question left waiting ends before the centre goes.
        feature->consents().answer(false);
        settingsRouterSettle();
    }

    std::unique_ptr<SettingsPagesView> router(DesignFrame frame) {
        auto view = std::make_unique<SettingsPagesView>(*feature, shell, frame, clock);
        view->resize(1047, 716);
        return view;
    }

    // Starts a consent request as a feature would; `answer` holds its result.
    void ask(DataSharingConsent consent, std::optional<bool>& answer) {
        test::consentCenterStart(answer, feature->consents().requestConsent(consent));
        settingsRouterSettle();
    }

    InMemorySidebarPreferenceStore preferences;
    ShellState shell;
    test::ManualClock clock;
    test::SettingsFeatureFakeWorld world;
    std::unique_ptr<SettingsFeature> feature;
};

TEST(SettingsPagesViewFramesTest, HandlesTheSixFramesOnly) {
    EXPECT_FALSE(SettingsPagesView::handles(std::nullopt));
    for (DesignFrame frame : allDesignFrames) {
        const bool served = frame == DesignFrame::M10 || frame == DesignFrame::M34 || frame == DesignFrame::M23 ||
                            frame == DesignFrame::M15 || frame == DesignFrame::M16 || frame == DesignFrame::M22;
        EXPECT_EQ(SettingsPagesView::handles(frame), served) << toWire(frame);
    }
}

// Every frame: the settings page for M10 and M34, a stand-in card naming the
// page for the pages not composed yet, within the area's margins.
TEST_F(SettingsPagesViewTest, EachFrameShowsItsPage) {
    for (DesignFrame frame : SettingsPagesView::frames()) {
        auto view = router(frame);
        showAndGrab(*view, QStringLiteral("settings-router-") + QString::fromLatin1(toWire(frame)));
        settingsRouterSettle();
        EXPECT_EQ(view->page()->contentsMargins(), QMargins(12, 4, 12, 12)) << toWire(frame);
        if (frame == DesignFrame::M10 || frame == DesignFrame::M34) {
            auto* page = qobject_cast<SettingsPageView*>(view->page());
            ASSERT_NE(page, nullptr) << toWire(frame);
            EXPECT_EQ(page->frame(), frame);
            EXPECT_EQ(page->nav().geometry().topLeft(), QPoint(12, 4));
            EXPECT_EQ(page->findChild<ShortcutSettingsView*>() != nullptr, frame == DesignFrame::M34)
                << "the hotkey page is M34's column";
        } else if (frame == DesignFrame::M23) {
            auto* about = qobject_cast<AboutPageView*>(view->page());
            ASSERT_NE(about, nullptr);
            EXPECT_EQ(about->findChild<QWidget*>(QStringLiteral("aboutCard"))->geometry().topLeft(), QPoint(12, 4));
        } else if (frame == DesignFrame::M22) {
            ASSERT_NE(qobject_cast<InvitePageView*>(view->page()), nullptr);
            EXPECT_EQ(view->page()->findChild<QWidget*>(QStringLiteral("inviteState"))->mapTo(view.get(), QPoint()),
                      QPoint(12, 4));
        } else if (frame == DesignFrame::M15) {
            auto* page = qobject_cast<MessagesPageView*>(view->page());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("messagesList"))->mapTo(view.get(), QPoint()),
                      QPoint(12, 4));
        } else {
            ASSERT_EQ(frame, DesignFrame::M16);
            auto* support = qobject_cast<SupportCenterPageView*>(view->page());
            ASSERT_NE(support, nullptr);
            EXPECT_EQ(support->findChild<QWidget*>(QStringLiteral("supportHero"))->mapTo(view.get(), QPoint()),
                      QPoint(12, 4))
                << "inside the margins";
        }
    }
}

// The consent dialog comes up over any page, with the consent's own texts,
// and answers once: Escape no, Return yes.
TEST_F(SettingsPagesViewTest, TheConsentDialogOverAnyPage) {
    struct Case {
        DesignFrame frame;
        DataSharingConsent consent;
        const char* dismiss;
        const char* confirm;
        Qt::Key key;
        bool expected;
    } cases[] = {
        {DesignFrame::M16, DataSharingConsent::AI, "不同意", "同意并继续", Qt::Key_Escape, false},
        {DesignFrame::M10, DataSharingConsent::Translation, "取消", "同意并翻译", Qt::Key_Return, true},
        {DesignFrame::M22, DataSharingConsent::Voice, "不同意", "同意并继续", Qt::Key_Return, true},
    };
    for (const Case& c : cases) {
        auto view = router(c.frame);
        showAndGrab(*view, QStringLiteral("settings-router-before-consent"));
        std::optional<bool> answer;
        ask(c.consent, answer);
        SettingsModal* dialog = view->consentDialog();
        ASSERT_NE(dialog, nullptr);
        showAndGrab(*view, QStringLiteral("settings-router-consent-") +
                               QString::fromLatin1(toWire(c.consent)) + QStringLiteral("-over-") +
                               QString::fromLatin1(toWire(c.frame)));
        const auto buttons = dialog->findChildren<SettingsButton*>();
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->text(), QString::fromUtf8(c.dismiss));
        EXPECT_EQ(buttons[1]->text(), QString::fromUtf8(c.confirm));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("consentNote"))->text(), SettingsStrings::consentNote());
        EXPECT_EQ(dialog->cardRect().width(), 440);
        // A click on the scrim answers nothing.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        settingsRouterSettle();
        EXPECT_FALSE(answer.has_value());

        QTest::keyClick(view.get(), c.key);
        settingsRouterSettle();
        EXPECT_EQ(answer, c.expected) << toWire(c.consent);
        EXPECT_EQ(view->consentDialog(), nullptr) << "closed at once";
        EXPECT_EQ(feature->consents().isGranted(c.consent), c.expected);
    }
}

// An answered dialog leaves the page at once, input and all, while a still of
// it fades out where it was, scrim and card together, and is then gone.
TEST_F(SettingsPagesViewTest, AnAnsweredDialogFadesOut) {
    auto view = router(DesignFrame::M10);
    showAndGrab(*view, QStringLiteral("settings-router-before-consent"));
    std::optional<bool> answer;
    ask(DataSharingConsent::Translation, answer);
    const QPointer<SettingsModal> dialog = view->consentDialog();
    ASSERT_NE(dialog, nullptr);
    const QRect covered = dialog->geometry();
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("qivFadingStill")), nullptr);
    // Fully faded in first, so the still shows the whole dialog.
    if (auto* fadeIn = dialog->findChild<QPropertyAnimation*>()) fadeIn->setCurrentTime(fadeIn->duration());
    EXPECT_EQ(dialog->graphicsEffect(), nullptr);

    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(view->consentDialog(), nullptr) << "gone from the page at once";
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    auto* still = view->findChild<QWidget*>(QStringLiteral("qivFadingStill"));
    ASSERT_NE(still, nullptr) << "a closing modal fades out";
    EXPECT_TRUE(still->isVisible());
    EXPECT_EQ(still->geometry(), covered) << "scrim and card where they were";
    auto* fade = still->findChild<QVariantAnimation*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    // Driven by hand from here, not by the wall clock.
    fade->pause();
    double before = 1;
    for (const int at : {fade->duration() / 4, fade->duration() / 2, fade->duration() * 3 / 4}) {
        fade->setCurrentTime(at);
        const double opacity = fade->currentValue().toDouble();
        EXPECT_LT(opacity, before) << at;
        EXPECT_GT(opacity, 0) << at;
        before = opacity;
        if (at == fade->duration() / 2) showAndGrab(*view, QStringLiteral("settings-router-consent-fading-out"));
    }
    const QPointer<QWidget> watched(still);
    fade->setCurrentTime(fade->duration());
    EXPECT_FALSE(still->isVisible());
    settingsRouterSettle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "gone once faded";
    EXPECT_TRUE(dialog.isNull());
}

// The hotkeys work while the window is hidden to a tray; without one closing
// quits, so the subtitle promises only what holds, and follows a tray live.
TEST_F(SettingsPagesViewTest, TheHotkeysSubtitleFollowsTheTray) {
    feature->settings().setTrayShown(false);
    auto view = router(DesignFrame::M34);
    showAndGrab(*view, QStringLiteral("settings-router-hotkeys-no-tray"));
    auto* subtitle = view->findChild<QLabel*>(QStringLiteral("hotkeysSubtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->text(), QStringLiteral("主窗口最小化或在其他窗口之后时也可使用；点击组合键可重新录制"));
    feature->settings().setTrayShown(true);
    EXPECT_EQ(subtitle->text(), QStringLiteral("主窗口关闭或隐藏到系统托盘时也可使用；点击组合键可重新录制"));
}

// The settings toast over the page for 3 seconds on the clock, then cleared;
// a revocation's "已关闭" is one.
TEST_F(SettingsPagesViewTest, TheSettingsToastRunsThreeSeconds) {
    auto view = router(DesignFrame::M15);
    showAndGrab(*view, QStringLiteral("settings-router-no-toast"));
    feature->settings().showToast(QStringLiteral("设置失败，请稍后重试"));
    settingsRouterSettle();
    ASSERT_NE(view->toast().view(), nullptr);
    EXPECT_EQ(view->toast().view()->geometry().bottom() + 1, view->height() - 44);
    showAndGrab(*view, QStringLiteral("settings-router-toast"));
    clock.advance(std::chrono::milliseconds(1500));
    settingsRouterSettle();
    feature->settings().showToast(QStringLiteral("已关闭"));
    settingsRouterSettle();
    clock.advance(std::chrono::milliseconds(2999));
    settingsRouterSettle();
    EXPECT_EQ(feature->settings().toast(), QStringLiteral("已关闭")) << "its own 3 seconds";
    clock.advance(std::chrono::milliseconds(1));
    settingsRouterSettle();
    EXPECT_EQ(feature->settings().toast(), std::nullopt);
    EXPECT_EQ(view->toast().view(), nullptr);

    // The page going while a toast shows clears it.
    feature->settings().showToast(QStringLiteral("已关闭"));
    view.reset();
    EXPECT_EQ(feature->settings().toast(), std::nullopt);
}

// Every page of the settings area at its size in a 1280 × 800 window, each of
// its toasts (the area's and the page's own) shown with a short, a long and a
// wrapping text: none lies over an enabled control.
TEST_F(SettingsPagesViewTest, NoToastOfAnyPageLiesOverAnEnabledControlAt1280By800) {
    const QString texts[] = {
        QStringLiteral("已复制"),
        QStringLiteral("未设置邮件程序，可复制分享文字后发送"),
        QStringLiteral("暂无可领取奖励，请确认好友已验证邮箱并使用网络。") + QString(60, QChar(0x5B57)),
    };
    for (DesignFrame frame : SettingsPagesView::frames()) {
        const QString page = QString::fromLatin1(toWire(frame));
        SCOPED_TRACE(page.toStdString());
        auto routed = router(frame);
        SettingsPagesView& view = *routed;
        view.show();
        settingsRouterSettle();
        const auto overlays = view.findChildren<QivToastOverlay*>();
        ASSERT_FALSE(overlays.isEmpty());
        for (QivToastOverlay* overlay : overlays) {
            const QPointer<QivToastOverlay> held(overlay);
            for (const QString& text : texts) {
                if (!held) break;
                held->setText(text);
                settingsRouterSettle();
                if (!held) break;
                QivToast* toast = held->view();
                ASSERT_NE(toast, nullptr) << text.toStdString();
                EXPECT_EQ(test::controlsCoveredBy(*toast), QStringList()) << text.toStdString();
                EXPECT_TRUE(view.rect().contains(QRect(toast->mapTo(&view, QPoint()), toast->size())));
                if (text == texts[1])
                    showAndGrab(view, QStringLiteral("settings-toast-") + page + QStringLiteral("-") +
                                          QString::number(overlays.indexOf(overlay)));
                held->setText(std::nullopt);
                settingsRouterSettle();
            }
        }
        view.hide();
        settingsRouterSettle();
    }
}

}  // namespace
}  // namespace qiv
