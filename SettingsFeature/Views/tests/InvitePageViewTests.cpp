#include "DesignKit/Views/QivBreakingLabel.h"
#include "DesignKit/Views/QivMeasuredRowsInSight.h"
#include "DesignKit/Views/QivToast.h"
#include "DomainKit/DomainError.h"
#include "SettingsFeature/Invite/InviteModel.h"
#include "SettingsFeature/Views/Invite/InviteBindOverlay.h"
#include "SettingsFeature/Views/Invite/InvitePageView.h"
#include "SettingsFeature/Views/Kit/PageStateView.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/QRCode/InviteQRCodeView.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/tests/ScriptedOperations.h"
#include "TestSupport/Gui/ControlCoverage.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/HostileTexts.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/Patience.h"

#include <QtCore/QStringList>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qiv {
namespace {

void invitePageTestSettle() {
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

AppConfig invitePageTestConfig() {
    return AppConfig::resolved({{AppConfig::Key::linkDomain, ConfigValue::fromString("qiv.example")},
                                {AppConfig::Key::linkDownloadPageURL,
                                 ConfigValue::fromString("https://qiv.example/download")}},
                               std::nullopt, 0);
}

OperationsInvite invitePageTestInvite() {
    OperationsContent campaign;
    campaign.id = "c1";
    campaign.title = "春季邀请活动";
    campaign.body = "活动期间每邀请一位好友完成首次连接，双方各得 7 天会员。";
    campaign.rewardDays = 7;
    return OperationsInvite{"QIV7A2", 50, true, {campaign}};
}

class InvitePageViewTest : public ::testing::Test {
protected:
    InvitePageViewTest() : model(world.services()) {
        world.config.held = invitePageTestConfig();
        // As the composition fills them: the clipboard, and a recording opener.
        model.setCopy([](const QString& text) { QGuiApplication::clipboard()->setText(text); });
        model.setOpenURL([this](const QUrl& url) {
            opened.push_back(url);
            return opens;
        });
    }
    ~InvitePageViewTest() override {
        host.reset();
        invitePageTestSettle();
    }

    void open(QSize size, bool stacked) {
        host = std::make_unique<QWidget>();
        host->resize(size);
        auto* stack = new QVBoxLayout(host.get());
        stack->setContentsMargins(0, 0, 0, 0);
        page = new InvitePageView(model, stacked, clock, host.get());
        stack->addWidget(page);
        overlay = new InviteBindOverlay(model, *host);
        host->show();
        invitePageTestSettle();
        page->rebuildNow();
    }
    QImage grab(const QString& name) {
        page->rebuildNow();
        return showAndGrab(*host, QStringLiteral("invite-page-") + name);
    }
    template <class T>
    T* child(const QString& name) const {
        return host->findChild<T*>(name);
    }
    QRect placed(const QString& name) const {
        auto* widget = child<QWidget>(name);
        if (!widget) return {};
        return QRect(widget->mapTo(host.get(), QPoint()), widget->size());
    }
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        invitePageTestSettle();
        page->rebuildNow();
    }

    test::ScriptedSettingsWorld world;
    test::ManualClock clock;
    InviteModel model;
    std::unique_ptr<QWidget> host;
    InvitePageView* page = nullptr;
    InviteBindOverlay* overlay = nullptr;
    std::vector<QUrl> opened;
    bool opens = true;
};

// Two columns: the 400-wide QR card with the link's QR and the code, the
// steps, the capped count and the campaign beside it; the share menu's two
// entries; while busy only the claim and bind buttons are disabled.
TEST_F(InvitePageViewTest, SideBySide) {
    world.operations->inviteSteps.push_back({.value = invitePageTestInvite()});
    open(QSize(1040, 720), false);
    ASSERT_EQ(model.loadState(), InviteModel::LoadState::loaded());
    grab(QStringLiteral("side-by-side"));

    EXPECT_EQ(placed(QStringLiteral("inviteQRCard")), QRect(0, 0, 400, 720));
    EXPECT_EQ(placed(QStringLiteral("inviteRules")).left(), 420);
    // The active 7-day campaign's days are named.
    EXPECT_EQ(child<QLabel>(QStringLiteral("inviteTag"))->text(), QStringLiteral("邀好友下载 · 双方各得 7 天会员"));
    auto* qr = child<InviteQRCodeView>(QStringLiteral("inviteQR"));
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->content(), QStringLiteral("https://qiv.example/i/QIV7A2"));
    EXPECT_EQ(qr->size(), QSize(200, 200));
    EXPECT_EQ(child<QLabel>(QStringLiteral("inviteCode"))->text(), QStringLiteral("QIV7A2"));
    EXPECT_EQ(placed(QStringLiteral("inviteCodeBox")).height(), 50);
    EXPECT_EQ(child<QLabel>(QStringLiteral("invitedCount"))->text(), QStringLiteral("已邀请 50+ 位好友"));
    bool stepTitle = false;
    for (auto* label : child<QWidget>(QStringLiteral("inviteStep3"))->findChildren<QLabel*>()) {
        stepTitle |= label->text() == QStringLiteral("双方各得 7 天会员");
    }
    EXPECT_TRUE(stepTitle);
    EXPECT_NE(child<QWidget>(QStringLiteral("inviteCampaign-c1")), nullptr);
    EXPECT_EQ(child<GoldPillButton>(QStringLiteral("inviteClaim"))->height(), 38);

    // Sharing: a menu of copying the text and mailing it.
    EXPECT_EQ(placed(QStringLiteral("inviteShare")).size(), QSize(34, 34));
    EXPECT_EQ(child<QWidget>(QStringLiteral("inviteShare"))->accessibleName(), QStringLiteral("分享"));
    std::unique_ptr<QMenu> menu(page->makeShareMenu());
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("复制分享文字"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("通过邮件分享"));
    menu->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *model.shareText());
    invitePageTestSettle();
    EXPECT_NE(page->toast().view(), nullptr);
    clock.advance(std::chrono::seconds(3));
    invitePageTestSettle();
    // Mailing goes through the opener; when it fails the page says so.
    opens = false;
    menu->actions()[1]->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], model.shareMailURL());
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    invitePageTestSettle();
    ASSERT_NE(page->toast().view(), nullptr);
    EXPECT_EQ(page->toast().view()->text(), QStringLiteral("未设置邮件程序，可复制分享文字后发送"));
    grab(QStringLiteral("share-mail-unopened"));

    // Busy: a claim held open.
    OneShot<int> gate;
    world.operations->claimSteps.push_back({.value = 0, .gate = gate});
    click(child<GoldPillButton>(QStringLiteral("inviteClaim")));
    ASSERT_TRUE(model.busy());
    EXPECT_FALSE(child<GoldPillButton>(QStringLiteral("inviteClaim"))->isEnabled());
    EXPECT_DOUBLE_EQ(child<GoldPillButton>(QStringLiteral("inviteClaim"))->drawnOpacity(), 0.5);
    EXPECT_FALSE(child<SettingsButton>(QStringLiteral("inviteBindOpen"))->isEnabled());
    for (const char* name : {"inviteCopyCode", "inviteShare", "inviteCopyLink", "inviteSaveQR"}) {
        EXPECT_TRUE(child<QAbstractButton>(QString::fromLatin1(name))->isEnabled()) << name;
    }
    gate.resolve(0);
    invitePageTestSettle();
    page->rebuildNow();
    EXPECT_FALSE(model.busy());
    clock.advance(std::chrono::seconds(3));
    invitePageTestSettle();
}

// In the settings area of a window at 1280 × 800, 1280 × 600, 900 × 600 and
// maximised (the page inside the area's margins), neither toast of the page
// lies over its text or its controls: mailing without a mail program, and
// claiming with nothing to claim. Where the page leaves no clear place the
// toast sits over its bottom edge.
TEST_F(InvitePageViewTest, ItsToastsCoverNoTextOrControlAtTheFourSizes) {
    const struct {
        const char* name;
        QSize page;
        bool stacked;
    } sizes[] = {
        {"1280x800", QSize(1047 - 24, 716 - 16), false},
        {"1280x600", QSize(1047 - 24, 516 - 16), false},
        {"900x600", QSize(667 - 24, 516 - 16), true},
        {"maximised", QSize(1920 - 233 - 24, 1440 - 84 - 16), false},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.name);
        world.operations->inviteSteps.push_back({.value = invitePageTestInvite()});
        open(size.page, size.stacked);
        ASSERT_EQ(model.loadState(), InviteModel::LoadState::loaded());

        // The toast as the page shows it after the action's rebuild, then gone.
        const auto expectClear = [&](const QString& text, const QString& shot) {
            invitePageTestSettle();
            page->rebuildNow();
            invitePageTestSettle();
            ASSERT_NE(page->toast().view(), nullptr);
            const QWidget& toast = *page->toast().view();
            EXPECT_EQ(page->toast().view()->text(), text);
            grab(shot + QStringLiteral("-") + QString::fromLatin1(size.name));
            const QStringList covered = test::contentCoveredBy(toast);
            if (!covered.isEmpty()) {
                // Nowhere clear: over the bottom edge of the page, never over a control.
                EXPECT_EQ(toast.geometry().bottom(), toast.parentWidget()->height() - 1 - QivToastOverlay::controlClearance)
                    << covered.join(QStringLiteral(", ")).toStdString();
            }
            EXPECT_EQ(test::controlsCoveredBy(toast), QStringList());
            clock.advance(std::chrono::seconds(3));
            invitePageTestSettle();
        };

        opens = false;
        std::unique_ptr<QMenu> menu(page->makeShareMenu());
        menu->setAttribute(Qt::WA_DeleteOnClose, false);
        menu->actions()[1]->trigger();
        expectClear(QStringLiteral("未设置邮件程序，可复制分享文字后发送"), QStringLiteral("toast-mail"));

        world.operations->claimSteps.push_back({.value = 0});
        click(child<GoldPillButton>(QStringLiteral("inviteClaim")));
        expectClear(QStringLiteral("暂无可领取奖励，请确认好友已验证邮箱并使用网络"),
                    QStringLiteral("toast-nothing-to-claim"));
        menu.reset();
        host.reset();
        invitePageTestSettle();
    }
}

// One column: the QR card 660 tall over the side cards; a first load that
// failed shows the failed card, whose reload brings the content.
// Whatever the backend calls a code, the steps name it as the code box shows
// it: one bounded line, and its markup written out in the tooltip too.
TEST_F(InvitePageViewTest, AHostileCodeIsBoundedAndPlainInTheSteps) {
    OperationsInvite invite = invitePageTestInvite();
    invite.code = "<b>x</b>" + std::string(5000, 'Q');
    world.operations->inviteSteps.push_back({.value = invite});
    open(QSize(1040, 720), false);
    const QString shownCode = child<QLabel>(QStringLiteral("inviteCode"))->text();
    EXPECT_LE(shownCode.size(), 401);
    int steps = 0;
    for (auto* label : child<QWidget>(QStringLiteral("inviteRules"))->findChildren<QLabel*>()) {
        if (!label->text().contains(QStringLiteral("<b>x</b>"))) continue;
        ++steps;
        EXPECT_EQ(label->text(), SettingsStrings::inviteStep2Subtitle(shownCode));
        EXPECT_TRUE(label->toolTip().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;"))) << label->toolTip().left(80).toStdString();
    }
    EXPECT_EQ(steps, 1);
}

// However many campaigns the invitation carries, the page makes and measures
// only the entries in sight of its column: five and five thousand make as
// many entries and lay out as many texts in a page of one size, when opened,
// scrolled to the end and resized; the last entry and the bind row after it
// are reached by scrolling.
TEST_F(InvitePageViewTest, TheCampaignsMakeOnlyTheEntriesInSight) {
    struct Seen {
        int made = 0;
        int measured = 0;
        int layouts = 0;
    };
    std::map<std::string, std::vector<Seen>> seen;
    for (const test::HostileCount& count : test::hostileCounts()) {
        SCOPED_TRACE(count.name);
        host.reset();
        OperationsInvite invite = invitePageTestInvite();
        invite.campaigns.clear();
        for (int i = 0; i < count.records; ++i) {
            OperationsContent campaign;
            campaign.id = "c" + std::to_string(i);
            campaign.title = "活动 " + std::to_string(i);
            campaign.body = std::to_string(i) + " " + QString(80, QChar(u'\u6D3B')).toStdString();
            invite.campaigns.push_back(campaign);
        }
        world.operations->inviteSteps.push_back({.value = invite});
        // Loaded once already: coming into view shows what is held.
        if (model.invite()) test::runTask(model.load());
        open(QSize(1040, 480), false);
        auto* rows = child<QivMeasuredRowsInSight>(QStringLiteral("inviteCampaignRows"));
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->count(), count.records);
        QScrollArea* column = nullptr;
        for (QWidget* above = rows->parentWidget(); above && !column; above = above->parentWidget())
            column = qobject_cast<QScrollArea*>(above);
        ASSERT_NE(column, nullptr);
        const auto note = [&](const char* stage) {
            Seen now{rows->made(), rows->measured(), 0};
            for (auto* label : rows->findChildren<QLabel*>())
                if (auto* text = dynamic_cast<QivBreakingLabel*>(label)) now.layouts += text->layoutCount();
            seen[stage].push_back(now);
            if (std::string(stage) != "scrolled")
                EXPECT_LT(rows->made(), 5) << stage << ": the page shows fewer than five entries";
        };
        note("opened");
        grab(QStringLiteral("campaigns-%1").arg(count.records));

        // The last entry and the bind row after it.
        QScrollBar* bar = column->verticalScrollBar();
        for (int pass = 0; pass < 3; ++pass) {
            bar->setValue(bar->maximum());
            invitePageTestSettle();
        }
        QWidget* last = child<QWidget>(QStringLiteral("inviteCampaign-c%1").arg(count.records - 1));
        ASSERT_NE(last, nullptr);
        const QRect lastInView(last->mapTo(column->viewport(), QPoint()), last->size());
        EXPECT_TRUE(column->viewport()->rect().contains(lastInView));
        auto* bind = child<QWidget>(QStringLiteral("inviteBindOpen"));
        EXPECT_TRUE(column->viewport()->rect().contains(bind->mapTo(column->viewport(), bind->rect().center())));
        if (count.records > 20) EXPECT_EQ(child<QWidget>(QStringLiteral("inviteCampaign-c0")), nullptr);
        note("scrolled");
        grab(QStringLiteral("campaigns-%1-end").arg(count.records));

        bar->setValue(0);
        invitePageTestSettle();
        host->resize(1200, 480);
        invitePageTestSettle();
        note("resized");
    }
    // At the end all five entries are in sight; of five thousand as many as the view shows.
    ASSERT_EQ(seen["scrolled"].size(), 2u);
    EXPECT_LE(seen["scrolled"][1].made, 6);
    for (const char* stage : {"opened", "resized"}) {
        SCOPED_TRACE(stage);
        const std::vector<Seen>& counts = seen[stage];
        ASSERT_EQ(counts.size(), 2u);
        EXPECT_EQ(counts[0].made, counts[1].made);
        EXPECT_EQ(counts[0].layouts, counts[1].layouts);
    }
    EXPECT_EQ(seen["opened"][0].measured, seen["opened"][1].measured);
}

TEST_F(InvitePageViewTest, StackedAndFailed) {
    world.operations->inviteSteps.push_back({.error = std::make_exception_ptr(DomainError::network())});
    open(QSize(720, 720), true);
    ASSERT_EQ(model.loadState().kind(), InviteModel::LoadState::Kind::Failed);
    auto* failed = child<PageStateView>(QStringLiteral("inviteState"));
    ASSERT_NE(failed, nullptr);
    grab(QStringLiteral("failed"));

    world.operations->inviteSteps.push_back({.value = invitePageTestInvite()});
    click(failed->findChild<SettingsButton*>());
    ASSERT_EQ(model.loadState(), InviteModel::LoadState::loaded());
    grab(QStringLiteral("stacked"));
    EXPECT_EQ(placed(QStringLiteral("inviteQRCard")), QRect(0, 0, 720, 660));
    EXPECT_EQ(placed(QStringLiteral("inviteRules")).top(), 680);

    page->setStacked(false);
    EXPECT_EQ(placed(QStringLiteral("inviteQRCard")).width(), 400);

    // A later failure keeps the content.
    world.operations->inviteSteps.push_back({.error = std::make_exception_ptr(DomainError::network())});
    test::runTask(model.load());
    page->rebuildNow();
    EXPECT_EQ(child<PageStateView>(QStringLiteral("inviteState")), nullptr);
    EXPECT_NE(child<QWidget>(QStringLiteral("inviteQRCard")), nullptr);
}

// The bind dialog: absent without a draft; 24 characters at most; Return
// submits even a blank code; a failed bind shows its error, which typing
// clears; while binding, confirm is disabled and cancel does nothing.
TEST_F(InvitePageViewTest, TheBindDialogWithAnError) {
    world.operations->inviteSteps.push_back({.value = invitePageTestInvite()});
    open(QSize(1040, 720), false);
    EXPECT_EQ(overlay->dialog(), nullptr);
    click(child<SettingsButton>(QStringLiteral("inviteBindOpen")));
    ASSERT_NE(overlay->dialog(), nullptr);
    QLineEdit* field = overlay->field()->input()->field();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), qiv::test::patienceMs));
    field->setFocus();
    EXPECT_FALSE(overlay->actions()->confirmButton()->isEnabled());

    QTest::keyClicks(field, QStringLiteral("   "));
    invitePageTestSettle();
    EXPECT_FALSE(overlay->actions()->confirmButton()->isEnabled()) << "spaces alone";
    QTest::keyClick(field, Qt::Key_Return);
    invitePageTestSettle();
    ASSERT_TRUE(model.bindDraft() && model.bindDraft()->error);
    EXPECT_FALSE(overlay->error()->isHidden());

    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"));
    invitePageTestSettle();
    EXPECT_EQ(model.bindDraft()->code.size(), 24);
    EXPECT_EQ(field->text().size(), 24);
    EXPECT_FALSE(model.bindDraft()->error) << "typing clears the error";
    EXPECT_TRUE(overlay->error()->parentWidget()->isHidden());

    field->selectAll();
    QTest::keyClicks(field, QStringLiteral(" Ab-C1 23 "));
    invitePageTestSettle();
    OneShot<int> gate;
    world.operations->bindSteps.push_back(
        {.error = std::make_exception_ptr(DomainError::business(3801, "邀请码无效")), .gate = gate});
    ASSERT_TRUE(overlay->actions()->confirmButton()->isEnabled());
    QTest::mouseClick(overlay->actions()->confirmButton(), Qt::LeftButton);
    invitePageTestSettle();
    ASSERT_TRUE(model.busy());
    EXPECT_FALSE(overlay->actions()->confirmButton()->isEnabled());
    QTest::mouseClick(overlay->actions()->dismissButton(), Qt::LeftButton);
    invitePageTestSettle();
    EXPECT_NE(overlay->dialog(), nullptr) << "cancel does nothing while binding";
    gate.resolve(0);
    invitePageTestSettle();
    ASSERT_EQ(world.operations->bindCalls.size(), 1u);
    EXPECT_EQ(world.operations->bindCalls[0].subject, "AbC123");
    ASSERT_TRUE(model.bindDraft() && model.bindDraft()->error);
    EXPECT_EQ(overlay->error()->text(), *model.bindDraft()->error);
    EXPECT_FALSE(overlay->error()->parentWidget()->isHidden());
    grab(QStringLiteral("bind-error"));

    QTest::mouseClick(overlay->actions()->dismissButton(), Qt::LeftButton);
    invitePageTestSettle();
    EXPECT_EQ(overlay->dialog(), nullptr);
    EXPECT_EQ(model.bindDraft(), std::nullopt);
}

}  // namespace
}  // namespace qiv
