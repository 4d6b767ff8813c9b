#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"
#include "BrowserFeature/Views/Kit/BrowserModalContainer.h"
#include "BrowserFeature/Views/Window/ExternalAppPrompt.h"
#include "BrowserFeature/Views/Window/FormPromptHost.h"
#include "BrowserFeature/Views/Window/NoticeToast.h"
#include "BrowserFeature/Views/tests/BrowserWindowFixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <functional>
#include <memory>

namespace qiv::test {
namespace {

using WindowPromptKind = BrowserFormPromptKind;

std::string formAction(BrowserFormAction::Kind kind) {
    return "performFormAction " + std::to_string(static_cast<int>(kind));
}

TEST(FormPromptTextsTest, InsecureTextsOnlyForAnInsecureSubmission) {
    const struct {
        WindowPromptKind kind;
        const char* title;
        const char* action;
        const char* message;
    } rows[] = {
        {WindowPromptKind::Resubmission, "要重新提交表单吗？", "重新提交",
         "此网页需要再次发送你之前填写的信息。重复提交可能导致重复下单或重复付款。"},
        {WindowPromptKind::InsecureSubmission, "此表单会以不加密的方式发送", "仍然发送",
         "你正在安全连接的网页上提交表单，但它会通过不加密的连接发送，其他人可能看到你填写的信息。"},
    };
    for (const auto& row : rows) {
        const auto texts = FormPromptHost::texts(row.kind);
        EXPECT_EQ(texts.title, QString::fromUtf8(row.title));
        EXPECT_EQ(texts.action, QString::fromUtf8(row.action));
        EXPECT_EQ(texts.message, QString::fromUtf8(row.message));
    }
}

class BrowserPromptTest : public BrowserWindowFixture {
public:
    // A 900 × 640 window over a session of two web tabs, T1 active.
    void build(BrowserScope scope = BrowserScope::Normal) {
        window.reset();
        factory.log->calls.clear();
        Options options{.scope = scope};
        options.openExternal = [this](const QUrl& url) {
            opened.push_back(url);
            return opens;
        };
        options.externalAppName = [](const QUrl&) { return std::optional<QString>(QStringLiteral("邮件")); };
        session = make(options);
        if (scope == BrowserScope::Normal) {
            seed(*session, {web("T1", "https://a.test/"), web("T2", "https://b.test/")}, "T1");
            session->setVisible(true);
        } else {
            session->setVisible(true);
            session->open(url("https://b.test/"), std::nullopt, BrowserOpenDisposition::CurrentTab);
            session->open(url("https://a.test/"), std::nullopt, BrowserOpenDisposition::NewTab);
        }
        window = std::make_unique<QWidget>();
        window->resize(900, 640);
        const auto& palette = BrowserPalette::forScope(scope);
        QPalette background = window->palette();
        background.setColor(QPalette::Window, palette.contentBackground.color());
        window->setPalette(background);
        window->setAutoFillBackground(true);
        form = new FormPromptHost(session->prompts(), palette, window.get());
        external = new ExternalAppPrompt(session->prompts(), palette, window.get());
        toast = new NoticeToast(session->notices(), clock, window.get());
    }
    std::string active() const { return session->activeTab()->id(); }
    std::vector<std::string> formCalls() {
        std::vector<std::string> result;
        for (const auto& call : factory.log->callsOf(active()))
            if (call.starts_with("performFormAction")) result.push_back(call);
        return result;
    }

    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<QWidget> window;
    FormPromptHost* form = nullptr;
    ExternalAppPrompt* external = nullptr;
    NoticeToast* toast = nullptr;
    std::vector<QUrl> opened;
    bool opens = true;
};

TEST_F(BrowserPromptTest, ConfirmingAResubmissionTellsThePageOnce) {
    build();
    showActive(*window);
    EXPECT_FALSE(form->isVisible());
    session->pageRequestsFormConfirmation("T1", WindowPromptKind::Resubmission);
    settle();
    ASSERT_NE(form->alert(), nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->alert()->titleLabel()->text(), "要重新提交表单吗？");
    EXPECT_EQ(form->alert()->actionButton()->text(), "重新提交");
    EXPECT_EQ(form->alert()->cancelButton()->text(), "取消");
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-form-prompt-resubmission")).isNull());
    QTest::mouseClick(form->alert()->actionButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(formCalls(), (std::vector<std::string>{formAction(BrowserFormAction::Kind::ConfirmPending)}));
    EXPECT_FALSE(session->state().pendingFormPrompt);
    EXPECT_EQ(form->container(), nullptr);
    EXPECT_FALSE(form->isVisible()) << "the window beneath takes input again";
}

TEST_F(BrowserPromptTest, InsecureSubmissionCancelledByEscapeTheButtonOrTheScrim) {
    for (const char* way : {"escape", "button", "scrim"}) {
        build();
        showActive(*window);
        session->pageRequestsFormConfirmation("T1", WindowPromptKind::InsecureSubmission);
        settle();
        ASSERT_NE(form->alert(), nullptr) << way;
        EXPECT_EQ(form->alert()->actionButton()->text(), "仍然发送") << way;
        EXPECT_EQ(form->alert()->messageLabel()->text(),
                  FormPromptHost::texts(WindowPromptKind::InsecureSubmission).message);
        if (std::string(way) == "escape") {
            EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-form-prompt-insecure")).isNull());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (std::string(way) == "button") {
            QTest::mouseClick(form->alert()->cancelButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(form->container(), Qt::LeftButton, {}, QPoint(10, 10));
        }
        settle();
        EXPECT_EQ(formCalls(), (std::vector<std::string>{formAction(BrowserFormAction::Kind::CancelPending)})) << way;
        EXPECT_EQ(form->container(), nullptr) << way;
    }
}

TEST_F(BrowserPromptTest, ABackgroundTabsFormRaisesNoAlert) {
    build();
    showActive(*window);
    session->pageRequestsFormConfirmation("T2", WindowPromptKind::Resubmission);
    settle();
    EXPECT_EQ(form->container(), nullptr);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(BrowserPromptTest, ExternalAppAlertOpensThroughTheSessionAndSaysWhenNothingCould) {
    build();
    showActive(*window);
    session->pageRequestsExternalOpen("T1", url("mailto:someone@example.com"));
    settle();
    ASSERT_NE(external->alert(), nullptr);
    EXPECT_EQ(external->alert()->titleLabel()->text(), "打开外部应用？");
    EXPECT_EQ(external->alert()->messageLabel()->text(), "此网页想要打开「邮件」。");
    EXPECT_EQ(external->alert()->actionButton()->text(), "打开");
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-external-app-prompt")).isNull());
    opens = false;
    QTest::mouseClick(external->alert()->actionButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(opened, (std::vector<QUrl>{url("mailto:someone@example.com")}));
    EXPECT_EQ(external->container(), nullptr);
    ASSERT_TRUE(session->state().notice);
    EXPECT_EQ(session->state().notice->text, "没有可打开此链接的应用");
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->actionButton(), nullptr);
}

TEST_F(BrowserPromptTest, EscapeOnTheExternalAlertOpensNothing) {
    build();
    showActive(*window);
    session->pageRequestsExternalOpen("T1", url("mailto:someone@example.com"));
    settle();
    ASSERT_NE(external->alert(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(session->state().pendingExternalURL);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(external->container(), nullptr);
    // A background tab's request is not the window's question.
    session->pageRequestsExternalOpen("T2", url("mailto:other@example.com"));
    settle();
    EXPECT_EQ(external->container(), nullptr);
}

TEST_F(BrowserPromptTest, IncognitoExternalMessageWarnsOfTheVisit) {
    build(BrowserScope::Incognito);
    session->pageRequestsExternalOpen(active(), url("mailto:someone@example.com"));
    settle();
    ASSERT_NE(external->alert(), nullptr);
    EXPECT_EQ(external->alert()->messageLabel()->text(),
              "此网页想要打开「邮件」。\n离开无痕模式后，该应用可以看到这次访问");
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-external-app-prompt-incognito")).isNull());
}

TEST_F(BrowserPromptTest, ToastLastsThreeSecondsOrSixWithAnAction) {
    const struct {
        const char* name;
        std::optional<BrowserNoticeAction> action;
        Nanoseconds lasts;
    } rows[] = {
        {"plain", std::nullopt, std::chrono::seconds(3)},
        {"with action", BrowserNoticeAction::undoShortcutRemoval(), std::chrono::seconds(6)},
    };
    for (const auto& row : rows) {
        build();
        showActive(*window);
        session->notices().show("已添加到书签", row.action);
        settle();
        ASSERT_TRUE(toast->isVisible()) << row.name;
        EXPECT_EQ(toast->actionButton() != nullptr, row.action.has_value()) << row.name;
        wait(row.lasts - std::chrono::milliseconds(1));
        EXPECT_TRUE(session->state().notice) << row.name;
        EXPECT_TRUE(toast->isVisible()) << row.name;
        wait(std::chrono::milliseconds(1));
        EXPECT_FALSE(session->state().notice) << row.name;
        EXPECT_FALSE(toast->isVisible()) << row.name;
    }
}

TEST_F(BrowserPromptTest, ANoticePostedWhileThePageIsOffScreenIsNeverShownThere) {
    using Setup = std::function<void(BrowserPromptTest&)>;
    const struct {
        const char* name;
        Setup post;
    } rows[] = {
        {"before the page was first shown",
         [](BrowserPromptTest& t) {
             t.session->notices().show(QStringLiteral("已关闭所有无痕标签页"));
             showActive(*t.window);
         }},
        {"while the page was hidden",
         [](BrowserPromptTest& t) {
             showActive(*t.window);
             t.window->hide();
             settle();
             t.session->notices().show(QStringLiteral("已清除"));
             showActive(*t.window);
         }},
        {"before this page's toast was made",
         [](BrowserPromptTest& t) {
             showActive(*t.window);
             delete t.toast;
             t.session->notices().show(QStringLiteral("书签已更新"));
             t.toast = new NoticeToast(t.session->notices(), t.clock, t.window.get());
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        build();
        row.post(*this);
        settle();
        EXPECT_FALSE(toast->isVisible());
        // Not later either, and nothing waits for it.
        wait(std::chrono::seconds(10));
        settle();
        EXPECT_FALSE(toast->isVisible());
        // The next one, posted on screen, is shown then.
        session->notices().show(QStringLiteral("链接已复制"));
        settle();
        EXPECT_TRUE(toast->isVisible());
        EXPECT_EQ(toast->shownText(), QStringLiteral("链接已复制"));
    }
}

TEST_F(BrowserPromptTest, APageLeavingTheScreenTakesItsNoticeAlong) {
    build();
    showActive(*window);
    session->notices().show(QStringLiteral("书签已更新"), BrowserNoticeAction::undoShortcutRemoval());
    settle();
    ASSERT_TRUE(toast->isVisible());
    window->hide();
    settle();
    EXPECT_FALSE(session->state().notice) << "cleared at once, not when the page comes back";
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    showActive(*window);
    settle();
    EXPECT_FALSE(toast->isVisible());
}

TEST_F(BrowserPromptTest, ANewNoticeRestartsTheWaitAndTheOldWaitSparesIt) {
    build();
    showActive(*window);
    session->notices().show("第一条");
    settle();
    wait(std::chrono::seconds(2));
    session->notices().show("第二条");
    settle();
    wait(std::chrono::seconds(2));
    ASSERT_TRUE(session->state().notice) << "the first notice's time is up, but not the second's";
    EXPECT_EQ(session->state().notice->text, "第二条");
    wait(std::chrono::milliseconds(999));
    EXPECT_TRUE(session->state().notice);
    wait(std::chrono::milliseconds(1));
    EXPECT_FALSE(session->state().notice);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

TEST_F(BrowserPromptTest, ActionButtonClearsTheNoticeAndRunsTheAction) {
    build();
    showActive(*window);
    const QUrl address = url("https://a.test/");
    session->notices().show("已添加到书签", BrowserNoticeAction::editBookmark(address));
    settle();
    ASSERT_NE(toast->actionButton(), nullptr);
    EXPECT_EQ(toast->actionButton()->text(), "编辑");
    EXPECT_EQ(toast->geometry().bottom(), 640 - 24 - 1);
    EXPECT_EQ(toast->height(), 34);
    EXPECT_NEAR(toast->geometry().center().x(), 450, 1);
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-notice-toast-action")).isNull());
    library.addBookmark(address, "甲", clock.now());
    QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(session->state().notice);
    EXPECT_FALSE(toast->isVisible());
    ASSERT_TRUE(session->state().modal) << "the bookmark editor opened";
    EXPECT_EQ(session->state().modal->kind, BrowserModal::Kind::Bookmark);
}

TEST_F(BrowserPromptTest, ALongNoticeStaysOnOneLineCutInTheMiddle) {
    build();
    showActive(*window);
    const QString text = QStringLiteral("开头") + QString(200, QChar(0x5B57)) + QStringLiteral("结尾");
    session->notices().show(text);
    settle();
    EXPECT_EQ(toast->width(), 520);
    EXPECT_EQ(toast->height(), 34);
    const QString shown = toast->shownText();
    EXPECT_TRUE(shown.startsWith("开头")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("结尾")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-notice-toast-long")).isNull());
}

}  // namespace
}  // namespace qiv::test
