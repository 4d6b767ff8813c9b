#include "DesignKit/Tokens/QivColors.h"
#include "DomainKit/tests/AccountFakes.h"
#include "DomainKit/tests/OperationsFakes.h"
#include "SettingsFeature/About/AboutModel.h"
#include "SettingsFeature/Views/About/AboutPageView.h"
#include "SettingsFeature/Views/About/AboutPromptOverlay.h"
#include "SettingsFeature/Views/About/AboutViewParts.h"
#include "SettingsFeature/Views/About/LicensesView.h"
#include "SettingsFeature/Views/Kit/PageStateView.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsModal.h"
#include "SettingsFeature/Views/Kit/StatusText.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QScrollArea>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>

namespace qiv {
namespace {

using namespace std::chrono_literals;

void aboutPageTestSettle() {
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ConfigValue aboutPageTestText(std::string text) { return ConfigValue::fromString(std::move(text)); }

AppConfig aboutPageTestConfig(std::map<std::string, ConfigValue> items) {
    return AppConfig::resolved(items, std::nullopt, 300);
}

// Three components: the first with a source, two sections and a notice.
OpenSourceCatalog aboutPageTestCatalog() {
    using nlohmann::json;
    const json document{
        {"schema", 1},
        {"components",
         json::array({
             {{"id", "qt"},
              {"name", "Qt 6"},
              {"version", "6.4.2"},
              {"licenses", {"LGPL-3.0"}},
              {"sections", {{{"title", "LGPL-3.0"}, {"text", "lgpl"}}, {{"title", "GPL-3.0"}, {"text", "gpl"}}}},
              {"notices", {{{"title", "Chromium"}, {"text", "chromium"}}}},
              {"source", {{"url", "https://download.qt.example/src"}, {"ref", "6.4.2"}}}},
             {{"id", "qcoro"}, {"name", "QCoro"}, {"licenses", {"MIT"}}, {"sections", {{{"title", "MIT"}, {"text", "mit"}}}}},
             {{"id", "json"},
              {"name", "nlohmann/json"},
              {"version", "3.11"},
              {"licenses", {"MIT"}},
              {"sections", {{{"title", "MIT"}, {"text", "mit"}}}}},
         })},
        {"texts",
         {{"lgpl", "GNU LESSER GENERAL PUBLIC LICENSE\nVersion 3"},
          {"gpl", "GNU GENERAL PUBLIC LICENSE"},
          {"chromium", "Chromium notices"},
          {"mit", "Permission is hereby granted, free of charge"}}},
    };
    return OpenSourceCatalog::parse(document.dump());
}

template <class T>
std::vector<T*> aboutPageTestVisible(QWidget& root, const QString& name) {
    std::vector<T*> found;
    for (T* child : root.findChildren<T*>(name)) {
        if (child->isVisibleTo(&root)) found.push_back(child);
    }
    return found;
}

QStringList aboutPageTestRowTitles(QWidget& page) {
    QStringList titles;
    for (QWidget* row : aboutPageTestVisible<QWidget>(page, QStringLiteral("aboutRow"))) {
        titles.push_back(row->accessibleName());
    }
    return titles;
}

class AboutPageViewTest : public ::testing::Test {
protected:
    AboutPageViewTest() {
        SettingsServices services;
        services.syncConfig = std::make_shared<const SyncConfigUseCase>(config);
        services.tickets = std::make_shared<const SupportTicketUseCase>(operations);
        services.clock = &servicesClock;
        model = std::make_unique<AboutModel>(services, QStringLiteral("1.4.0"), build, QStringLiteral("12"));
        model->setOpenURL([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        model->setLoadCatalog([this] {
            if (catalogFails) throw OpenSourceCatalog::LoadError::missingResource();
            return aboutPageTestCatalog();
        });
        host.resize(1047, 716);
    }
    ~AboutPageViewTest() override {
        page.reset();
        aboutPageTestSettle();
        clock.advance(10s);
        aboutPageTestSettle();
    }

    AboutPageView& show(const QString& shot) {
        page = std::make_unique<AboutPageView>(*model, &host);
        page->setContentsMargins(12, 4, 12, 12);
        page->setGeometry(host.rect());
        page->show();
        showAndGrab(host, shot);
        aboutPageTestSettle();
        showAndGrab(host, shot);
        return *page;
    }

    test::ManualClock clock;
    // The models' wall clock: a fixed day, or the epoch for an uncomparable build.
    test::ManualClock servicesClock{dateFromUnixMilliseconds(1'780'000'000'000)};
    test::ManualClock epochClock{Date{}};
    test::ScriptedConfigRepository config;
    test::ScriptedOperationsRepository operations;
    QString build = QStringLiteral("100");
    std::unique_ptr<AboutModel> model;
    std::vector<QUrl> opened;
    bool catalogFails = false;
    QWidget host;
    std::unique_ptr<AboutPageView> page;
};

// Which rows the card holds follows the configuration; every row but the first has a divider.
TEST_F(AboutPageViewTest, RowsFollowTheConfiguration) {
    struct Case {
        const char* name;
        std::map<std::string, ConfigValue> items;
        QStringList rows;
    };
    const std::vector<Case> cases{
        {"nothing configured", {}, {"开源许可", "上传诊断日志，连接异常时使用"}},
        {"terms only",
         {{"legal.terms_url", aboutPageTestText("https://qiv.example/terms")}},
         {"用户服务协议", "开源许可", "上传诊断日志，连接异常时使用"}},
        {"a host without an https address",
         {{"link.domain", aboutPageTestText("qiv.example/path?x")}},
         {"开源许可", "上传诊断日志，连接异常时使用"}},
        {"everything",
         {{"app.release_notes", aboutPageTestText("修复了若干问题，提升了连接的稳定性与速度\n第二行")},
          {"legal.terms_url", aboutPageTestText("https://qiv.example/terms")},
          {"legal.privacy_policy_url", aboutPageTestText("https://qiv.example/privacy")},
          {"link.domain", aboutPageTestText("qiv.example")}},
         {"更新日志，修复了若干问题，提升了连接的稳定性…", "用户服务协议", "隐私政策", "开源许可",
          "官方网站，qiv.example", "上传诊断日志，连接异常时使用"}},
    };
    for (const Case& c : cases) {
        config.held = aboutPageTestConfig(c.items);
        config.fetched = config.held;
        AboutPageView& view = show(QStringLiteral("about-page-rows-") + QString::fromLatin1(c.name).replace(' ', '-'));
        EXPECT_EQ(aboutPageTestRowTitles(view), c.rows) << c.name;
        EXPECT_EQ(view.listRows().size(), std::size_t(c.rows.size())) << c.name;
        const auto rows = aboutPageTestVisible<AboutRowButton>(view, QStringLiteral("aboutRow"));
        for (std::size_t index = 0; index < rows.size(); ++index) {
            EXPECT_EQ(rows[index]->hasDivider(), index > 0) << c.name << " row " << index;
            EXPECT_EQ(rows[index]->height(), AboutPageView::rowHeight) << c.name;
            EXPECT_EQ(rows[index]->width(), AboutPageView::rowCardWidth) << c.name;
        }
        page.reset();
    }
}

// The main column's order, texts and geometry, and what each row does.
TEST_F(AboutPageViewTest, MainColumnAndRowActions) {
    config.held = aboutPageTestConfig({{"legal.terms_url", aboutPageTestText("https://qiv.example/terms")},
                                       {"link.domain", aboutPageTestText("qiv.example")},
                                       {"app.latest_build", ConfigValue::fromInt(100)}});
    config.fetched = config.held;
    AboutPageView& view = show(QStringLiteral("about-page-latest"));
    auto* logo = view.findChild<QWidget*>(QStringLiteral("aboutLogo"));
    auto* name = view.findChild<QLabel*>(QStringLiteral("aboutName"));
    auto* version = view.findChild<QLabel*>(QStringLiteral("aboutVersion"));
    auto* rights = view.findChild<QLabel*>(QStringLiteral("aboutRights"));
    auto* rows = view.findChild<QWidget*>(QStringLiteral("aboutRows"));
    ASSERT_TRUE(logo && name && version && rights && rows);
    EXPECT_EQ(name->text(), QStringLiteral("Qiv 浏览器"));
    EXPECT_EQ(version->text(), QStringLiteral("Linux 版 v1.4.0（Build 100）"));
    EXPECT_TRUE(version->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(rights->text(), QStringLiteral("© 2026 Qiv 浏览器"));
    EXPECT_EQ(logo->size(), QSize(96, 96));
    const auto at = [&](QWidget* widget) { return widget->mapTo(&view, QPoint(0, 0)); };
    EXPECT_EQ(at(logo).y(), 4 + 40) << "40 under the card's top";
    EXPECT_EQ(at(logo).x() + 48, view.width() / 2) << "centred";
    EXPECT_LT(at(name).y(), at(version).y());
    EXPECT_LT(at(version).y(), at(rows).y());
    EXPECT_EQ(at(rights).y() + rights->height() + 24 + 12, view.height()) << "24 above the card's bottom";

    auto* status = view.findChild<StatusText*>(QStringLiteral("aboutStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("✓ 已是最新版本"));
    EXPECT_EQ(status->token(), QivColors::Text::success);

    const auto rowNamed = [&](const QString& title) -> QWidget* {
        for (QWidget* row : aboutPageTestVisible<QWidget>(view, QStringLiteral("aboutRow"))) {
            if (row->accessibleName().startsWith(title)) return row;
        }
        return nullptr;
    };
    QTest::mouseClick(rowNamed(QStringLiteral("用户服务协议")), Qt::LeftButton, {}, QPoint(400, 25));
    QTest::mouseClick(rowNamed(QStringLiteral("官方网站")), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://qiv.example/terms")),
                                         QUrl(QStringLiteral("https://qiv.example"))}));
    QTest::mouseClick(rowNamed(QStringLiteral("开源许可")), Qt::LeftButton);
    aboutPageTestSettle();
    EXPECT_NE(qobject_cast<LicensesView*>(view.content()), nullptr);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("aboutRights")), nullptr) << "the rights line goes too";
}

// The status label through a check: the held configuration's update, the
// failed refresh with its retry link, the running check, the answer.
TEST_F(AboutPageViewTest, StatusLabelThroughACheck) {
    config.held = aboutPageTestConfig({{"app.latest_build", ConfigValue::fromInt(200)}});
    config.fetched.reset();
    config.clock = &clock;
    config.refreshDelay = 5s;
    AboutPageView& view = show(QStringLiteral("about-page-available"));
    const auto statusLink = [&]() { return view.findChild<SettingsButton*>(QStringLiteral("aboutStatus")); };
    ASSERT_NE(statusLink(), nullptr);
    EXPECT_EQ(statusLink()->text(), QStringLiteral("发现新版本")) << "an empty version name";
    EXPECT_EQ(statusLink()->buttonStyle().textColour, QivColors::Text::brand);

    clock.advance(5s);
    aboutPageTestSettle();
    showAndGrab(host, QStringLiteral("about-page-failed"));
    ASSERT_NE(statusLink(), nullptr);
    EXPECT_EQ(statusLink()->text(), QStringLiteral("检查失败，点击重试"));
    EXPECT_EQ(statusLink()->buttonStyle().textColour, QivColors::Text::danger);

    config.fetched = aboutPageTestConfig({{"app.latest_build", ConfigValue::fromInt(100)}});
    QTest::mouseClick(statusLink(), Qt::LeftButton);
    aboutPageTestSettle();
    showAndGrab(host, QStringLiteral("about-page-checking"));
    auto* check = view.findChild<SettingsButton*>(QStringLiteral("aboutCheckUpdate"));
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isEnabled());
    EXPECT_EQ(check->height(), 36);
    EXPECT_NE(view.findChild<QProgressBar*>(QStringLiteral("aboutStatusSpinner")), nullptr);
    auto* text = view.findChild<StatusText*>(QStringLiteral("aboutStatusText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("检查中…"));
    EXPECT_EQ(config.refreshes, 2);

    clock.advance(5s);
    aboutPageTestSettle();
    auto* latest = view.findChild<StatusText*>(QStringLiteral("aboutStatus"));
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->text(), QStringLiteral("✓ 已是最新版本"));
    EXPECT_TRUE(view.findChild<SettingsButton*>(QStringLiteral("aboutCheckUpdate"))->isEnabled());
    EXPECT_EQ(model->toast(), QStringLiteral("当前已是最新版本"));
}

TEST_F(AboutPageViewTest, UncomparableBuild) {
    SettingsServices services;
    services.syncConfig = std::make_shared<const SyncConfigUseCase>(config);
    services.clock = &epochClock;
    model = std::make_unique<AboutModel>(services, QStringLiteral("1.4.0"), QStringLiteral("dev"), QStringLiteral("12"));
    config.fetched = config.held;
    AboutPageView& view = show(QStringLiteral("about-page-uncomparable"));
    auto* status = view.findChild<StatusText*>(QStringLiteral("aboutStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("构建号无法比较"));
    EXPECT_EQ(status->token(), QivColors::Text::tertiary);
}

// The list, a detail and its copy, the unknown id, and back out to the main column.
TEST_F(AboutPageViewTest, LicencesListAndDetail) {
    AboutPageView& view = show(QStringLiteral("about-page-before-licences"));
    model->openLicenses();
    aboutPageTestSettle();
    showAndGrab(host, QStringLiteral("about-licences-list"));
    auto* licences = qobject_cast<LicensesView*>(view.content());
    ASSERT_NE(licences, nullptr);
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("aboutMain")), nullptr);
    EXPECT_EQ(licences->findChild<QLabel*>(QStringLiteral("licensesGroup"))->text(), QStringLiteral("开源组件 · 3"));
    const auto rows = aboutPageTestVisible<AboutRowButton>(*licences, QStringLiteral("licenseRow"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("Qt 6，LGPL-3.0 · 6.4.2"));
    EXPECT_EQ(rows[1]->accessibleName(), QStringLiteral("QCoro，MIT"));
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index]->hasDivider(), index > 0);
        EXPECT_EQ(rows[index]->height(), LicensesView::listRowHeight);
    }
    QStringList source;
    for (QLabel* line : licences->findChild<QWidget*>(QStringLiteral("licensesSource"))->findChildren<QLabel*>()) {
        source.push_back(line->text());
    }
    EXPECT_EQ(source, (QStringList{QStringLiteral("源代码获取方式：内部测试版本，源代码获取方式见正式版本"),
                                   QStringLiteral("LGPL 组件源代码："),
                                   QStringLiteral("Qt 6：https://download.qt.example/src（版本 6.4.2）"),
                                   QStringLiteral("以上 LGPL 组件均未修改。")}));
    auto* back = licences->findChild<QWidget*>(QStringLiteral("licensesBack"));
    EXPECT_EQ(back->mapTo(licences, QPoint(0, 0)), QPoint(28, 28));

    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(300, 27));
    aboutPageTestSettle();
    showAndGrab(host, QStringLiteral("about-licences-detail"));
    auto* detail = qobject_cast<LicensesView*>(view.content());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->route(), AboutModel::LicensesRoute::detail("qt"));
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("licenseName"))->text(), QStringLiteral("Qt 6"));
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("licenseSource"))->text(),
              QStringLiteral("源代码：https://download.qt.example/src（版本 6.4.2）"));
    QStringList blocks;
    for (QLabel* title : detail->findChildren<QLabel*>(QStringLiteral("licenseBlockTitle"))) {
        blocks.push_back(title->text());
    }
    EXPECT_EQ(blocks, (QStringList{QStringLiteral("第 1 段 · LGPL-3.0"), QStringLiteral("第 2 段 · GPL-3.0"),
                                   QStringLiteral("NOTICE · Chromium")}));
    QTest::mouseClick(detail->findChild<SettingsButton*>(QStringLiteral("licenseCopy")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("LGPL-3.0\n\nGNU LESSER GENERAL PUBLIC LICENSE\nVersion 3\n\nGPL-3.0\n\nGNU GENERAL "
                             "PUBLIC LICENSE\n\nChromium\n\nChromium notices"));
    EXPECT_EQ(model->toast(), QStringLiteral("已复制"));

    QTest::mouseClick(detail->findChild<QWidget*>(QStringLiteral("licensesBack")), Qt::LeftButton);
    aboutPageTestSettle();
    ASSERT_NE(qobject_cast<LicensesView*>(view.content()), nullptr);
    EXPECT_EQ(qobject_cast<LicensesView*>(view.content())->route(), AboutModel::LicensesRoute::list());

    {
        // The model opens only known ids; a route whose component went shows only the back link.
        LicensesView unknown(*model, AboutModel::LicensesRoute::detail("gone"));
        unknown.resize(800, 400);
        showAndGrab(unknown, QStringLiteral("about-licences-unknown"));
        EXPECT_EQ(unknown.findChild<QScrollArea*>(), nullptr);
        EXPECT_NE(unknown.findChild<QWidget*>(QStringLiteral("licensesBack")), nullptr);
    }
    QTest::mouseClick(view.content()->findChild<QWidget*>(QStringLiteral("licensesBack")), Qt::LeftButton);
    aboutPageTestSettle();
    EXPECT_EQ(view.content()->objectName(), QStringLiteral("aboutMain"));
    EXPECT_NE(view.findChild<QLabel*>(QStringLiteral("aboutRights")), nullptr);
}

TEST_F(AboutPageViewTest, LicencesThatCannotBeRead) {
    catalogFails = true;
    AboutPageView& view = show(QStringLiteral("about-page-before-failure"));
    model->openLicenses();
    aboutPageTestSettle();
    showAndGrab(host, QStringLiteral("about-licences-failed"));
    auto* failed = view.findChild<PageStateView*>(QStringLiteral("licensesFailed"));
    ASSERT_NE(failed, nullptr);
    QStringList texts;
    for (QLabel* label : failed->findChildren<QLabel*>()) texts.push_back(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("许可证信息读取失败")));
    catalogFails = false;
    auto* retry = failed->findChild<SettingsButton*>();
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("重新加载"));
    QTest::mouseClick(retry, Qt::LeftButton);
    aboutPageTestSettle();
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("licensesList")), nullptr);
}

class AboutPromptOverlayTest : public AboutPageViewTest {
protected:
    SettingsModal* dialog() { return overlay ? overlay->dialog() : nullptr; }
    AboutPromptOverlay* overlay = nullptr;
};

TEST_F(AboutPromptOverlayTest, NoPromptNoDialog) {
    overlay = new AboutPromptOverlay(*model, host);
    show(QStringLiteral("about-prompt-none"));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(host.findChild<SettingsModal*>(), nullptr);
}

// Short notes sit at their height, long ones scroll in 320; Return closes.
TEST_F(AboutPromptOverlayTest, ReleaseNotes) {
    overlay = new AboutPromptOverlay(*model, host);
    for (const bool tall : {false, true}) {
        const QString notes = tall ? QStringLiteral("修复了若干问题。\n").repeated(40) : QStringLiteral("修复了若干问题。");
        config.held = aboutPageTestConfig({{"app.release_notes", aboutPageTestText(notes.toStdString())}});
        config.fetched = config.held;
        show(tall ? QStringLiteral("about-prompt-notes-tall") : QStringLiteral("about-prompt-notes-short"));
        model->openReleaseNotes();
        aboutPageTestSettle();
        showAndGrab(host, tall ? QStringLiteral("about-prompt-notes-tall") : QStringLiteral("about-prompt-notes-short"));
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->width(), 1047);
        auto* scroll = dialog()->findChild<QScrollArea*>(QStringLiteral("aboutNotesScroll"));
        EXPECT_EQ(scroll != nullptr, tall);
        if (scroll) EXPECT_EQ(scroll->height(), AboutPromptOverlay::notesMaximumHeight);
        auto* close = dialog()->findChild<SettingsButton*>(QStringLiteral("aboutNotesClose"));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), QStringLiteral("关闭"));
        EXPECT_EQ(close->height(), 40);
        QTest::keyClick(close, Qt::Key_Return);
        aboutPageTestSettle();
        EXPECT_EQ(model->prompt(), std::nullopt);
        EXPECT_EQ(dialog(), nullptr);
        page.reset();
    }
}

// The optional update: "稍后" closes it, "立即更新" opens the update page.
TEST_F(AboutPromptOverlayTest, OptionalUpdate) {
    overlay = new AboutPromptOverlay(*model, host);
    config.held = aboutPageTestConfig({{"app.latest_build", ConfigValue::fromInt(200)},
                                       {"app.latest_version_name", aboutPageTestText("2.0")},
                                       {"app.update_url", aboutPageTestText("https://qiv.example/update")}});
    config.fetched = config.held;
    show(QStringLiteral("about-prompt-update-before"));
    for (const bool confirm : {false, true}) {
        QTest::mouseClick(page->findChild<SettingsButton*>(QStringLiteral("aboutCheckUpdate")), Qt::LeftButton);
        aboutPageTestSettle();
        clock.advance(1s);
        aboutPageTestSettle();
        showAndGrab(host, QStringLiteral("about-prompt-update"));
        ASSERT_NE(dialog(), nullptr);
        auto* header = dialog()->findChild<ModalHeader*>();
        EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("发现新版本 v2.0"));
        EXPECT_EQ(header->messageLabel()->text(), QStringLiteral("建议更新到最新版本以获得更好的体验。"));
        auto* actions = dialog()->findChild<ModalActions*>();
        EXPECT_EQ(actions->dismissButton()->text(), QStringLiteral("稍后"));
        EXPECT_EQ(actions->confirmButton()->text(), QStringLiteral("立即更新"));
        QTest::mouseClick(confirm ? actions->confirmButton() : actions->dismissButton(), Qt::LeftButton);
        aboutPageTestSettle();
        EXPECT_EQ(dialog(), nullptr);
    }
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://qiv.example/update"))});
}

// The report under its notice; while it is filed, "正在提交…" and no dismissing.
TEST_F(AboutPromptOverlayTest, DiagnosticsWhileSubmitting) {
    overlay = new AboutPromptOverlay(*model, host);
    model->setDiagnosticsSnapshot([] { return DiagnosticsSnapshot{"connected", true, std::nullopt}; });
    bool held = true;
    operations.beforeTicketAnswer = [this, &held]() -> QCoro::Task<void> {
        while (held) co_await clock.sleep(1s);
    };
    show(QStringLiteral("about-prompt-diagnostics-before"));
    model->requestDiagnostics();
    aboutPageTestSettle();
    showAndGrab(host, QStringLiteral("about-prompt-diagnostics"));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->findChild<ModalHeader*>()->titleLabel()->text(), QStringLiteral("上传诊断日志"));
    auto* report = dialog()->findChild<QLabel*>(QStringLiteral("aboutReportText"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->text(), model->prompt()->text);
    EXPECT_TRUE(report->text().contains(QStringLiteral("\"vpn_state\": \"connected\"")));
    EXPECT_TRUE(report->textInteractionFlags() & Qt::TextSelectableByMouse);
    auto* actions = dialog()->findChild<ModalActions*>();
    EXPECT_EQ(actions->confirmButton()->text(), QStringLiteral("确认提交"));

    QTest::mouseClick(actions->confirmButton(), Qt::LeftButton);
    aboutPageTestSettle();
    showAndGrab(host, QStringLiteral("about-prompt-diagnostics-submitting"));
    ASSERT_TRUE(model->submitting());
    actions = dialog()->findChild<ModalActions*>();
    EXPECT_EQ(actions->confirmButton()->text(), QStringLiteral("正在提交…"));
    EXPECT_FALSE(actions->confirmButton()->isEnabled());
    QTest::mouseClick(actions->dismissButton(), Qt::LeftButton);
    QTest::keyClick(actions->dismissButton(), Qt::Key_Escape);
    aboutPageTestSettle();
    EXPECT_NE(dialog(), nullptr) << "dismissing does nothing while submitting";

    held = false;
    clock.advance(1s);
    aboutPageTestSettle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(operations.writes.size(), 1u);
    EXPECT_EQ(model->toast(), QStringLiteral("诊断已提交，可在「我的工单」查看处理进度"));
}

}  // namespace
}  // namespace qiv
