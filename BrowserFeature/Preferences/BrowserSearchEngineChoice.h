#pragma once

#include "CoreKit/WireWord.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// The engine the address field searches with. `Server` is the engine the
// remote configuration names and `Qiv` the own search page; neither has a
// template of its own. Stored as its word.
enum class BrowserSearchEngineChoice {
    Server,      // "server"
    Qiv,         // "qiv"
    Google,      // "google"
    Bing,        // "bing"
    Baidu,       // "baidu"
    DuckDuckGo,  // "duckduckgo"
    Sogou,       // "sogou"
};

// In the order the settings list them.
inline constexpr std::array<BrowserSearchEngineChoice, 7> allSearchEngineChoices{
    BrowserSearchEngineChoice::Server, BrowserSearchEngineChoice::Qiv,   BrowserSearchEngineChoice::Google,
    BrowserSearchEngineChoice::Bing,   BrowserSearchEngineChoice::Baidu, BrowserSearchEngineChoice::DuckDuckGo,
    BrowserSearchEngineChoice::Sogou};

std::string_view toWire(BrowserSearchEngineChoice choice);
template <>
std::optional<BrowserSearchEngineChoice> fromWire<BrowserSearchEngineChoice>(std::string_view word);

// "默认", "Qiv 搜索", "Google", "必应 Bing", "百度", "DuckDuckGo", "搜狗".
QString title(BrowserSearchEngineChoice choice);
// The engine's public search page with "{query}"; nothing for Server and Qiv.
std::optional<std::string_view> searchTemplateText(BrowserSearchEngineChoice choice);

}  // namespace qiv
