#include "DomainKit/Browser/BrowserAssistTarget.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace qiv {
namespace {

TEST(BrowserAssistTarget, EveryLanguageHasItsTwoLetterWord) {
    const std::pair<BrowserAssistTarget, std::string_view> rows[] = {
        {BrowserAssistTarget::Zh, "zh"}, {BrowserAssistTarget::En, "en"}, {BrowserAssistTarget::Ja, "ja"},
        {BrowserAssistTarget::Ko, "ko"}, {BrowserAssistTarget::Fr, "fr"}, {BrowserAssistTarget::De, "de"},
        {BrowserAssistTarget::Es, "es"}, {BrowserAssistTarget::Ru, "ru"}, {BrowserAssistTarget::Vi, "vi"},
        {BrowserAssistTarget::Th, "th"}, {BrowserAssistTarget::Km, "km"},
    };
    std::set<std::string_view> seen;
    for (const auto& [target, word] : rows) {
        EXPECT_EQ(toWire(target), word);
        EXPECT_EQ(fromWire<BrowserAssistTarget>(word), target) << word;
        EXPECT_TRUE(seen.insert(word).second) << word;
    }
}

TEST(BrowserAssistTarget, OtherWordsGiveNothing) {
    for (const std::string_view word : {"", "ZH", "zh-CN", "zh_Hans", " en", "pt", "cn"}) {
        EXPECT_EQ(fromWire<BrowserAssistTarget>(word), std::nullopt) << word;
    }
}

}  // namespace
}  // namespace qiv
