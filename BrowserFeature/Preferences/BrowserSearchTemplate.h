#pragma once

#include <QtCore/QUrl>

#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// A search address with "{query}" where the query goes. Builds search
// addresses, recognises one of its own and gives back the query in it (so the
// address field can show the query), and names the engine behind it. A plain
// value: nothing here fails, unanswerable questions give nothing or "".
class BrowserSearchTemplate {
public:
    // Text without "{query}" is replaced by the built-in configuration's template.
    explicit BrowserSearchTemplate(std::string templateText);

    const std::string& templateText() const { return template_; }

    // The query percent-encoded into every placeholder; nothing when the
    // result is not an address.
    std::optional<QUrl> url(std::string_view query) const;
    // The name of the query parameter whose value is the placeholder.
    std::optional<std::string> queryItemName() const;
    // The trimmed query of an address this template made; nothing for any
    // other address, or when the query is blank.
    std::optional<std::string> query(const std::optional<QUrl>& url) const;
    // "Google", "必应 Bing", "百度", "DuckDuckGo", "搜狗", else the host
    // without a leading "www."; "" without a host.
    std::string engineName() const;

    bool operator==(const BrowserSearchTemplate&) const = default;

private:
    std::string template_;
};

}  // namespace qiv
