// The active page as a document: zoom, printing, saving as PDF, the address to
// share, and bookmarking it.
#include "BrowserFeature/Session/BrowserSession.h"

#include "BrowserFeature/Library/BrowserLibraryError.h"
#include "BrowserFeature/Rules/BrowserDownloadRules.h"
#include "DomainKit/Browser/BrowserPageZoom.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

const QString invalidAddress = QStringLiteral("请输入有效的网址（http 或 https）");
const QString bookmarkLimit = QStringLiteral("书签数量已达上限");

bool onlyDotsAndSpaces(const std::string& name) {
    const auto text = QString::fromStdString(name);
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'.' || c.isSpace(); });
}

QString pdfFileName(const QString& title) {
    auto sanitized = BrowserDownloadRules::sanitized(title.toStdString());
    // The name rule strips one run of leading dots only; a title of dots and
    // spaces must not leave a hidden file.
    if (sanitized && onlyDotsAndSpaces(*sanitized)) sanitized.reset();
    std::string name = sanitized.value_or("网页");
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
    session->showNotice(QStringLiteral("无法存储为 PDF，请稍后重试"));
}

}  // namespace

void BrowserSession::zoomIn() {
    setZoom(BrowserPageZoom::zoomIn(activeZoom()));
}

void BrowserSession::zoomOut() {
    setZoom(BrowserPageZoom::zoomOut(activeZoom()));
}

void BrowserSession::resetZoom() {
    setZoom(BrowserPageZoom::actualSize);
}

void BrowserSession::setZoom(double factor) {
    const auto id = activeTabID();
    auto* page = activePage();
    if (!hasActiveWebPage() || !id || !page) return;
    Change change(*this);
    // 1.0 is never stored: a tab without an entry shows actual size.
    const bool actualSize = std::abs(factor - BrowserPageZoom::actualSize) < 0.001;
    if (actualSize) {
        state_.zoomLevels.erase(*id);
    } else {
        state_.zoomLevels[*id] = factor;
    }
    page->setZoom(actualSize ? BrowserPageZoom::actualSize : factor);
}

void BrowserSession::printActivePage() {
    auto* page = activePage();
    if (hasActiveWebPage() && page) page->printPage();
}

void BrowserSession::saveActivePageAsPDF() {
    auto* page = activePage();
    const auto tab = activeTab();
    if (!hasActiveWebPage() || !page || !tab || !actions_.savePDF) return;
    const auto name = pdfFileName(title(*tab));
    // Asked now, while the page surely lives; only the answer is awaited later.
    auto rendering = std::make_shared<QCoro::Task<std::optional<QByteArray>>>(page->pdfData());
    spawn([this, alive = lifetime_.watch(), rendering, save = actions_.savePDF, name] {
        return awaitPDF(this, alive, rendering, save, name);
    });
}

std::optional<QUrl> BrowserSession::shareableURL() const {
    if (activeInternalPage()) return std::nullopt;
    return bookmarkableURL();
}

void BrowserSession::noteLinkCopied() {
    showNotice(QStringLiteral("链接已复制"));
}

void BrowserSession::toggleBookmark() {
    const auto tab = activeTab();
    const auto url = bookmarkableURL();
    if (!tab || !url) return;
    Change change(*this);
    try {
        if (library_.toggleBookmark(*url, title(*tab).toStdString(), clock_.now())) {
            showNotice(QStringLiteral("已添加到书签"), BrowserNoticeAction::editBookmark(*url));
        } else {
            showNotice(QStringLiteral("已取消书签"));
        }
    } catch (const BrowserLibraryError&) {
        showNotice(bookmarkLimit);
    }
}

void BrowserSession::requestAddBookmark() {
    const auto tab = activeTab();
    const auto url = bookmarkableURL();
    if (state_.isEnded || !url || !tab) return;
    BrowserBookmarkDraft draft{std::nullopt, title(*tab), url->toString(QUrl::FullyEncoded)};
    for (const auto& bookmark : library_.state().bookmarks()) {
        if (bookmark.url != *url) continue;
        draft.original = bookmark.url;
        draft.title = QString::fromStdString(bookmark.title);
        break;
    }
    Change change(*this);
    state_.modal = BrowserModal::bookmark(draft);
}

std::optional<QString> BrowserSession::saveBookmark(const BrowserBookmarkDraft& draft) {
    const auto url = bookmarkURL(draft.urlText);
    if (!url) return invalidAddress;
    try {
        if (draft.original) {
            library_.updateBookmark(*draft.original, draft.title.toStdString(), *url);
        } else {
            library_.addBookmark(*url, draft.title.toStdString(), clock_.now());
        }
    } catch (const BrowserLibraryError& error) {
        switch (error.kind()) {
            case BrowserLibraryError::Kind::BookmarkLimitReached: return bookmarkLimit;
            case BrowserLibraryError::Kind::DuplicateBookmark: return QStringLiteral("该网址已在书签中");
            default: return invalidAddress;
        }
    }
    Change change(*this);
    state_.modal.reset();
    showNotice(draft.original ? QStringLiteral("书签已更新") : QStringLiteral("已添加到书签"));
    return std::nullopt;
}

std::optional<QUrl> BrowserSession::bookmarkURL(const QString& text) {
    const auto resolution = ResolveBrowserInputUseCase{}.resolveInput(text.toStdString());
    if (resolution.kind() != BrowserInputResolution::Kind::OpenURL) return std::nullopt;
    QUrl url = resolution.url();
    if (!url.isValid()) return std::nullopt;
    // "https://a.example" and "https://a.example/" make one bookmark.
    if (url.path().isEmpty()) url.setPath(QStringLiteral("/"));
    if (!url.isValid()) return std::nullopt;
    const auto rebuilt = url.toString(QUrl::FullyEncoded).toStdString();
    return ValidateRemoteURLUseCase{}(rebuilt, RemoteURLPurpose::Navigate).url;
}

}  // namespace qiv
