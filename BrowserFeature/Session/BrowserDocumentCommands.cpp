#include "BrowserFeature/Session/BrowserDocumentCommands.h"

#include "BrowserFeature/Library/BrowserLibraryError.h"
#include "BrowserFeature/Rules/BrowserDownloadRules.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "DomainKit/Browser/BrowserPageZoom.h"

#include <algorithm>

namespace qiv {

namespace {

bool onlyDotsAndSpaces(const std::string& name) {
    const auto text = QString::fromStdString(name);
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'.' || c.isSpace(); });
}

QString pdfFileName(const QString& title) {
    auto sanitized = BrowserDownloadRules::sanitized(title.toStdString());
    // The name rule strips one run of leading dots only; a title of dots and
    // spaces must not leave a hidden file.
    if (sanitized && onlyDotsAndSpaces(*sanitized)) sanitized.reset();
    std::string name = sanitized.value_or(BrowserStrings::pdfFallbackName().toStdString());
    if (BrowserDownloadRules::pathExtension(name) != "pdf") name += ".pdf";
    return QString::fromStdString(name);
}

// The bytes go to the save action even when the session is gone; only the
// failure notice needs the session.
QCoro::Task<void> awaitPDF(BrowserSession* session, LifetimeGuard::Watch alive,
                           std::shared_ptr<QCoro::Task<std::optional<QByteArray>>> rendering,
                           std::function<void(const QString&, const QByteArray&)> save, QString name) {
    const auto data = co_await std::move(*rendering);
    if (data) {
        save(name, *data);
        co_return;
    }
    if (!alive) co_return;
    session->notices().show(BrowserStrings::pdfSaveFailed());
}

// Searches are never cancelled: an answer is applied only while the query it
// was asked for is still the one in the find bar.
QCoro::Task<void> awaitFind(LifetimeGuard::Watch alive, std::shared_ptr<QCoro::Task<bool>> search,
                            std::function<void(bool)> answer) {
    const bool found = co_await std::move(*search);
    if (!alive) co_return;
    answer(found);
}

}  // namespace

BrowserDocumentCommands::BrowserDocumentCommands(BrowserSession& session, BrowserSession::StateWriter writer)
    : session_(session), writer_(writer) {
    connect(&session_, &BrowserSession::changed, this, &BrowserDocumentCommands::changed);
}

BrowserTabController* BrowserDocumentCommands::activeTab() const {
    const auto id = session_.activeTabID();
    return id ? session_.tab(*id) : nullptr;
}

double BrowserDocumentCommands::zoom() const {
    return session_.activeZoom();
}

void BrowserDocumentCommands::zoomIn() {
    setZoom(BrowserPageZoom::zoomIn(zoom()));
}

void BrowserDocumentCommands::zoomOut() {
    setZoom(BrowserPageZoom::zoomOut(zoom()));
}

void BrowserDocumentCommands::resetZoom() {
    setZoom(BrowserPageZoom::actualSize);
}

void BrowserDocumentCommands::setZoom(double factor) {
    auto* tab = activeTab();
    if (!session_.hasActiveWebPage() || !tab || !tab->page()) return;
    auto state = writer_.edit();
    tab->setZoom(factor);
}

void BrowserDocumentCommands::print() {
    auto* page = session_.activePage();
    if (session_.hasActiveWebPage() && page) page->printPage();
}

void BrowserDocumentCommands::saveAsPDF() {
    auto* page = session_.activePage();
    const auto tab = session_.activeTab();
    const auto& save = session_.actions().savePDF;
    if (!session_.hasActiveWebPage() || !page || !tab || !save) return;
    const auto name = pdfFileName(session_.title(*tab));
    // Asked now, while the page surely lives; only the answer is awaited later.
    auto rendering = std::make_shared<QCoro::Task<std::optional<QByteArray>>>(page->pdfData());
    spawn([session = &session_, alive = lifetime_.watch(), rendering, save, name] {
        return awaitPDF(session, alive, rendering, save, name);
    });
}

std::optional<QUrl> BrowserDocumentCommands::shareableURL() const {
    if (session_.activeInternalPage()) return std::nullopt;
    return session_.bookmarkableURL();
}

void BrowserDocumentCommands::noteLinkCopied() {
    session_.notices().show(BrowserStrings::linkCopied());
}

void BrowserDocumentCommands::toggleBookmark() {
    const auto tab = session_.activeTab();
    const auto url = session_.bookmarkableURL();
    if (!tab || !url) return;
    auto state = writer_.edit();
    try {
        if (session_.library().toggleBookmark(*url, session_.title(*tab).toStdString(), writer_.clock().now())) {
            session_.notices().show(BrowserStrings::bookmarkAdded(), BrowserNoticeAction::editBookmark(*url));
        } else {
            session_.notices().show(BrowserStrings::bookmarkRemoved());
        }
    } catch (const BrowserLibraryError&) {
        session_.notices().show(BrowserStrings::bookmarkLimit());
    }
}

void BrowserDocumentCommands::toggleFullScreen() {
    if (const auto& toggle = session_.actions().toggleFullScreen) toggle();
}

// Find.

const BrowserFindState& BrowserDocumentCommands::find() const {
    return session_.state().find;
}

int BrowserDocumentCommands::findFocusSerial() const {
    const auto& request = session_.state().focusRequest;
    return request.target == BrowserFocusRequest::Target::FindField ? request.serial : 0;
}

void BrowserDocumentCommands::focusPage() {
    session_.requestFocus(BrowserFocusRequest::Target::None);
}

void BrowserDocumentCommands::showFind() {
    auto* tab = activeTab();
    // A page made ahead of its address shows nothing to find in.
    if (!tab || !tab->page() || tab->isPagePrepared()) return;
    auto state = writer_.edit();
    state->find.isVisible = true;
    session_.requestFocus(BrowserFocusRequest::Target::FindField);
}

void BrowserDocumentCommands::updateFindQuery(const QString& text) {
    auto state = writer_.edit();
    state->find.query = text;
    if (text.isEmpty()) {
        state->find.result = BrowserFindResult::None;
        if (auto* page = session_.activePage()) page->clearFind();
        return;
    }
    runFind(false);
}

void BrowserDocumentCommands::runFind(bool backwards) {
    const auto query = session_.state().find.query;
    if (query.isEmpty()) return;
    auto* page = session_.activePage();
    if (!page) return;
    // Asked now, while the page surely lives; only the answer is awaited later.
    auto search = std::make_shared<QCoro::Task<bool>>(page->find(query, backwards));
    auto answer = [this, query](bool found) { applyFindAnswer(query, found); };
    spawn([alive = lifetime_.watch(), search, answer] { return awaitFind(alive, search, answer); }, this);
}

void BrowserDocumentCommands::applyFindAnswer(const QString& query, bool found) {
    if (session_.state().find.query != query) return;
    writer_.edit()->find.result = found ? BrowserFindResult::Found : BrowserFindResult::NotFound;
}

void BrowserDocumentCommands::closeFind() {
    const auto& find = session_.state().find;
    if (!find.isVisible && find.query.isEmpty()) return;
    auto state = writer_.edit();
    if (auto* page = session_.activePage()) page->clearFind();
    state->find = BrowserFindState{};
}

void BrowserDocumentCommands::perform(BrowserFindCommand command) {
    switch (command) {
        case BrowserFindCommand::Show: showFind(); break;
        case BrowserFindCommand::Next:
        case BrowserFindCommand::Previous:
            if (session_.state().find.isVisible) {
                runFind(command == BrowserFindCommand::Previous);
            } else {
                showFind();
            }
            break;
        case BrowserFindCommand::Hide: closeFind(); break;
    }
}

}  // namespace qiv
