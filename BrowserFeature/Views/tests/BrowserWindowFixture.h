#pragma once

#include "BrowserFeature/Views/tests/BrowserPageFixture.h"
#include "TestSupport/Patience.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <memory>
#include <string>
#include <vector>

namespace qiv::test {

// A real session over scripted pages for the pieces of the browser window,
// with the window's tabs seeded and helpers for real-window input.
class BrowserWindowFixture : public BrowserPageFixture {
public:
    // A visible session of the normal scope holding `tabs`, the given one active.
    std::unique_ptr<BrowserSession> normal(std::vector<BrowserTab> tabs, const std::string& active) {
        auto session = make();
        seed(*session, std::move(tabs), active);
        session->setVisible(true);
        return session;
    }
    // A visible incognito session with one tab per address, the last active.
    std::unique_ptr<BrowserSession> incognito(const std::vector<const char*>& addresses) {
        auto session = make({.scope = BrowserScope::Incognito});
        session->setVisible(true);
        bool first = true;
        for (const auto* address : addresses) {
            session->open(url(address), std::nullopt,
                          first ? BrowserOpenDisposition::CurrentTab : BrowserOpenDisposition::NewTab);
            first = false;
        }
        return session;
    }

    static std::vector<std::string> tabIDs(const BrowserSession& session) { return ids(session.group().tabs()); }

    // Shows `widget` as an active top-level window.
    static void showActive(QWidget& widget) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, qiv::test::patienceMs));
        widget.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&widget, qiv::test::patienceMs));
    }

    // Lets posted work (deferred deletes, queued focus) run.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

}  // namespace qiv::test
