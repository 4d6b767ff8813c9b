#include "BrowserFeature/Preferences/BrowserSearchEngineChoice.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

using E = BrowserSearchEngineChoice;

constexpr WordTable<E, 7> engineWords{{{
    {E::Server, "server"},
    {E::Qiv, "qiv"},
    {E::Google, "google"},
    {E::Bing, "bing"},
    {E::Baidu, "baidu"},
    {E::DuckDuckGo, "duckduckgo"},
    {E::Sogou, "sogou"},
}}};
static_assert(engineWords.isOneToOne());

constexpr WordTable<E, 7> engineTitles{{{
    {E::Server, "默认"},
    {E::Qiv, "Qiv 搜索"},
    {E::Google, "Google"},
    {E::Bing, "必应 Bing"},
    {E::Baidu, "百度"},
    {E::DuckDuckGo, "DuckDuckGo"},
    {E::Sogou, "搜狗"},
}}};
static_assert(engineTitles.isOneToOne());

}  // namespace

std::string_view toWire(BrowserSearchEngineChoice choice) {
    return engineWords.word(choice);
}

template <>
std::optional<BrowserSearchEngineChoice> fromWire<BrowserSearchEngineChoice>(std::string_view word) {
    return engineWords.value(word);
}

std::string_view title(BrowserSearchEngineChoice choice) {
    return engineTitles.word(choice);
}

std::optional<std::string_view> searchTemplateText(BrowserSearchEngineChoice choice) {
    switch (choice) {
        case E::Server:
        case E::Qiv: return std::nullopt;
        case E::Google: return "https://www.google.com/search?q={query}";
        case E::Bing: return "https://www.bing.com/search?q={query}";
        case E::Baidu: return "https://www.baidu.com/s?wd={query}";
        case E::DuckDuckGo: return "https://duckduckgo.com/?q={query}";
        case E::Sogou: return "https://www.sogou.com/web?query={query}";
    }
    return std::nullopt;
}

}  // namespace qiv
