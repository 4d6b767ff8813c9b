#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Center/AccountChannelModel.h"
#include "AccountFeature/Center/AccountClosureModel.h"
#include "AccountFeature/Center/AccountDevicesModel.h"
#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountRow.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "AccountFeature/Views/Pages/AccountPageLayout.h"
#include "AccountFeature/Views/Pages/AccountPageView.h"
#include "AccountFeature/Views/Pages/AccountSecurityPageView.h"
#include "AccountFeature/Views/Pages/DevicesPageView.h"
#include "AccountFeature/Views/Pages/ProfilePageView.h"
#include "AccountFeature/tests/AccountSessionFixture.h"
#include "CoreKit/BoundedText.h"
#include "DesignKit/Painting/QivPictographs.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "DesignKit/Views/QivToast.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Content/ShellContentView.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/TitleBar/TitleBarView.h"
#include "TestSupport/Gui/ControlCoverage.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/HostileTexts.h"
#include "TestSupport/Patience.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace qiv {
namespace {

using test::runTask;
using test::settle;

// ---- layout functions, without a window

struct AccountPagesSummaryRow {
    const char* name;
    std::optional<int> devices;  // none: no list held
    std::int64_t limit;
    QString count;
    QString suffix;
    double fill;
    bool ruleForMany;
};

std::optional<DeviceList> accountPagesList(std::optional<int> count, std::int64_t limit) {
    if (!count) return std::nullopt;
    DeviceList list;
    list.deviceLimit = limit;
    for (int i = 0; i < *count; ++i) {
        Device device;
        device.deviceId = "d" + std::to_string(i);
        device.isCurrent = i == 0;
        list.devices.push_back(device);
    }
    return list;
}

TEST(AccountPageLayoutTest, DevicesSummaryReadsCountLimitBarAndRule) {
    const AccountPagesSummaryRow rows[] = {
        {"no list", std::nullopt, 5, "--", " / 1 台", 0.0, false},
        {"three of five", 3, 5, "3", " / 5 台", 0.6, true},
        {"six of five", 6, 5, "6", " / 5 台", 1.0, true},
        {"empty list", 0, 5, "0", " / 5 台", 0.0, true},
        {"limit zero counts as one", 1, 0, "1", " / 1 台", 1.0, false},
        {"negative limit", 0, -3, "0", " / 1 台", 0.0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto summary = AccountPageLayout::devicesSummary(accountPagesList(row.devices, row.limit));
        EXPECT_EQ(summary.count, row.count);
        EXPECT_EQ(summary.limit, row.suffix);
        EXPECT_DOUBLE_EQ(summary.fill, row.fill);
        EXPECT_EQ(summary.rule.contains(QStringLiteral("最多同时在 ")), row.ruleForMany);
        if (row.ruleForMany) EXPECT_TRUE(summary.rule.contains(QStringLiteral(" 5 台设备")));
    }
}

TEST(AccountPageLayoutTest, EntryGridFillsThreeColumnsThenWraps) {
    struct Row {
        int count;
        double width;
        std::vector<QRectF> cells;
    };
    const Row rows[] = {
        {4, 912, {{0, 0, 296, 74}, {308, 0, 296, 74}, {616, 0, 296, 74}, {0, 86, 296, 74}}},
        {3, 36, {{0, 0, 4, 74}, {16, 0, 4, 74}, {32, 0, 4, 74}}},
        {2, 0, {{0, 0, 0, 74}, {12, 0, 0, 74}}},
        {0, 912, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        EXPECT_EQ(AccountPageLayout::entryGrid(row.count, row.width, 74, 12), row.cells);
    }
}

TEST(AccountPageLayoutTest, SecurityColumnsSideBySideOrStacked) {
    struct Row {
        bool stacked;
        double width;
        AccountPageLayout::Columns columns;
    };
    const Row rows[] = {
        {false, 1000, {{0, 0, 550, 710}, {570, 0, 430, 400}}},
        {false, 500, {{0, 0, 550, 710}, {570, 0, 0, 400}}},
        {true, 700, {{0, 0, 700, 710}, {0, 726, 700, 400}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(AccountPageLayout::securityColumns(row.stacked, row.width, 710, 400), row.columns);
    }
}

TEST(AccountPageLayoutTest, HandlesTheAccountFramesOnly) {
    const std::pair<std::optional<DesignFrame>, bool> rows[] = {
        {std::nullopt, true},      {DesignFrame::M21, true},  {DesignFrame::M28, true},
        {DesignFrame::M29, true},  {DesignFrame::M22, false}, {DesignFrame::M23, false},
        {DesignFrame::M10, false}, {DesignFrame::M01, false}, {DesignFrame::M34, false},
    };
    for (const auto& [frame, handled] : rows) {
        EXPECT_EQ(AccountPageView::handles(frame), handled) << (frame ? int(*frame) : -1);
    }
}

// ---- the pages over a signed-in session on scripted ports

class AccountPagesTest : public test::AccountSessionTest {
protected:
    InMemorySidebarPreferenceStore preferences;
    std::unique_ptr<AccountSession> session;
    std::unique_ptr<AccountCenter> model;
    std::unique_ptr<ShellState> shell;
    std::vector<QString> copies;
    std::optional<std::string> channelInfo;  // none: no channel service
    bool channelBindRefused = false;

    void start(std::optional<std::string> email = std::nullopt, std::string displayId = "Q12345678") {
        UserProfile profile = test::accountProfile("u-pages", email);
        profile.displayId = displayId;
        auth.signIns = {AuthOutcome{profile, false}};
        account.profiles = {profile};
        AccountServices services =
            AccountServices::assemble(auth, account, config, telemetry, vpn, events, clock, clock);
        services.prepareAuthentication = [p = preparation]() { return p->run(); };
        if (channelInfo) {
            services.channelScope = [] {
                return std::optional<ChannelRequestScope>(ChannelRequestScope{"u-pages", 1});
            };
            services.channelInfo = [code = *channelInfo](ChannelRequestScope, CancelToken) -> QCoro::Task<std::string> {
                co_return code;
            };
            services.channelBind = [refused = channelBindRefused](ChannelRequestScope, std::string code,
                                                                  CancelToken) -> QCoro::Task<std::string> {
                if (refused) throw DomainError::business(4001, "x");
                co_return code;
            };
        }
        session = std::make_unique<AccountSession>(std::move(services));
        runTask(session->start());
        model = std::make_unique<AccountCenter>(*session);
        model->hooks().clock = &clock;
        shell =
            std::make_unique<ShellState>(preferences, ShellAccountSummary::placeholder(), SidebarDestination::Me, 1280);
    }

    std::unique_ptr<AccountPageView> makePage(std::optional<DesignFrame> frame) {
        return std::make_unique<AccountPageView>(
            *model, *shell, frame, QStringLiteral("1.4.0"), [this](const QString& text) { copies.push_back(text); },
            clock);
    }

    void finish() {
        settle();
        clock.advance(60s);
        settle();
    }

    void TearDown() override {
        if (model) finish();
        model.reset();
        session.reset();
    }

    template <class T = QWidget>
    static T* child(QWidget& root, const char* name) {
        return root.findChild<T*>(QString::fromLatin1(name));
    }
    static QString labelText(QWidget& root, const char* name) {
        auto* label = child<QLabel>(root, name);
        return label ? label->text() : QStringLiteral("<none>");
    }
};

// The centre's toast, raised the way a real sign-out of another device raises it.
void accountPagesModelToast(AccountCenter& center) {
    Device other;
    other.deviceId = "d-other";
    runTask(center.devices().kick(other));
}

TEST_F(AccountPagesTest, ToastShowsTheModelsTextFirstAndClearsEachAfterThreeSeconds) {
    const QString kicked = QStringLiteral("已下线该设备");
    const QString copied = QStringLiteral("Qiv ID 已复制");
    start();
    auto page = makePage(std::nullopt);
    page->resize(960, 700);
    page->show();
    finish();

    // Model first, then the session's own text for its own three seconds.
    accountPagesModelToast(*model);
    session->showToast(copied);
    settle();  // the timer starts on the next turn
    EXPECT_EQ(page->shownToast(), kicked);
    clock.advance(2999ms);
    settle();
    EXPECT_EQ(page->shownToast(), kicked);
    clock.advance(1ms);
    settle();
    EXPECT_FALSE(model->dialogs().state().toast);
    EXPECT_EQ(page->shownToast(), copied);
    settle();
    clock.advance(3s);
    settle();
    EXPECT_FALSE(page->shownToast());
    EXPECT_FALSE(session->state().toast);

    // A session toast is cut short by the model's, and cleared at once.
    session->showToast(copied);
    settle();
    clock.advance(1s);
    settle();
    accountPagesModelToast(*model);
    EXPECT_EQ(page->shownToast(), kicked);
    EXPECT_FALSE(session->state().toast);
    // The same text again does not extend it.
    settle();
    clock.advance(2s);
    settle();
    accountPagesModelToast(*model);
    clock.advance(1s);
    settle();
    EXPECT_FALSE(page->shownToast());
    EXPECT_FALSE(model->dialogs().state().toast);

    // Both sources holding the same text go together.
    accountPagesModelToast(*model);
    session->showToast(kicked);
    settle();
    clock.advance(3s);
    settle();
    EXPECT_FALSE(model->dialogs().state().toast);
    EXPECT_FALSE(session->state().toast);
    EXPECT_FALSE(page->shownToast());

    // Leaving the page clears what it shows at once.
    session->showToast(copied);
    EXPECT_EQ(page->shownToast(), copied);
    page->hide();
    EXPECT_FALSE(session->state().toast);
}

TEST_F(AccountPagesTest, RouterInsetsThePageAndLiftsTheToastAboveOverlay) {
    start();
    auto page = makePage(DesignFrame::M28);
    page->resize(900, 640);
    auto* overlay = new QWidget;
    page->setOverlay(overlay);
    page->show();
    finish();
    // The router margins sit inside the page's content, room for its cards' shadows.
    EXPECT_EQ(page->page()->geometry(), page->rect());
    auto* scroll = qobject_cast<QScrollArea*>(page->page());
    ASSERT_TRUE(scroll && scroll->widget() && scroll->widget()->layout());
    EXPECT_EQ(scroll->widget()->layout()->contentsMargins(), QMargins(12, 4, 12, 12));
    EXPECT_EQ(overlay->geometry(), page->rect());
    session->showToast(QStringLiteral("Qiv ID 已复制"));
    QivToast* toast = page->toast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->geometry().bottom() + 1, 640 - 44);
    EXPECT_NEAR(toast->geometry().center().x(), 450, 1);
    // Above the dialog layer: the last of the siblings.
    EXPECT_EQ(page->children().indexOf(toast), page->children().size() - 1);
    showAndGrab(*page, QStringLiteral("account-pages-toast"));
}

TEST_F(AccountPagesTest, TheAppearanceTaskRunsWhileShownAndOncePerShowing) {
    start();
    account.profileDelay = 5s;
    auto page = makePage(DesignFrame::M21);
    page->resize(900, 640);
    const auto fetches = [this] { return std::count(account.calls.begin(), account.calls.end(), "fetchProfile"); };
    const auto before = fetches();
    page->show();
    settle();
    EXPECT_TRUE(page->isAppearing());
    EXPECT_EQ(fetches(), before + 1);
    page->hide();
    settle();
    EXPECT_FALSE(page->isAppearing());
    page->show();
    settle();
    EXPECT_EQ(fetches(), before + 2);
    clock.advance(5s);
    settle();
    EXPECT_FALSE(page->isAppearing());
}

TEST_F(AccountPagesTest, PageChoiceFollowsTheFrame) {
    start();
    const std::pair<std::optional<DesignFrame>, const char*> rows[] = {
        {std::nullopt, "profile-page"},     {DesignFrame::M21, "profile-page"},  {DesignFrame::M22, "profile-page"},
        {DesignFrame::M28, "devices-page"}, {DesignFrame::M29, "security-page"},
    };
    for (const auto& [frame, name] : rows) {
        auto page = makePage(frame);
        EXPECT_EQ(page->page()->objectName(), QString::fromLatin1(name));
    }
}

TEST_F(AccountPagesTest, ProfilePageWithAndWithoutEmailAndChannel) {
    struct Row {
        const char* name;
        std::optional<std::string> email;
        std::optional<std::string> channel;
        QString entryTitle;
        QString securityDetail;
        const char* channelPart;
    };
    const Row rows[] = {
        {"profile-unbound-channel-empty", std::nullopt, std::string(), "绑定邮箱", "绑定邮箱 · 换电脑可找回",
         "channel-code-field"},
        {"profile-bound-channel-bound", std::string("lina@example.com"), std::string("SPRING24"), "账号与安全",
         "邮箱已绑定 · 修改密码", "channel-bound"},
        {"profile-bound-no-channel", std::string("lina@example.com"), std::nullopt, "账号与安全",
         "邮箱已绑定 · 修改密码", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        model.reset();
        session.reset();
        channelInfo = row.channel;
        start(row.email);
        auto page = makePage(DesignFrame::M21);
        page->resize(1000, 720);
        page->show();
        finish();
        auto* entry = child<QAbstractButton>(*page, "profile-email-entry");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->accessibleName(), QStringLiteral("profile-email-entry"));
        EXPECT_EQ(entry->text(), row.entryTitle);
        auto* security = child<QAbstractButton>(*page, "entry-security");
        ASSERT_TRUE(security);
        EXPECT_EQ(security->accessibleName(), QStringLiteral("账号与安全，") + row.securityDetail);
        EXPECT_EQ(child<QAbstractButton>(*page, "entry-about")->accessibleName(), QStringLiteral("关于我们，v1.4.0"));
        if (row.channelPart) {
            EXPECT_TRUE(child(*page, row.channelPart)) << row.channelPart;
        } else {
            EXPECT_FALSE(child(*page, "profile-channel"));
        }
        // Four cards: three on the first row, one below the first.
        const QRect devices = child(*page, "entry-devices")->geometry();
        const QRect about = child(*page, "entry-about")->geometry();
        EXPECT_EQ(about.left(), devices.left());
        EXPECT_EQ(about.top(), devices.bottom() + 1 + 12);
        EXPECT_EQ(devices.height(), 74);
        showAndGrab(*page, QString::fromLatin1(row.name));

        QTest::mouseClick(entry, Qt::LeftButton);
        settle();
        if (row.email) {
            EXPECT_EQ(shell->state().routes.count(SidebarDestination::Me), 1u);
        } else {
            ASSERT_TRUE(model->dialogs().state().modal);
            EXPECT_EQ(model->dialogs().state().modal->kind, AccountModal::Kind::BindEmail);
            model->dismissModal();
        }
        page.reset();
        finish();
    }
}

TEST_F(AccountPagesTest, TypingAChannelCodeKeepsTheFieldAcrossRebuildsAndBindsIt) {
    channelInfo = std::string();
    start();
    auto page = makePage(std::nullopt);
    page->resize(1000, 720);
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get(), qiv::test::patienceMs));
    finish();
    auto* field = child<QLineEdit>(*page, "channel-code-field");
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->isEnabled());
    // The kit's field and button, in a card of its content's width centred on the page.
    EXPECT_TRUE(child<AccountTextField>(*page, "channel-code-entry"));
    EXPECT_TRUE(qobject_cast<AccountButton*>(child(*page, "channel-bind")));
    auto* card = child(*page, "profile-channel");
    EXPECT_NEAR(card->mapTo(page.get(), card->rect().center()).x(), page->width() / 2, 1);
    EXPECT_LT(card->width(), page->width() / 2);
    // Typing changes the channel card's field and nothing else of the page.
    auto* scroll = qobject_cast<QScrollArea*>(page->page());
    ASSERT_TRUE(scroll);
    const QPointer<QWidget> content = scroll->widget();
    const QPointer<QWidget> header = child(*page, "profile-header");
    const QPointer<QWidget> entries = child(*page, "profile-entries");
    const QPointer<QWidget> logout = child(*page, "profile-logout");
    const QPointer<QWidget> typedCard = card;
    const QPointer<QLineEdit> typedInto = field;
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("AB12"));
    settle();
    EXPECT_EQ(model->channel().state().input, QStringLiteral("AB12"));
    EXPECT_TRUE(content && header && entries && logout && typedCard && typedInto);
    EXPECT_EQ(scroll->widget(), content.data());
    EXPECT_EQ(child(*page, "profile-header"), header.data());
    EXPECT_EQ(child(*page, "profile-entries"), entries.data());
    EXPECT_EQ(child(*page, "profile-logout"), logout.data());
    EXPECT_EQ(child(*page, "profile-channel"), typedCard.data());
    field = child<QLineEdit>(*page, "channel-code-field");
    ASSERT_TRUE(field);
    EXPECT_EQ(field, typedInto.data());
    EXPECT_EQ(field->text(), QStringLiteral("AB12"));
    EXPECT_TRUE(field->hasFocus());
    // A change of the page itself builds it again, and the card and its field go along with the focus.
    session->showToast(QStringLiteral("x"));
    settle();
    EXPECT_NE(scroll->widget(), content.data());
    EXPECT_EQ(child(*page, "profile-channel"), typedCard.data());
    EXPECT_EQ(child<QLineEdit>(*page, "channel-code-field"), typedInto.data());
    EXPECT_TRUE(typedInto->hasFocus());
    EXPECT_EQ(typedInto->text(), QStringLiteral("AB12"));
    EXPECT_EQ(model->channel().state().input, QStringLiteral("AB12"));
    session->consumeToast();
    QTest::mouseClick(child<QAbstractButton>(*page, "channel-bind"), Qt::LeftButton);
    finish();
    EXPECT_EQ(model->channel().state().code, QStringLiteral("AB12"));
    auto* bound = child<QLabel>(*page, "channel-bound");
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->text(), QStringLiteral("已绑定渠道：AB12"));
    EXPECT_FALSE(child(*page, "channel-code-field"));
    // Leaving the page hides the card for the model.
    page->hide();
    EXPECT_FALSE(static_cast<ProfilePageView*>(page->page())->channelCardShown());
}

// A refused channel code brings its message under the card's field: the
// field and the button stay where the cursor aims, and what is typed after a
// click on the field lands in it.
TEST_F(AccountPagesTest, AChannelMessageMovesNeitherTheFieldNorTheButton) {
    channelInfo = std::string();
    channelBindRefused = true;
    start();
    auto page = makePage(std::nullopt);
    page->resize(1000, 720);
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get(), qiv::test::patienceMs));
    finish();
    auto* field = child<QLineEdit>(*page, "channel-code-field");
    auto* bind = child<QAbstractButton>(*page, "channel-bind");
    ASSERT_TRUE(field && bind);
    const auto onScreen = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint()), w->size()); };
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("AB12"));
    settle();
    const QRect fieldBefore = onScreen(field);
    const QRect bindBefore = onScreen(bind);
    auto* message = child<QLabel>(*page, "channel-message");
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->isVisible());
    EXPECT_FALSE(showAndGrab(*page, QStringLiteral("account-channel-before-message")).isNull());

    QTest::mouseClick(bind, Qt::LeftButton);
    finish();
    ASSERT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), AccountStrings::channelBindFailed());
    EXPECT_FALSE(showAndGrab(*page, QStringLiteral("account-channel-message")).isNull());
    ASSERT_EQ(child<QLineEdit>(*page, "channel-code-field"), field);
    EXPECT_EQ(onScreen(field), fieldBefore);
    EXPECT_EQ(onScreen(bind), bindBefore);

    page->setFocus();
    QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {}, page->mapFromGlobal(fieldBefore.center()));
    settle();
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClick(page->windowHandle(), Qt::Key_End);
    QTest::keyClick(page->windowHandle(), Qt::Key_9);
    settle();
    EXPECT_EQ(model->channel().state().input, QStringLiteral("AB129"));
}

TEST_F(AccountPagesTest, CopyingTheIdPutsItOnTheClipboardAndShowsTheToast) {
    start(std::nullopt, "Q77");
    auto page = makePage(std::nullopt);
    page->resize(1000, 720);
    page->show();
    finish();
    auto* copy = child<QAbstractButton>(*page, "profile-copy-id");
    ASSERT_TRUE(copy);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(copies, std::vector<QString>{QStringLiteral("Q77")});
    EXPECT_EQ(page->shownToast(), QStringLiteral("Qiv ID 已复制"));
    showAndGrab(*page, QStringLiteral("profile-copied"));
}

// A change that arrives between the press and the release on the bell (as
// they do in a burst right after an account switch: the profile, the devices,
// the unread count) keeps the pressed bell: the click opens 消息, and the page
// shows the change once the button is let go. A press elsewhere holds nothing.
TEST_F(AccountPagesTest, AClickOnTheBellIsNotLostToAChangeDuringThePress) {
    start();
    auto page = makePage(std::nullopt);
    page->resize(1000, 720);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), qiv::test::patienceMs));
    finish();
    QPointer<QWidget> bell = child(*page, "profile-messages");
    ASSERT_TRUE(bell);
    // Through the window, as the window system delivers them: the press goes
    // to the control under the pointer, the release to the pressed control.
    QWindow* window = page->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint onBell = bell->mapTo(page->window(), bell->rect().center());

    QTest::mousePress(window, Qt::LeftButton, {}, onBell);
    shell->setUnreadMessages(3);
    settle();
    EXPECT_EQ(child(*page, "profile-messages"), bell.data()) << "the pressed bell stays while the button is held";
    QTest::mouseRelease(window, Qt::LeftButton, {}, onBell);
    EXPECT_EQ(shell->currentFrame(), DesignFrame::M15) << "the click opened 消息";
    settle();
    EXPECT_TRUE(bell.isNull()) << "built anew after the release";
    ASSERT_TRUE(child(*page, "profile-messages"));
    showAndGrab(*page, QStringLiteral("profile-bell-after-change"));

    // With no press under way a change shows at once.
    QPointer<QWidget> current = child(*page, "profile-messages");
    shell->setUnreadMessages(0);
    EXPECT_NE(child(*page, "profile-messages"), current.data());
}

// In the main window: one account page across the three frames, so a toast
// outlives a move and the centre's refresh runs once per showing of the page,
// while the devices page loads each time it comes on screen.
TEST_F(AccountPagesTest, MovingBetweenTheAccountFramesKeepsThePageItsToastAndItsShowing) {
    start(std::string("user@example.com"), "Q77");
    int builds = 0;
    MainShellView window(*shell, QStringLiteral("1.4.0"),
                         [this, &builds](SidebarDestination destination, std::optional<DesignFrame> frame) -> QWidget* {
                             if (destination != SidebarDestination::Me || !AccountPageView::handles(frame)) {
                                 return nullptr;
                             }
                             ++builds;
                             return makePage(frame).release();
                         });
    window.resize(1280, 800);
    window.show();
    finish();
    const auto calls = [this](const char* name) {
        return std::count(account.calls.begin(), account.calls.end(), name);
    };
    const auto shownPage = [&window] { return qobject_cast<AccountPageView*>(window.content()->page()); };
    QPointer<AccountPageView> page = shownPage();
    ASSERT_TRUE(page);
    const auto profileFetches = calls("fetchProfile");
    const auto deviceLoads = calls("listDevices");

    auto* copy = child<QAbstractButton>(*page, "profile-copy-id");
    ASSERT_TRUE(copy);
    QTest::mouseClick(copy, Qt::LeftButton);
    const QString copied = QStringLiteral("Qiv ID 已复制");
    ASSERT_EQ(page->shownToast(), copied);
    settle();
    ASSERT_TRUE(page->toast());
    EXPECT_EQ(test::controlsCoveredBy(*page->toast()), QStringList());
    clock.advance(1s);
    settle();

    // The entry card, then the security page's own link back to the devices: each a click inside the page it leaves.
    struct Move {
        const char* click;
        DesignFrame frame;
        const char* page;
        const char* title;
        int deviceLoads;
    } moves[] = {
        {"entry-security", DesignFrame::M29, "security-page", "账号与安全", 0},
        {"security-devices-link", DesignFrame::M28, "devices-page", "设备管理", 1},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.click);
        auto* button = child<QAbstractButton>(*page->page(), move.click);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        ASSERT_EQ(shownPage(), page.data());
        EXPECT_EQ(page->frame(), move.frame);
        EXPECT_EQ(page->page()->objectName(), QString::fromLatin1(move.page));
        EXPECT_TRUE(page->page()->isVisible());
        EXPECT_EQ(window.titleBar()->titleLabel()->text(), QString::fromUtf8(move.title));
        ASSERT_TRUE(page->toast());
        EXPECT_EQ(page->shownToast(), copied);
        EXPECT_TRUE(page->toast()->isVisible());
        EXPECT_EQ(page->children().indexOf(page->toast()), page->children().size() - 1) << "the toast stays on top";
        EXPECT_EQ(calls("fetchProfile"), profileFetches) << "the centre is not asked again";
        EXPECT_EQ(calls("listDevices"), deviceLoads + move.deviceLoads);
        EXPECT_FALSE(
            showAndGrab(window, QStringLiteral("account-page-moved-") + QString::fromLatin1(move.page)).isNull());
        // At 1280 × 800 the toast lies over none of the page's controls.
        EXPECT_EQ(test::controlsCoveredBy(*page->toast()), QStringList());
    }
    EXPECT_EQ(builds, 1);

    // The toast keeps its own three seconds across the moves.
    clock.advance(2s);
    settle();
    EXPECT_FALSE(page->shownToast());
    EXPECT_FALSE(session->state().toast);

    // Back through the title bar's link: the profile page, the same view.
    QTest::mouseClick(window.titleBar()->parentLink(), Qt::LeftButton);
    settle();
    ASSERT_EQ(shownPage(), page.data());
    EXPECT_EQ(page->page()->objectName(), QStringLiteral("profile-page"));
    EXPECT_EQ(calls("fetchProfile"), profileFetches);

    // Leaving the destination and coming back is a new showing: a new page, refreshed again.
    shell->select(SidebarDestination::Browser);
    shell->select(SidebarDestination::Me);
    settle();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(calls("fetchProfile"), profileFetches + 1);
    window.hide();
}

TEST_F(AccountPagesTest, ALongIdLineIsCutInTheMiddleAtEachWidth) {
    start(std::string("a.very.long.mailbox.name.for.testing@subdomain.example.com"), "Q1234567890123456789");
    auto page = makePage(std::nullopt);
    page->resize(1400, 720);
    page->show();
    finish();
    auto* id = child<QivElidedLabel>(*page, "profile-id");
    ASSERT_TRUE(id);
    const QString full = id->text();
    ASSERT_TRUE(full.endsWith(QStringLiteral("subdomain.example.com")));
    EXPECT_EQ(id->shownText(), full);
    // Narrower: the start and the end stay, the middle goes; the buttons keep their room.
    page->resize(900, 720);
    settle();
    const QString cut = id->shownText();
    EXPECT_NE(cut, full);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("Qiv ID："))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".com"))) << cut.toStdString();
    EXPECT_TRUE(cut.contains(QStringLiteral("…")));
    EXPECT_LE(id->fontMetrics().horizontalAdvance(cut), id->width());
    EXPECT_EQ(id->text(), full);
    auto* header = child(*page, "profile-header");
    auto* bell = child(*page, "profile-messages");
    const QRect idInHeader(id->mapTo(header, QPoint(0, 0)), id->size());
    auto* copy = child(*page, "profile-copy-id");
    EXPECT_LT(QRect(copy->mapTo(header, QPoint(0, 0)), copy->size()).right(), bell->geometry().left());
    EXPECT_LT(idInHeader.right(), bell->geometry().left());
    showAndGrab(*page, QStringLiteral("profile-long-id-cut"));
    // Wide again: whole again.
    page->resize(1400, 720);
    settle();
    EXPECT_EQ(id->shownText(), full);
}

// Stands in for the shell's content area, which paints the page colour itself.
class AccountPagesTestGround : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QivColors::Background::page.color()); }
};

TEST_F(AccountPagesTest, TheCardsCastTheirShadowOnThePage) {
    start();
    AccountPagesTestGround ground;
    ground.resize(1000, 720);
    auto page = makePage(std::nullopt);
    page->setParent(&ground);
    page->resize(1000, 720);
    ground.show();
    finish();
    const QImage image = ground.grab().toImage();
    auto* devices = child(*page, "entry-devices");
    auto* logout = child(*page, "profile-logout");
    ASSERT_TRUE(devices && logout);
    const auto pixel = [&](QWidget* widget, QPoint point) {
        return QColor(image.pixel(widget->mapTo(&ground, point) * image.devicePixelRatio()));
    };
    const auto at = [&](QWidget* widget, QPoint point) { return pixel(widget, point).lightness(); };
    // The empty page far below every card shows the shell's colour: nothing
    // in the page fills its own background over it.
    EXPECT_EQ(pixel(page.get(), QPoint(500, 700)), QivColors::Background::page.color());
    // Just under the first entry card, darker than the empty page.
    const int empty = at(page.get(), QPoint(500, 700));
    const int under = at(devices, QPoint(devices->width() / 2, devices->height() + 6));
    EXPECT_LT(under, empty - 2) << under << " vs " << empty;
    // The header's own shadow under its middle.
    auto* header = child(*page, "profile-header");
    EXPECT_LT(at(header, QPoint(header->width() / 2, header->height() + 4)), empty - 2);
    page.reset();
}

TEST_F(AccountPagesTest, DevicesPageLoadingFailedAndTwoDevices) {
    start();
    account.deviceDelays = {10s};
    auto page = makePage(DesignFrame::M28);
    page->resize(900, 640);
    page->show();
    settle();
    EXPECT_TRUE(child(*page, "devices-loading"));
    // The list's states are shown one at a time.
    EXPECT_TRUE(child(*page, "devices-loading")->isVisible());
    EXPECT_FALSE(child(*page, "devices-failed")->isVisible());
    EXPECT_EQ(labelText(*page, "devices-count"), QStringLiteral("--"));
    EXPECT_EQ(labelText(*page, "devices-limit"), QStringLiteral(" / 1 台"));
    showAndGrab(*page, QStringLiteral("devices-loading"));
    finish();
    page.reset();

    account.deviceAnswers = {DomainError::network()};
    model.reset();
    session.reset();
    start();
    account.deviceAnswers = {DomainError::network()};
    page = makePage(DesignFrame::M28);
    page->resize(900, 640);
    page->show();
    finish();
    EXPECT_EQ(labelText(*page, "devices-failed"), QStringLiteral("设备列表加载失败"));
    EXPECT_TRUE(child(*page, "devices-failed")->isVisible());
    EXPECT_FALSE(child(*page, "devices-loading")->isVisible());
    showAndGrab(*page, QStringLiteral("devices-failed"));

    DeviceList list;
    list.deviceLimit = 5;
    Device here;
    here.deviceId = "d-here";
    here.platform = "macos";
    here.osVersion = "14.5";
    here.appVersion = "1.4.0";
    here.lastActiveAt = clock.now();
    here.isCurrent = true;
    Device phone;
    phone.deviceId = "d-phone";
    phone.platform = "ios";
    phone.model = "iPhone 15";
    phone.osVersion = "iOS 17.5";
    phone.appVersion = "1.3.2";
    phone.lastActiveAt = clock.now() - std::chrono::hours(5);
    Device web = phone;
    web.deviceId = "d-web";
    web.platform = "h5";
    web.model = "";
    list.devices = {here, phone, web};
    account.deviceAnswers.clear();
    account.devices = list;
    QTest::mouseClick(child<QAbstractButton>(*page, "devices-retry"), Qt::LeftButton);
    finish();
    EXPECT_EQ(labelText(*page, "devices-count"), QStringLiteral("3"));
    EXPECT_FALSE(child(*page, "devices-failed")->isVisible());
    EXPECT_FALSE(child(*page, "devices-loading")->isVisible());
    EXPECT_FALSE(child(*page, "devices-empty")->isVisible());
    EXPECT_EQ(labelText(*page, "devices-limit"), QStringLiteral(" / 5 台"));
    EXPECT_DOUBLE_EQ(child(*page, "devices-bar")->property("fill").toDouble(), 0.6);
    QWidget* hereRow = child(*page, "device-row-d-here");
    QWidget* phoneRow = child(*page, "device-row-d-phone");
    ASSERT_TRUE(hereRow && phoneRow);
    EXPECT_EQ(labelText(*hereRow, "device-current"), QStringLiteral("本机"));
    EXPECT_EQ(labelText(*hereRow, "device-name"), QStringLiteral("macOS"));
    EXPECT_FALSE(child(*hereRow, "device-kick"));
    EXPECT_FALSE(child(*phoneRow, "device-current"));
    EXPECT_EQ(labelText(*child(*page, "device-row-d-web"), "device-name"), QStringLiteral("网页"));
    showAndGrab(*page, QStringLiteral("devices-three"));
    // A reload without one device takes its row away; the others keep their widgets.
    const QPointer<QWidget> keptHere = hereRow;
    const QPointer<QWidget> keptPhone = phoneRow;
    const QPointer<QWidget> goneWeb = child(*page, "device-row-d-web");
    list.devices = {here, phone};
    account.devices = list;
    runTask(model->devices().load());
    settle();
    EXPECT_FALSE(goneWeb);
    EXPECT_TRUE(keptHere && keptPhone);
    EXPECT_EQ(child(*page, "device-row-d-here"), keptHere.data());
    EXPECT_EQ(child(*page, "device-row-d-phone"), keptPhone.data());
    EXPECT_EQ(labelText(*page, "devices-count"), QStringLiteral("2"));
    EXPECT_LT(hereRow->y(), phoneRow->y());
    QTest::mouseClick(child<QAbstractButton>(*phoneRow, "device-kick"), Qt::LeftButton);
    ASSERT_TRUE(model->dialogs().state().modal);
    EXPECT_EQ(model->dialogs().state().modal->kind, AccountModal::Kind::ConfirmKick);
    EXPECT_EQ(model->dialogs().state().modal->device->deviceId, "d-phone");
}

// Two devices that share an id are one row; a reload with five other
// devices then shows those five and nothing of the rows before.
TEST_F(AccountPagesTest, TwoDevicesSharingAnIdThenFiveNewLeaveNoRowBehind) {
    start();
    const auto device = [this](const std::string& id, const std::string& name) {
        Device one;
        one.deviceId = id;
        one.platform = "windows";
        one.model = name;
        one.osVersion = "11";
        one.appVersion = "1.4.0";
        one.lastActiveAt = clock.now();
        return one;
    };
    const auto shownRows = [](QWidget& page) {
        std::vector<QWidget*> rows;
        for (QWidget* row : page.findChildren<QWidget*>())
            if (row->objectName().startsWith(QStringLiteral("device-row-")) && row->isVisible()) rows.push_back(row);
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        std::vector<QString> names;
        for (QWidget* row : rows) names.push_back(labelText(*row, "device-name"));
        return names;
    };
    DeviceList list;
    list.deviceLimit = 10;
    list.devices = {device("d-a", "甲"), device("d-twin", "第一台"), device("d-twin", "第二台")};
    account.devices = list;
    auto page = makePage(DesignFrame::M28);
    page->resize(900, 640);
    page->show();
    finish();
    EXPECT_EQ(shownRows(*page), (std::vector<QString>{"甲", "第一台"})) << "a repeated id is shown once, the first";
    showAndGrab(*page, QStringLiteral("devices-shared-id"));

    list.devices = {device("d-1", "一"), device("d-2", "二"), device("d-3", "三"), device("d-4", "四"),
                    device("d-5", "五")};
    account.devices = list;
    runTask(model->devices().load());
    finish();
    EXPECT_EQ(shownRows(*page), (std::vector<QString>{"一", "二", "三", "四", "五"}));
    showAndGrab(*page, QStringLiteral("devices-shared-id-then-five"));
}

// A device names itself: whatever it says, its row keeps to the page, its
// 下线 stays in reach, and each text is laid out once per width, its whole
// (bounded) text in the tooltip.
TEST_F(AccountPagesTest, ADevicesNameNeverWidensThePage) {
    start();
    DeviceList list;
    list.deviceLimit = 10;
    Device here;
    here.deviceId = "d-here";
    here.platform = "macos";
    here.lastActiveAt = clock.now();
    here.isCurrent = true;
    list.devices.push_back(here);
    int index = 0;
    for (const test::HostileText& hostile : test::hostileTexts()) {
        Device named;
        named.deviceId = "d-" + std::to_string(index++);
        named.platform = "windows";
        named.model = hostile.text.toStdString();
        named.osVersion = hostile.text.toStdString();
        named.appVersion = "1.4.0";
        named.lastActiveAt = clock.now() - std::chrono::hours(1);
        list.devices.push_back(named);
    }
    account.devices = list;
    auto page = makePage(DesignFrame::M28);
    page->resize(900, 1400);
    page->show();
    finish();
    showAndGrab(*page, QStringLiteral("devices-hostile-names"));

    const auto check = [&](int width) {
        for (int i = 0; i < index; ++i) {
            const std::string id = "d-" + std::to_string(i);
            SCOPED_TRACE(test::hostileTexts()[std::size_t(i)].name);
            QWidget* row = child(*page, ("device-row-" + id).c_str());
            ASSERT_NE(row, nullptr);
            const QRect inPage(row->mapTo(page.get(), QPoint()), row->size());
            EXPECT_LE(inPage.right(), width - 1) << "the row keeps to the page";
            auto* kick = child<QAbstractButton>(*row, "device-kick");
            ASSERT_NE(kick, nullptr);
            const QRect kickInPage(kick->mapTo(page.get(), QPoint()), kick->size());
            EXPECT_TRUE(QRect(0, 0, width, page->height()).contains(kickInPage)) << "下线 is in reach";
            for (const char* name : {"device-name", "device-detail"}) {
                auto* label = child<QivElidedLabel>(*row, name);
                ASSERT_NE(label, nullptr) << name;
                EXPECT_LE(label->mapTo(page.get(), QPoint(label->width(), 0)).x(), kickInPage.left()) << name;
                const int layouts = label->layoutCount();
                for (int repaint = 0; repaint < 3; ++repaint) label->repaint();
                QTest::mouseMove(label, QPoint(2, 2));
                EXPECT_EQ(label->layoutCount(), layouts) << name << ": nothing more per paint";
                EXPECT_EQ(label->toolTip().isEmpty(), label->shownText() == label->text())
                    << name << ": a cut text is whole in the tooltip";
                EXPECT_LE(label->toolTip().size(), 6 * nameBound.units) << name;
            }
        }
    };
    check(900);
    std::vector<int> before;
    for (auto* label : page->findChildren<QivElidedLabel*>()) before.push_back(label->layoutCount());
    page->resize(700, 1400);
    finish();
    showAndGrab(*page, QStringLiteral("devices-hostile-names-narrow"));
    check(700);
    const auto labels = page->findChildren<QivElidedLabel*>();
    ASSERT_EQ(labels.size(), qsizetype(before.size()));
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (!labels[i]->isVisible()) continue;
        EXPECT_LE(labels[i]->layoutCount(), before[std::size_t(i)] + 1) << "one layout for the new width";
    }
}

// However many devices a peer lists, the page makes only the rows in sight:
// five and five thousand make as many rows and lay out as many texts in a
// page of one size, also after scrolling and resizing; every 下线 is reached
// by scrolling to it and by Tab from the one before.
TEST_F(AccountPagesTest, TheDevicesPageMakesOnlyTheRowsInSight) {
    struct Seen {
        int made = 0;
        int layouts = 0;
    };
    const auto seen = [](DevicesPageView& devices) {
        Seen now{devices.rowsMade(), 0};
        for (auto* label : devices.findChildren<QivElidedLabel*>()) now.layouts += label->layoutCount();
        return now;
    };
    std::vector<Seen> opened;
    std::vector<Seen> scrolled;
    std::vector<Seen> resized;
    for (const test::HostileCount& count : test::hostileCounts()) {
        SCOPED_TRACE(count.name);
        if (model) finish();
        model.reset();
        session.reset();
        start();
        DeviceList list;
        list.deviceLimit = 10;
        for (int i = 0; i < count.records; ++i) {
            Device device;
            device.deviceId = "d-" + std::to_string(i);
            device.platform = i == 0 ? "macos" : "windows";
            device.model = i == 0 ? "" : "设备 " + std::to_string(i);
            device.osVersion = "14.5";
            device.appVersion = "1.4.0";
            device.lastActiveAt = clock.now() - std::chrono::minutes(i);
            device.isCurrent = i == 0;
            list.devices.push_back(device);
        }
        account.devices = list;
        auto page = makePage(DesignFrame::M28);
        page->resize(900, 360);
        page->show();
        finish();
        auto* devices = page->findChild<DevicesPageView*>();
        ASSERT_NE(devices, nullptr);
        EXPECT_EQ(labelText(*page, "devices-count"), QString::number(count.records));
        const int inSight = devices->viewport()->height() / 72 + 4;
        EXPECT_LE(devices->rowsMade(), inSight);
        EXPECT_LT(devices->rowsMade(), count.records) << "the page is shorter than five rows";
        opened.push_back(seen(*devices));
        showAndGrab(*page, QStringLiteral("devices-count-%1").arg(count.records));

        // The last device: scrolled to, its row is made where it belongs, and its 下线 asks to confirm.
        QScrollBar* bar = devices->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        const std::string lastId = "d-" + std::to_string(count.records - 1);
        QWidget* last = devices->rowWidget(QString::fromStdString(lastId));
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(last->isVisible());
        EXPECT_EQ(last->height(), 72);
        const QRect lastInView(last->mapTo(devices->viewport(), QPoint()), last->size());
        EXPECT_TRUE(devices->viewport()->rect().contains(lastInView));
        EXPECT_LE(devices->rowsMade(), inSight);
        if (count.records > 20) EXPECT_FALSE(devices->rowWidget(QStringLiteral("d-1"))) << "a row scrolled away goes";
        scrolled.push_back(seen(*devices));
        showAndGrab(*page, QStringLiteral("devices-count-%1-end").arg(count.records));
        auto* kick = last->findChild<QAbstractButton*>(QStringLiteral("device-kick"));
        ASSERT_NE(kick, nullptr);
        QTest::mouseClick(kick, Qt::LeftButton);
        ASSERT_TRUE(model->dialogs().state().modal);
        EXPECT_EQ(model->dialogs().state().modal->device->deviceId, lastId);
        model->dialogs().close();
        settle();

        // Tab goes from one 下线 to the next, down past the rows first in sight.
        bar->setValue(0);
        settle();
        auto* first = devices->rowWidget(QStringLiteral("d-1"))->findChild<QAbstractButton*>(
            QStringLiteral("device-kick"));
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get(), test::patienceMs));
        first->setFocus(Qt::TabFocusReason);
        const int steps = std::min(count.records - 2, 8);
        for (int step = 1; step <= steps; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            QWidget* row = devices->rowWidget(QStringLiteral("d-%1").arg(1 + step));
            ASSERT_NE(row, nullptr) << step;
            EXPECT_EQ(QApplication::focusWidget(), row->findChild<QAbstractButton*>(QStringLiteral("device-kick")))
                << step;
            EXPECT_LE(devices->rowsMade(), inSight + 1) << step;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_TRUE(model->dialogs().state().modal);
        EXPECT_EQ(model->dialogs().state().modal->device->deviceId, "d-" + std::to_string(1 + steps));
        model->dialogs().close();
        settle();

        bar->setValue(0);
        page->resize(700, 360);
        finish();
        EXPECT_LE(devices->rowsMade(), inSight);
        resized.push_back(seen(*devices));
    }
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_EQ(opened[0].made, opened[1].made);
    EXPECT_EQ(resized[0].made, resized[1].made);
    // Bounded by the rows made, not equal: on a busy machine one more resize pass may reach the rows first in sight.
    for (const auto* stage : {&opened, &scrolled, &resized})
        for (const Seen& one : *stage) EXPECT_LE(one.layouts, 2 * 3 * one.made) << "two texts a row, a few widths each";
}

// Devices named in colour emoji, each name unlike its neighbours': scrolled
// down a wheel click at a time and back up, every row in sight shows its
// whole name in colour, and a row coming back into sight shapes no emoji again.
TEST_F(AccountPagesTest, ADevicesRowOfEmojiComingBackIntoSightShapesNoEmojiAgain) {
    constexpr int count = 400;
    const auto name = [](int i) {
        QString text;
        for (int k = 0; k < 12; ++k) {
            const char32_t code = U'\U0001F300' + char32_t((i * 5 + k * 71) % 0x350);
            text += QString::fromUcs4(&code, 1);
        }
        return text;
    };
    start();
    DeviceList list;
    list.deviceLimit = count;
    for (int i = 0; i < count; ++i) {
        Device device;
        device.deviceId = "e-" + std::to_string(i);
        device.platform = "windows";
        device.model = name(i).toStdString();
        device.osVersion = "14.5";
        device.appVersion = "1.4.0";
        device.lastActiveAt = clock.now() - std::chrono::minutes(i);
        list.devices.push_back(device);
    }
    account.devices = list;
    auto page = makePage(DesignFrame::M28);
    page->resize(900, 420);
    page->show();
    finish();
    auto* devices = page->findChild<DevicesPageView*>();
    ASSERT_NE(devices, nullptr);
    QScrollBar* bar = devices->verticalScrollBar();
    const int click = 3 * 72;
    // Each row in sight: its whole name, drawn in colour.
    const auto check = [&] {
        for (int i = 0; i < count; ++i) {
            QWidget* row = devices->rowWidget(QStringLiteral("e-%1").arg(i));
            if (!row || !devices->viewport()->rect().intersects(QRect(row->mapTo(devices->viewport(), QPoint()),
                                                                      row->size())))
                continue;
            auto* label = row->findChild<QivElidedLabel*>(QStringLiteral("device-name"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->shownText(), name(i)) << i;
            int coloured = 0;
            const QImage shot = label->grab().toImage();
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixelColor(x, y).hsvSaturation() > 120) ++coloured;
            EXPECT_GT(coloured, 40) << i;
        }
    };
    // Each step a turn of its own, as wheel steps the page keeps up with.
    for (int value = 0; value < bar->maximum(); value += click) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        page->repaint();
    }
    bar->setValue(bar->maximum());
    page->repaint();
    settle();
    check();
    showAndGrab(*page, QStringLiteral("devices-emoji-end"));
    const int shaped = QivPictographs::shapings();
    for (int value = bar->maximum(); value > 0; value -= click) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        page->repaint();
    }
    bar->setValue(0);
    page->repaint();
    settle();
    EXPECT_EQ(QivPictographs::shapings(), shaped) << "the rows that came back shaped no emoji";
    check();
    showAndGrab(*page, QStringLiteral("devices-emoji-back"));
}

TEST_F(AccountPagesTest, SecurityPageColumnsFollowTheWindowWidth) {
    start(std::string("lina@example.com"));
    auto page = makePage(DesignFrame::M29);
    shell->setWindowWidth(1280);
    page->resize(1100, 820);
    page->show();
    finish();
    auto* security = static_cast<AccountSecurityPageView*>(page->page());
    EXPECT_FALSE(security->isStacked());
    QWidget* left = child(*page, "security-left");
    QWidget* right = child(*page, "security-right");
    EXPECT_EQ(left->width(), 550);
    EXPECT_EQ(right->x(), left->x() + 550 + 20);
    EXPECT_GE(left->height(), 710);
    showAndGrab(*page, QStringLiteral("security-two-columns"));

    shell->setWindowWidth(900);
    settle();
    EXPECT_TRUE(security->isStacked());
    left = child(*page, "security-left");
    right = child(*page, "security-right");
    EXPECT_GT(right->y(), left->y() + left->height());
    EXPECT_EQ(right->width(), left->width());
    page->resize(700, 820);
    showAndGrab(*page, QStringLiteral("security-one-column"));

    shell->setWindowWidth(1280);
    settle();
    EXPECT_FALSE(security->isStacked());
}

// The rows say what the account's texts say, the ones the other screens share.
TEST_F(AccountPagesTest, TheSecurityPageRowsSayTheAccountTexts) {
    start();
    auto page = makePage(DesignFrame::M29);
    page->resize(1100, 820);
    page->show();
    finish();
    QStringList rows;
    for (const auto* row : page->findChildren<AccountRow*>()) rows << row->accessibleName();
    const QString comma = QStringLiteral("，");
    for (const QString& expected : {AccountStrings::emailRow() + comma + AccountStrings::emailUnboundDetail(),
                                    AccountStrings::loginOtherRow() + comma + AccountStrings::loginOtherDetail(),
                                    AccountStrings::passwordRow() + comma + AccountStrings::passwordNotSetMessage(),
                                    AccountStrings::devicesRow() + comma + AccountStrings::devicesRowDetail(),
                                    AccountStrings::logout() + comma + AccountStrings::unboundLogoutFootnote()}) {
        EXPECT_TRUE(rows.contains(expected)) << expected.toStdString() << " among " << rows.join('|').toStdString();
    }
    EXPECT_EQ(AccountStrings::emailUnboundDetail(), AccountStrings::bindEmailSubtitle());
}

TEST_F(AccountPagesTest, SecurityPageBannerConfirmingAndUnconfirmed) {
    start(std::string("lina@example.com"));
    account.deletion = AccountDeletionStatus::AwaitingConfirmation;
    account.confirmations = {AccountDeletionStatus::AwaitingConfirmation, AccountDeletionStatus::AwaitingConfirmation};
    account.confirmationDelays = {1s, 1s};
    auto page = makePage(DesignFrame::M29);
    shell->setWindowWidth(1280);
    page->resize(1100, 820);
    page->show();
    settle();
    model->closure().requestDelete();
    model->closure().continueDelete();
    clock.advance(3s);
    runTask(model->closure().deleteAccount());
    settle();
    ASSERT_EQ(model->closure().state().deletionBanner, AccountClosureModel::DeletionBanner::Confirming);
    EXPECT_TRUE(child(*page, "deletion-banner-progress"));
    EXPECT_FALSE(child(*page, "deletion-banner-retry"));
    EXPECT_EQ(child(*page, "deletion-banner")->height(), 40);
    EXPECT_FALSE(child<QAbstractButton>(*page, "security-logout")->isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(*page, "security-delete")->isEnabled());
    EXPECT_TRUE(child<QAbstractButton>(*page, "security-devices-link")->isEnabled());
    showAndGrab(*page, QStringLiteral("security-banner-confirming"));

    clock.advance(1s);
    settle();
    ASSERT_EQ(model->closure().state().deletionBanner, AccountClosureModel::DeletionBanner::Unconfirmed);
    EXPECT_FALSE(child(*page, "deletion-banner-progress"));
    EXPECT_EQ(labelText(*page, "deletion-banner-message"), QStringLiteral("暂时无法确认账号是否已删除，请检查网络"));
    showAndGrab(*page, QStringLiteral("security-banner-unconfirmed"));
    QTest::mouseClick(child<QAbstractButton>(*page, "deletion-banner-retry"), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->closure().state().deletionBanner, AccountClosureModel::DeletionBanner::Confirming);
}

}  // namespace
}  // namespace qiv
