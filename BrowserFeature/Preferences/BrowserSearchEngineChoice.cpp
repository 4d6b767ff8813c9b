#include "BrowserFeature/Preferences/BrowserSearchEngineChoice.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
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

}  // namespace

std::string_view toWire(BrowserSearchEngineChoice choice) {
    return engineWords.word(choice);
}

template <>
std::optional<BrowserSearchEngineChoice> fromWire<BrowserSearchEngineChoice>(std::string_view word) {
    return engineWords.value(word);
}

QString title(BrowserSearchEngineChoice choice) {
    switch (choice) {
        case E::Server: return BrowserStrings::engineServer();
        case E::Qiv: return BrowserStrings::engineQiv();
        case E::Google: return BrowserStrings::engineGoogle();
        case E::Bing: return BrowserStrings::engineBing();
        case E::Baidu: return BrowserStrings::engineBaidu();
        case E::DuckDuckGo: return BrowserStrings::engineDuckDuckGo();
        case E::Sogou: return BrowserStrings::engineSogou();
    }
    return {};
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
