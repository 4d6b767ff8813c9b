#pragma once

// A window as the root builds it around the toolbar's pieces: a strip at the
// top inside the window, a page below that can take the keyboard, and the
// root's wiring of the address bar's focus serial. Over a real session on
// scripted pages and a real address-bar model on the manual clock.

#include "BrowserFeature/Search/AddressBarModel.h"
#include "BrowserFeature/Search/BrowserSuggestionDismissal.h"
#include "BrowserFeature/Views/Suggestions/BrowserAnchorKey.h"
#include "BrowserFeature/Views/tests/BrowserPageFixture.h"
#include "TestSupport/Patience.h"

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <memory>

namespace qiv::test {

class ToolbarFixture : public BrowserPageFixture {
public:
    static constexpr const char* pageAddress = "https://www.example.com/docs";

    // A session of the scope with one web tab (or the blank tab alone), whose
    // page is made, and a model over the same library.
    void build(BrowserScope scope = BrowserScope::Normal, bool webTab = true) {
        strip = nullptr;
        window = std::make_unique<QWidget>();
        model.reset();
        session = make({.scope = scope});
        if (webTab && scope == BrowserScope::Normal) {
            seed(*session, {web("T", pageAddress, "Example Docs"), web("U", "http://plain.example/")}, "T");
        } else if (webTab) {
            session->open(url(pageAddress), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
        }
        session->setVisible(true);
        model = std::make_unique<AddressBarModel>(library, AddressBarModel::windowDebounce,
                                                  scope == BrowserScope::Incognito, clock);
        dismissal.registerModel(model.get(), BrowserSuggestionDismissal::Field::AddressBar);
        window->resize(960, 300);
        strip = new QWidget(window.get());
        strip->setGeometry(20, 30, 920, 50);
        page = new QPushButton(QStringLiteral("网页"), window.get());
        page->setGeometry(0, 100, 960, 200);
        page->setFocusPolicy(Qt::StrongFocus);
    }

    // The active tab's page commits its address and reports its state.
    void commit(const char* address, BrowserPageUpdate update = {}) {
        const auto id = *session->activeTabID();
        session->pageDidCommit(id, url(address));
        session->pageDidUpdate(id, update);
        turn();
    }

    // The root hands the address bar the serial only while a request names it.
    int addressBarSerial() const {
        const auto& request = session->state().focusRequest;
        return request.target == BrowserFocusRequest::Target::AddressBar ? request.serial : 0;
    }

    void show() {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), qiv::test::patienceMs));
        page->setFocus();
        turn();
    }

    void click(QWidget* widget, QPoint at = {}) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
        turn();
    }

    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<AddressBarModel> model;
    BrowserSuggestionDismissal dismissal;
    OmniboxAnchorKey omniboxAnchor;
    MenuButtonAnchorKey menuAnchor;
    std::unique_ptr<QWidget> window;
    QWidget* strip = nullptr;
    QPushButton* page = nullptr;
};

}  // namespace qiv::test
