#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Downloads/InMemoryBrowserDownloadStore.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Views/Pages/Downloads/BrowserDownloadsPage.h"
#include "BrowserFeature/Views/Pages/Downloads/DownloadListView.h"
#include "BrowserFeature/Views/tests/BrowserPageFixture.h"
#include "BrowserFeature/tests/FakeBrowserDownloadDriver.h"
#include "BrowserFeature/tests/FakeBrowserDownloadFileSystem.h"
#include "TestSupport/Patience.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtTest/QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qiv::test {

// The real centre over a temporary downloads folder, the fake driver and file
// system, with a real session of either scope whose notices the centre posts,
// and the downloads page over both. Confirmations are recorded and answered
// with `accept`.
class DownloadsPageFixture : public BrowserPageFixture {
public:
    using State = BrowserDownloadItem::State;

    void SetUp() override {
        ASSERT_TRUE(folder.valid());
        std::filesystem::create_directories(downloads());
    }

    std::filesystem::path downloads() const { return folder.path() / "Downloads"; }
    QUrl fileURL(const std::string& name) const {
        return QUrl::fromLocalFile(QString::fromStdString((downloads() / name).string()));
    }

    // A stored record as the centre loads it at start; a completed one gets
    // its file of `bytes` bytes unless `present` is false.
    BrowserDownloadItem stored(const std::string& id, const std::string& name, State state,
                               const std::string& host = "example.com", bool withSource = true,
                               std::int64_t bytes = 1000, bool present = true) {
        if (state == State::completed() && present)
            FakeBrowserDownloadFileSystem::write(downloads() / name, std::string(std::size_t(bytes), 'x'));
        return BrowserDownloadItem(
            id, name, fileURL(name),
            withSource ? std::optional<QUrl>(QUrl(QString::fromStdString("https://" + host + "/f/" + name)))
                       : std::nullopt,
            host, std::nullopt, bytes, state == State::completed() ? bytes : bytes / 2, std::move(state), false,
            clock.now(), clock.now(), false);
    }

    // The centre with these records, a session of `scope` and its page.
    void start(std::vector<BrowserDownloadItem> records = {}, BrowserScope scope = BrowserScope::Normal) {
        store =
            std::make_unique<InMemoryBrowserDownloadStore>(BrowserDownloadSnapshot(std::move(records), std::nullopt));
        center = std::make_unique<BrowserDownloadCenter>(store.get(), files, clock);
        center->setDriver(driver);
        session = make(Options{.scope = scope});
        BrowserSession* shown = session.get();
        center->attach(scope, shown, [shown](const BrowserDownloadNotice& notice) {
            shown->notices().show(QString::fromStdString(notice.text));
        });
        page = std::make_unique<BrowserDownloadsPage>(*center, *session, BrowserPalette::forScope(scope));
        page->setConfirm(
            [this](QWidget*, const BrowserDownloadsPage::Confirmation& confirmation, std::function<void()> accepted) {
                asked.push_back(confirmation);
                if (accept) accepted();
            });
        page->resize(900, 640);
    }

    // A download confirmed and written up to `received` of `total` bytes.
    void running(const std::string& id, const std::string& name, std::int64_t received, std::int64_t total,
                 BrowserScope scope = BrowserScope::Normal) {
        BrowserDownloadRequest request;
        request.id = id;
        request.scope = scope;
        request.suggestedName = name;
        request.url = QUrl(QString::fromStdString("https://cdn.example/" + name));
        request.pageURL = QUrl("https://www.example.com/page");
        request.expectedBytes = total;
        auto answer = center->requestDestination(request);
        center->confirmDownload(id);
        const auto destination = runTask(std::move(answer));
        ASSERT_TRUE(destination.has_value());
        // The centre claims the file without reading its length.
        FakeBrowserDownloadFileSystem::write(destination->toLocalFile().toStdString(),
                                             std::string(std::size_t(std::min<std::int64_t>(received, 4096)), 'x'));
        center->downloadDidProgress(id, received, total);
    }

    using Row = BrowserDownloadListRow;
    // The line of an ended download in the list, or null.
    const Row* row(const std::string& id) const { return line(id, Row::Kind::Ended); }
    // The card of a running or paused download in the list, or null.
    const Row* card(const std::string& id) const { return line(id, Row::Kind::Running); }
    const Row* line(const std::string& id, Row::Kind kind) const {
        const Row* found = page->list()->row(page->listModel().indexOf(id));
        return found && found->kind == kind ? found : nullptr;
    }
    // The names listed, in the page's order: running cards, then the rows.
    QStringList listedNames() const {
        QStringList names;
        for (const auto& line : page->listModel().rows())
            if (line.isDownload()) names << line.title;
        return names;
    }
    // The empty state's texts, or the first section title for "sectionTitle".
    QString childText(const char* name) const {
        if (QString::fromUtf8(name) == QStringLiteral("sectionTitle")) {
            for (const auto& line : page->listModel().rows())
                if (!line.isDownload()) return line.title;
            return {};
        }
        if (!page->emptyState()->isVisibleTo(page.get())) return {};
        auto* label = page->emptyState()->findChild<QLabel*>(QString::fromUtf8(name));
        return label ? label->text() : QString();
    }
    // The titles of the buttons a download's line shows.
    QStringList buttons(const std::string& id) const { return page->list()->buttonTitles(id); }
    // Where a download's line is in the list's viewport.
    QRect lineRect(const std::string& id) const { return page->list()->visualRect(page->listModel().indexOf(id)); }
    QStringList filterTitles() const {
        QStringList titles;
        for (auto* row : page->filterRows()) titles << row->accessibleName();
        return titles;
    }
    void clickFilter(const QString& title) {
        for (auto* row : page->filterRows())
            if (row->text() == title) return QTest::mouseClick(row, Qt::LeftButton);
        ADD_FAILURE() << "no filter " << title.toStdString();
    }
    // Clicks the button with this text on a download's line, as the pointer does.
    void click(const std::string& id, const QString& text) {
        if (!page->isVisible()) {
            page->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), qiv::test::patienceMs));
        }
        const auto frame = page->list()->buttonRect(id, text);
        if (!frame) {
            ADD_FAILURE() << "no button " << text.toStdString() << " on " << id;
            return;
        }
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, frame->center());
    }
    std::unique_ptr<QMenu> menu(const std::string& id) {
        return std::unique_ptr<QMenu>(page->makeContextMenu(id, nullptr));
    }
    QString notice() const { return session->state().notice ? session->state().notice->text : QString(); }

    TemporaryFolder folder;
    FakeBrowserDownloadFileSystem files{folder.path() / "Downloads"};
    std::shared_ptr<FakeBrowserDownloadDriver> driver = std::make_shared<FakeBrowserDownloadDriver>();
    std::unique_ptr<InMemoryBrowserDownloadStore> store;
    std::unique_ptr<BrowserDownloadCenter> center;
    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<BrowserDownloadsPage> page;
    std::vector<BrowserDownloadsPage::Confirmation> asked;
    bool accept = false;
};

}  // namespace qiv::test
