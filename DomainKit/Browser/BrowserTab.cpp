#include "DomainKit/Browser/BrowserTab.h"

#include "DomainKit/Browser/BrowserTabsError.h"

namespace qiv {
namespace {

// The tab rules, in the order they are reported.
void check(const BrowserTab& tab) {
    if (tab.id().empty()) throw BrowserTabsError::invalid("标签 ID 不能为空。");
    // Written so that NaN fails too.
    if (!(tab.scrollY >= 0)) throw BrowserTabsError::invalid("scrollY 不能为负。");
    if (tab.url && !BrowserTab::isWebURL(*tab.url)) throw BrowserTabsError::invalid("浏览器标签只能承载 http(s) 地址。");
}

}  // namespace

BrowserTab::BrowserTab(std::string id, BrowserScope scope, BrowserTabKind kind, std::optional<QUrl> url,
                       std::string title, bool desktopMode, double scrollY, Date lastAccessAt)
    : id_(std::move(id)),
      scope_(scope),
      kind(kind),
      url(std::move(url)),
      title(std::move(title)),
      desktopMode(desktopMode),
      scrollY(scrollY),
      lastAccessAt(lastAccessAt) {
    check(*this);
}

BrowserTab BrowserTab::updating(const Changes& changes) const {
    BrowserTab tab = *this;
    if (changes.kind) tab.kind = *changes.kind;
    if (changes.url) tab.url = *changes.url;
    if (changes.title) tab.title = *changes.title;
    if (changes.scrollY) tab.scrollY = *changes.scrollY;
    if (changes.lastAccessAt) tab.lastAccessAt = *changes.lastAccessAt;
    check(tab);
    return tab;
}

bool BrowserTab::isWebURL(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace qiv
