#include "DomainKit/Browser/BrowserInternalPage.h"

#include "CoreKit/Unicode.h"

#include <QtCore/QString>

namespace qiv::BrowserInternalPages {

std::string_view rawValue(BrowserInternalPage page) {
    switch (page) {
        case BrowserInternalPage::Downloads: return "downloads";
        case BrowserInternalPage::Search: return "search";
    }
    return "";
}

std::optional<BrowserInternalPage> fromRawValue(std::string_view raw) {
    for (BrowserInternalPage page : allBrowserInternalPages) {
        if (rawValue(page) == raw) return page;
    }
    return std::nullopt;
}

std::string address(BrowserInternalPage page) {
    return "qiv://" + std::string(rawValue(page));
}

std::string_view title(BrowserInternalPage page) {
    switch (page) {
        case BrowserInternalPage::Downloads: return "下载内容";
        case BrowserInternalPage::Search: return "Qiv 搜索";
    }
    return "";
}

std::optional<BrowserInternalPage> parse(std::string_view text) {
    std::string candidate = QString::fromStdString(unicode::trimWhitespace(text)).toLower().toStdString();
    if (!candidate.empty() && candidate.back() == '/') candidate.pop_back();
    for (BrowserInternalPage page : allBrowserInternalPages) {
        if (address(page) == candidate) return page;
    }
    return std::nullopt;
}

}  // namespace qiv::BrowserInternalPages
