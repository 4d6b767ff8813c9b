#pragma once

// A real address-bar model over a seeded library on the manual clock, and a
// session stand-in that records what the address field asks of it.

#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Library/InMemoryBrowserLibraryStore.h"
#include "BrowserFeature/Search/AddressBarModel.h"
#include "BrowserFeature/Views/Suggestions/AddressFieldSession.h"
#include "TestSupport/ManualClock.h"

#include <QtCore/QCoreApplication>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qiv::test {

inline void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

struct RecordingSession final : AddressFieldSession {
    std::vector<std::string> calls;
    bool incognito = false;
    bool canOpen = true;
    bool hasTarget = true;
    // How often typing announced a page.
    int prepared = 0;

    void submit(const std::string& text) override { calls.push_back("submit " + text); }
    void search(const std::string& query) override { calls.push_back("search " + query); }
    void open(const QUrl& url) override { calls.push_back("open " + url.toString().toStdString()); }
    void releaseFocusToPage() override { calls.push_back("focus none"); }
    void preparePage() override { ++prepared; }
    bool isIncognito() const override { return incognito; }
    bool canOpenIncognito() const override { return canOpen; }
    std::optional<QUrl> incognitoTarget(const std::string& text) const override {
        if (!hasTarget) return std::nullopt;
        return QUrl(QStringLiteral("https://search.test/?q=") + QString::fromStdString(text));
    }
    void openInIncognito(const QUrl& url) override { calls.push_back("incognito " + url.toString().toStdString()); }

    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

struct BrowserAddressFixture {
    ManualClock clock;
    InMemoryBrowserLibraryStore store{BrowserLibrarySnapshot{}};
    BrowserLibrary library{store, clock.now()};

    BrowserAddressFixture() {
        using namespace std::chrono_literals;
        const Date now = clock.now();
        library.recordVisit(QUrl("https://news.site.org/world"), "World news", now - 3h);
        library.recordVisit(QUrl("https://shop.test/rust-mugs"), "Mugs", now - 2h);
        library.recordVisit(QUrl("https://www.example.com/docs"), "Example Docs", now - 1h);
        library.addBookmark(QUrl("https://rust.dev/"), "Rust book", now - 5h);
        library.recordSearch("python", now - 4h);
        library.recordSearch("rust lifetimes", now - 3h);
        library.recordSearch("rust async", now - 2h);
        library.recordSearch("rust book", now - 1h);
    }

    std::unique_ptr<AddressBarModel> makeModel(bool incognito = false) {
        return std::make_unique<AddressBarModel>(library, AddressBarModel::windowDebounce, incognito, clock);
    }

    // The debounce starts sleeping on the next turn of the event loop.
    void advance(Nanoseconds by) {
        settle();
        clock.advance(by);
        settle();
    }
};

}  // namespace qiv::test
