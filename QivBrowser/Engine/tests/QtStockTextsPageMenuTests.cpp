#include "QivBrowser/Lifecycle/QtStockTexts.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// A right click on a web page opens the engine's own menu, in Qt's Chinese.
TEST(QtStockTextsOnAPage, ThePagesContextMenuReadsChinese) {
    QtStockTexts texts;
    ASSERT_TRUE(texts.hasQtTranslations()) << "Qt's Chinese translations are missing (scripts/install-deps installs "
                                              "qt6-translations-l10n)";
    QCoreApplication::installTranslator(&texts);
    QWebEngineProfile profile;  // off the record
    QWebEnginePage page(&profile);
    QWebEngineView view;
    view.setPage(&page);
    view.resize(480, 320);
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    page.setHtml(QStringLiteral("<html><body style='height:100%'><p>网页的右键菜单</p></body></html>"));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(test::waitOnEvents([&] { return loaded; }, test::patienceMs));

    // The renderer may not take a click before its first frame: click again
    // when no menu came of the last click, but not so often that a click
    // closes the menu the one before opened.
    QMenu* menu = nullptr;
    QElapsedTimer sinceClick;
    const bool opened = test::waitOnEvents(
        [&] {
            menu = view.findChild<QMenu*>();
            if (menu != nullptr && menu->isVisible()) return true;
            if (!sinceClick.isValid() || sinceClick.elapsed() > 500) {
                sinceClick.start();
                if (QWidget* surface = view.focusProxy()) {
                    QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(240, 200));
                }
            }
            return false;
        },
        test::patienceMs);
    ASSERT_TRUE(opened);
    QStringList entries;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->isVisible()) entries << action->text();
    }
    EXPECT_EQ(entries, (QStringList{QStringLiteral("后退"), QStringLiteral("前进"), QStringLiteral("重新加载"),
                                    QStringLiteral("保存页面"), QStringLiteral("查看页面源代码")}))
        << entries.join(u',').toStdString();
    menu->grab().save(screenshotFolder() + QStringLiteral("/QtStockTexts-page-menu.png"));
    menu->close();
    QCoreApplication::removeTranslator(&texts);
}

}  // namespace
}  // namespace qiv
