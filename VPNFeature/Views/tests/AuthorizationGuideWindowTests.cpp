#include "VPNFeature/Views/Guide/AuthorizationGuideWindowPresenter.h"
#include "VPNFeature/Views/Guide/AuthorizationGuideWindowView.h"
#include "VPNFeature/Views/tests/VPNViewFixture.h"

#include "DesignKit/Tokens/QivTypography.h"
#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "VPNFeature/Views/Kit/TagView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QTextLayout>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Page = VPNViewFixture::GuidePage;
using Phase = VPNHomeModel::Phase;

struct GuideWindow : VPNViewFixture {
    int reveals = 0;

    QStringList labelTexts(const QWidget* widget) {
        QStringList texts;
        for (const QLabel* label : widget->findChildren<QLabel*>())
            if (!label->text().isEmpty()) texts << label->text();
        return texts;
    }

    void activate(QWidget* window) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, qiv::test::patienceMs));
    }
};

struct PageCase {
    Page page;
    bool waiting;
    const char* primary;  // none: a waiting row stands in its place
    const char* primaryID;
    const char* waitingRow;
    const char* secondary;
};

const PageCase pageCases[] = {
    {Page::TunnelProgram, false, "去授权", "vpn.guide.authorize", nullptr, "暂不"},
    {Page::TunnelProgram, true, nullptr, nullptr, "等待管理员授权…", "取消"},
    {Page::VpnConfiguration, false, "去授权", "vpn.guide.authorize", nullptr, "暂不"},
    {Page::VpnConfiguration, true, nullptr, nullptr, "正在保存 VPN 配置…", "取消"},
    {Page::MoveToApplications, false, "在文件管理器中显示", "vpn.guide.reveal", nullptr, "暂不"},
};

TEST_F(GuideWindow, EachPageShowsItsTextsPictureAndButtons) {
    for (const PageCase& c : pageCases) {
        const std::string trace = std::string(name(c.page)) + (c.waiting ? "-waiting" : "");
        SCOPED_TRACE(trace);
        raiseGuide(c.page, c.waiting);
        AuthorizationGuideWindowView view(model->connection(), [this](std::function<void()>) { ++reveals; });
        const QImage shot = showAndGrab(view, QStringLiteral("guide-window-") + QString::fromStdString(trace));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(view.size(), QSize(900, 600));

        EXPECT_EQ(view.titleText(),
                  VPNHomePresentation::authorizationGuideTitle(VPNHomePresentation::authorizationGuidePage(
                      model->state(), model->connection().isRunningFromInstallLayout())));
        EXPECT_EQ(view.subtitleText(),
                  VPNHomePresentation::authorizationGuideMessage(VPNHomePresentation::authorizationGuidePage(
                      model->state(), model->connection().isRunningFromInstallLayout())));
        EXPECT_EQ(view.hintText(),
                  VPNHomePresentation::authorizationGuideHint(VPNHomePresentation::authorizationGuidePage(
                      model->state(), model->connection().isRunningFromInstallLayout())));
        ASSERT_EQ(view.stepRows().size(), 4u);
        // The steps start below the header band.
        EXPECT_GE(view.stepRows().front()->mapTo(&view, QPoint()).y(), 124);
        ASSERT_NE(view.illustration(), nullptr);
        EXPECT_EQ(view.illustration()->size(), QSize(270, 235));
        const auto* tag = view.illustration()->findChild<TagView*>();
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->text(), u8("示意图"));

        if (c.primary) {
            ASSERT_NE(view.primaryButton(), nullptr);
            EXPECT_EQ(view.primaryButton()->text(), u8(c.primary));
            EXPECT_EQ(view.primaryButton()->objectName(), QString::fromLatin1(c.primaryID));
            EXPECT_EQ(view.primaryButton()->size(), QSize(280, 46));
            EXPECT_EQ(view.waitingRow(), nullptr);
        } else {
            EXPECT_EQ(view.primaryButton(), nullptr);
            ASSERT_NE(view.waitingRow(), nullptr);
            EXPECT_EQ(view.waitingRow()->height(), 46);
            EXPECT_TRUE(labelTexts(view.waitingRow()).contains(u8(c.waitingRow)));
        }
        ASSERT_NE(view.secondaryButton(), nullptr);
        EXPECT_EQ(view.secondaryButton()->text(), u8(c.secondary));

        // The "why" text comes and goes with its link.
        EXPECT_FALSE(view.showsWhy());
        QTest::mouseClick(view.whyButton(), Qt::LeftButton);
        EXPECT_TRUE(view.showsWhy());
        EXPECT_EQ(view.whyText(), VPNHomePresentation::authorizationWhyText());
        // The explanation never squeezes the picture.
        EXPECT_GE(view.illustration()->parentWidget()->height(), 235);
        if (c.page == Page::TunnelProgram && !c.waiting)
            showAndGrab(view, QStringLiteral("guide-window-tunnel-program-why"));
        QTest::mouseClick(view.whyButton(), Qt::LeftButton);
        EXPECT_FALSE(view.showsWhy());
    }
}

TEST_F(GuideWindow, ReturnAndEscapeAnswerThePage) {
    struct KeyCase {
        const char* name;
        Page page;
        bool waiting;
        Qt::Key key;
        // What the model shows afterwards.
        bool inProgress;
        bool promptStays;
        bool disconnected;
        int reveals;
    } cases[] = {
        {"return authorizes", Page::TunnelProgram, false, Qt::Key_Return, true, true, false, 0},
        {"escape declines", Page::TunnelProgram, false, Qt::Key_Escape, false, false, false, 0},
        {"return authorizes the configuration", Page::VpnConfiguration, false, Qt::Key_Return, true, true, false, 0},
        {"escape while waiting cancels", Page::TunnelProgram, true, Qt::Key_Escape, false, false, true, 0},
        {"escape while saving cancels", Page::VpnConfiguration, true, Qt::Key_Escape, false, false, true, 0},
        {"return while waiting does nothing", Page::VpnConfiguration, true, Qt::Key_Return, true, true, false, 0},
        {"return reveals the application", Page::MoveToApplications, false, Qt::Key_Return, false, true, false, 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        reveals = 0;
        raiseGuide(c.page, c.waiting);
        tunnel.calls.clear();
        AuthorizationGuideWindowView view(model->connection(), [this](std::function<void()>) { ++reveals; });
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qiv::test::patienceMs));
        activate(&view);
        QTest::keyClick(&view, c.key);
        settle();
        EXPECT_EQ(model->connection().isAuthorizationInProgress(), c.inProgress);
        EXPECT_EQ(state().prompt == VPNPrompt::authorizationGuide(), c.promptStays);
        EXPECT_EQ(std::count(tunnel.calls.begin(), tunnel.calls.end(), "disconnect") > 0, c.disconnected);
        EXPECT_EQ(reveals, c.reveals);
        // An answered page turns to its waiting form in the same view.
        if (c.inProgress && !c.waiting) {
            EXPECT_EQ(view.primaryButton(), nullptr);
            EXPECT_NE(view.waitingRow(), nullptr);
        }
        model.reset();
    }
}

TEST_F(GuideWindow, ThePresenterOpensOneWindowForTheGuideAndClosesItWithoutAnswering) {
    raiseGuide(Page::TunnelProgram, false);
    ShellWindowModalHost host;
    model->connection().attachWindowModalLayer(host, [] { return nullptr; });
    ASSERT_TRUE(host.isPresenting());  // the guide is in the main window until a window of its own exists

    AuthorizationGuideWindowPresenter presenter(model->connection(), [](std::function<void()>) {});
    EXPECT_TRUE(model->connection().presentsAuthorizationGuideInWindow());
    // Raised before the presenter: opened at once.
    QWidget* window = presenter.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, qiv::test::patienceMs));
    EXPECT_EQ(window->objectName(), QStringLiteral("vpn.authorizationGuide"));
    EXPECT_EQ(window->windowTitle(), u8("开始使用 VPN"));
    EXPECT_EQ(window->size(), QSize(900, 600));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());  // not resizable
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    // Any other change of the model leaves the open window where it is.
    window->move(40, 30);
    const QPoint placed = window->pos();
    Q_EMIT model->changed();
    EXPECT_EQ(window->pos(), placed);

    // Another prompt closes it; the question is left unanswered.
    model->connection().showIPProtection();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(model->connection().hasPendingDecision());
    EXPECT_EQ(state().prompt, VPNPrompt::ipProtection());
    // Closing it again by hand with another prompt changes nothing.
    window->close();
    EXPECT_EQ(state().prompt, VPNPrompt::ipProtection());
    EXPECT_TRUE(model->connection().hasPendingDecision());
}

TEST_F(GuideWindow, TheUserClosingTheWindowDismissesTheGuide) {
    struct CloseCase {
        const char* name;
        bool waiting;
        bool disconnects;
    } cases[] = {
        {"a pending question is answered no", false, false},
        {"the administrator's authorization is cancelled", true, true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        raiseGuide(Page::TunnelProgram, c.waiting);
        tunnel.calls.clear();
        AuthorizationGuideWindowPresenter presenter(model->connection(), [](std::function<void()>) {});
        ASSERT_NE(presenter.window(), nullptr);
        ASSERT_TRUE(presenter.window()->isVisible());
        presenter.window()->close();
        settle();
        EXPECT_FALSE(model->connection().hasPendingDecision());
        EXPECT_EQ(state().prompt, std::nullopt);
        EXPECT_EQ(state().phase, Phase::idle());
        EXPECT_EQ(std::count(tunnel.calls.begin(), tunnel.calls.end(), "disconnect") > 0, c.disconnects);
        model.reset();
    }
}

TEST_F(GuideWindow, TheSameWindowComesBackForTheNextGuide) {
    raiseGuide(Page::TunnelProgram, false);
    AuthorizationGuideWindowPresenter presenter(model->connection(), [](std::function<void()>) {});
    QWidget* first = presenter.window();
    ASSERT_NE(first, nullptr);
    model->connection().answerPrompt(false);
    settle();
    EXPECT_FALSE(first->isVisible());
    // The same model asks again.
    tunnel.permission = false;
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    advance(1s);
    model->connection().connect(false, "user");
    settle();
    settle();
    ASSERT_EQ(state().prompt, VPNPrompt::authorizationGuide());
    EXPECT_EQ(presenter.window(), first);
    EXPECT_TRUE(first->isVisible());
}

// As in the application: the presenter is made at start-up, and the model's
// attention brings the main window forward (show, raise, activate). The guide
// must end up over the main window, where the user sees it, not under it.
TEST_F(GuideWindow, TheGuideComesUpOverTheMainWindowThatTheQuestionBroughtForward) {
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.setStyleSheet(QStringLiteral("background: rgb(255, 0, 255);"));
    main.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    VPNModelHooks withMainWindow = hooks();
    withMainWindow.requestAttention = [this, &main] {
        ++attention;
        main.show();
        main.raise();
        main.activateWindow();
    };
    installed = true;
    model =
        std::make_unique<VPNHomeModel>(VPNServices::assemble(account, nodes, telemetry, prober, tunnel, store,
                                                             &notifier, nullptr, clock, &clock, [] { return true; }),
                                       withMainWindow);
    model->connection().startObserving();
    AuthorizationGuideWindowPresenter presenter(model->connection(), [](std::function<void()>) {});
    settle();
    tunnel.authorizations.yield(TunnelAuthorizationStatus{TunnelProgramApproval::notInstalled(), false});
    tunnel.permission = false;
    tunnel.permissionDialog = 100s;
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    model->connection().connect(false, "user");
    settle();
    settle();
    ASSERT_EQ(state().prompt, VPNPrompt::authorizationGuide());
    EXPECT_EQ(attention, 1);
    QWidget* guide = presenter.window();
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(guide, qiv::test::patienceMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, qiv::test::patienceMs));

    // What the screen shows in the middle of the guide is the guide, once
    // the window system has drawn both windows.
    QImage whole;
    QImage screen;
    QImage own;
    int differing = 0;
    const auto look = [&] {
        whole = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QRect onScreen(guide->mapToGlobal(QPoint(guide->width() / 2 - 20, guide->height() / 2 - 20)),
                             QSize(40, 40));
        screen = whole.copy(onScreen);
        own = guide->grab(QRect(guide->mapFromGlobal(onScreen.topLeft()), onScreen.size())).toImage();
        differing = 0;
        if (screen.size() != own.size()) return false;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                if (screen.pixelColor(x, y).rgb() != own.pixelColor(x, y).rgb()) ++differing;
        return differing < own.width() * own.height() / 20;
    };
    (void)QTest::qWaitFor(look, test::patienceMs);
    whole.save(screenshotFolder() + QStringLiteral("/guide-window-over-main-window.png"));
    ASSERT_EQ(screen.size(), own.size());
    EXPECT_LT(differing, own.width() * own.height() / 20) << "the main window lies over the guide";
    EXPECT_NE(screen.pixelColor(20, 20).rgb(), QColor(255, 0, 255).rgb());
    model.reset();
}

// Without a file manager the guide's one forward button is no dead end: the
// page says where the program is, selectable, and what to do with it.
TEST_F(GuideWindow, ARevealNobodyAnswersSaysWhereTheProgramIs) {
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "a file manager answered" : "no file manager");
        raiseGuide(Page::MoveToApplications, false);
        AuthorizationGuideWindowView view(model->connection(), [this, answered](std::function<void()> unanswered) {
            ++reveals;
            if (!answered) QTimer::singleShot(0, QCoreApplication::instance(), std::move(unanswered));
        });
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qiv::test::patienceMs));
        ASSERT_NE(view.revealNote(), nullptr);
        EXPECT_FALSE(view.revealNote()->isVisible());
        reveals = 0;
        QTest::mouseClick(view.primaryButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(reveals, 1);
        const QLabel* note = view.revealNote();
        EXPECT_EQ(note->isVisible(), !answered);
        if (!answered) {
            EXPECT_EQ(note->text(), QStringLiteral("未找到文件管理器。「Qiv 浏览器」的程序文件在：\n") +
                                        QCoreApplication::applicationFilePath() +
                                        QStringLiteral("\n请在终端或其他文件管理器中打开这个位置，按安装说明把「Qiv "
                                                       "浏览器」安装到系统中，再从应用菜单打开。"));
            EXPECT_EQ(note->textFormat(), Qt::PlainText);
            EXPECT_TRUE(note->textInteractionFlags() & Qt::TextSelectableByMouse);
            // Whole inside the window, clear of the buttons.
            const QRect noteRect(note->mapTo(&view, QPoint(0, 0)), note->size());
            EXPECT_TRUE(view.rect().contains(noteRect));
            EXPECT_GE(note->height(), note->heightForWidth(note->width()));
            for (const QWidget* button :
                 {static_cast<QWidget*>(view.primaryButton()), static_cast<QWidget*>(view.secondaryButton()),
                  static_cast<QWidget*>(view.whyButton())}) {
                EXPECT_FALSE(noteRect.intersects(QRect(button->mapTo(&view, QPoint(0, 0)), button->size())));
            }
            ASSERT_FALSE(showAndGrab(view, QStringLiteral("guide-window-no-file-manager")).isNull());
        }
        model.reset();
    }
}

// The answers the user asks for, the note of a reveal nobody answered and
// the explanation of "why", take the picture's place: nothing on the page
// moves when they come or go, and all they say shows whole.
TEST_F(GuideWindow, TheNoteAndTheExplanationTakeThePicturesPlaceAndMoveNothing) {
    enum class Click { Reveal, Why };
    const struct {
        const char* name;
        Page page;
        bool waiting;
        std::vector<Click> clicks;
    } cases[] = {
        {"reveal-why-why", Page::MoveToApplications, false, {Click::Reveal, Click::Why, Click::Why}},
        {"why-reveal-why", Page::MoveToApplications, false, {Click::Why, Click::Reveal, Click::Why}},
        {"tunnel-program-why-why", Page::TunnelProgram, false, {Click::Why, Click::Why}},
        {"vpn-configuration-waiting-why-why", Page::VpnConfiguration, true, {Click::Why, Click::Why}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        raiseGuide(c.page, c.waiting);
        AuthorizationGuideWindowView view(model->connection(), [](std::function<void()> unanswered) {
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(unanswered));
        });
        ASSERT_FALSE(showAndGrab(view, QStringLiteral("guide-window-answers-") + QLatin1String(c.name) +
                                           QStringLiteral("-0"))
                         .isNull());
        const auto inView = [&](const QWidget* w) { return QRect(w->mapTo(&view, QPoint(0, 0)), w->size()); };
        QLabel* hint = view.findChild<QLabel*>(QStringLiteral("vpn.guide.hint"));
        ASSERT_NE(hint, nullptr);
        QWidget* const picturePlace = view.illustration()->parentWidget()->parentWidget();
        std::vector<QWidget*> page = {view.findChild<QLabel*>(QStringLiteral("vpn.guide.title")), picturePlace,
                                      hint, view.secondaryButton(), view.whyButton()};
        page.push_back(view.primaryButton() ? static_cast<QWidget*>(view.primaryButton()) : view.waitingRow());
        std::vector<QRect> before;
        for (const QWidget* part : page) before.push_back(inView(part));
        const QRect picture = inView(view.illustration());
        EXPECT_EQ(picture.size(), QSize(270, 235));
        EXPECT_TRUE(view.rect().contains(picture));

        bool note = false;
        bool why = false;
        for (std::size_t i = 0; i < c.clicks.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.clicks[i] == Click::Reveal) {
                QTest::mouseClick(view.primaryButton(), Qt::LeftButton);
                note = true;
            } else {
                QTest::mouseClick(view.whyButton(), Qt::LeftButton);
                why = !why;
            }
            settle();
            ASSERT_FALSE(showAndGrab(view, QStringLiteral("guide-window-answers-") + QLatin1String(c.name) +
                                               QLatin1Char('-') + QString::number(i + 1))
                             .isNull());
            EXPECT_EQ(view.revealNote()->isVisible(), note);
            EXPECT_EQ(view.whyText().isEmpty(), !why);
            // Everything on the page stands where it stood.
            for (std::size_t p = 0; p < page.size(); ++p)
                EXPECT_EQ(inView(page[p]), before[p]) << page[p]->objectName().toStdString() << " "
                                                       << page[p]->metaObject()->className();
            // The note stands in for the hint, in the picture's place.
            EXPECT_EQ(hint->isVisible(), !note);
            const bool answers = note || why;
            EXPECT_EQ(view.illustration()->isVisible(), !answers);
            EXPECT_EQ(view.textsArea()->isVisible(), answers);
            if (!answers) {
                EXPECT_EQ(inView(view.illustration()), picture);
                continue;
            }
            const QScrollArea* area = view.textsArea();
            EXPECT_EQ(inView(area), before[1]);
            // Whole, without scrolling, each text in sight and clear of the other.
            EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
            const QRect sight = inView(area->viewport());
            QRect last;
            for (QLabel* text : area->findChildren<QLabel*>()) {
                if (!text->isVisible()) continue;
                const QRect shown = inView(text);
                EXPECT_GE(text->height(), text->heightForWidth(text->width()));
                EXPECT_TRUE(sight.contains(shown));
                EXPECT_FALSE(shown.intersects(last));
                last = shown;
            }
        }
        model.reset();
    }
}

// The tunnel program's name stays on one line wherever the text wraps.
TEST_F(GuideWindow, TheTunnelProgramsNameNeverBreaks) {
    raiseGuide(Page::TunnelProgram, false);
    AuthorizationGuideWindowView view(model->connection(), [](std::function<void()>) {});
    ASSERT_FALSE(showAndGrab(view, QStringLiteral("guide-window-tunnel-name")).isNull());
    ASSERT_TRUE(view.subtitleText().contains(QStringLiteral("qiv-tunnel")));
    QTest::mouseClick(view.whyButton(), Qt::LeftButton);
    settle();
    int checked = 0;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        const QString text = label->text();
        const qsizetype at = QString(text).remove(QChar(0x2060)).indexOf(QStringLiteral("qiv-tunnel"));
        if (!label->wordWrap() || at < 0 || !label->isVisible()) continue;
        ++checked;
        // Laid out as the label lays it, at its own width and at every narrower one.
        for (int width = label->contentsRect().width(); width >= 80; width -= 3) {
            QTextLayout layout(text, label->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            while (true) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(width);
            }
            layout.endLayout();
            const qsizetype start = text.indexOf(QStringLiteral("qiv"));
            const qsizetype end = text.indexOf(QStringLiteral("tunnel"), start) + 5;
            EXPECT_EQ(layout.lineForTextPosition(int(start)).lineNumber(),
                      layout.lineForTextPosition(int(end)).lineNumber())
                << label->objectName().toStdString() << " at width " << width;
        }
    }
    EXPECT_GE(checked, 2) << "the subtitle and the explanation";
}

}  // namespace
}  // namespace qiv::test
