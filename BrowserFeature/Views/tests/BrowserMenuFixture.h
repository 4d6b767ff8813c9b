#pragma once

#include "BrowserFeature/Session/BrowserMenuContext.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/tests/BrowserPageFixture.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QEnterEvent>
#include <QtTest/QTest>

#include <memory>
#include <string>
#include <vector>

namespace qiv::test {

// A real session for the menu's views, on a web page, the new-tab page or an
// internal page, with window actions that record their calls.
class BrowserMenuFixture : public BrowserPageFixture {
public:
    enum class Page {
        Web,
        NewTab,
        Internal,
    };

    // A normal session (incognito when asked) showing `page`; the web page
    // has committed "https://a.example/".
    std::unique_ptr<BrowserSession> showing(Page page, BrowserScope scope = BrowserScope::Normal) {
        auto session =
            make({.scope = scope, .withRepository = scope == BrowserScope::Normal, .openExternal = openExternal});
        if (scope == BrowserScope::Normal) {
            seed(*session, {web("A", "https://a.example/", "Example A"), web("B", "https://b.example/", "B")}, "A");
        } else {
            session->open(url("https://a.example/"), std::nullopt, BrowserOpenDisposition::CurrentTab);
        }
        session->setVisible(true);
        const auto tabID = *session->activeTabID();
        if (auto* live = factory.page(tabID)) live->events()->pageDidCommit(tabID, url("https://a.example/"));
        if (page == Page::NewTab) session->newTab();
        if (page == Page::Internal) session->openInternalPage(BrowserInternalPage::Downloads);
        session->setActions(recordingActions());
        return session;
    }

    // The application's opener as the sessions get it; empty: every address opens.
    BrowserSession::OpenExternal openExternal;

    BrowserWindowActions recordingActions() {
        BrowserWindowActions actions;
        actions.openIncognito = [this](const std::optional<QUrl>& address) {
            calls.push_back("openIncognito " + (address ? address->toString().toStdString() : std::string("-")));
        };
        actions.showLibrary = [this](BrowserLibrarySection section) {
            calls.push_back(section == BrowserLibrarySection::History ? "showLibrary history" : "showLibrary bookmarks");
        };
        actions.openSettings = [this] { calls.push_back("openSettings"); };
        actions.toggleFullScreen = [this] { calls.push_back("toggleFullScreen"); };
        actions.openAccount = [this] { calls.push_back("openAccount"); };
        actions.savePDF = [this](const QString& name, const QByteArray&) {
            calls.push_back("savePDF " + name.toStdString());
        };
        return actions;
    }

    // The pointer enters or leaves a widget, sent straight to it: where the
    // pointer was left by other tests does not matter.
    static void enter(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        const QPointF at = QRectF(widget->rect()).center();
        QEnterEvent event(at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at));
        QCoreApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    std::vector<std::string> calls;
};

}  // namespace qiv::test
