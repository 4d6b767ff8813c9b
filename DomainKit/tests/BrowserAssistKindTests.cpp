#include "DomainKit/Browser/BrowserAssistKind.h"

#include <gtest/gtest.h>

#include <utility>

namespace qiv {
namespace {

TEST(BrowserAssistKind, OnlyTranslationAndSupportCarryText) {
    const std::pair<BrowserAssistKind, bool> rows[] = {
        {BrowserAssistKind::Translate, true},
        {BrowserAssistKind::Vision, false},
        {BrowserAssistKind::Support, true},
        {BrowserAssistKind::Transcribe, false},
    };
    for (const auto& [kind, expected] : rows) {
        EXPECT_EQ(usesText(kind), expected) << static_cast<int>(kind);
    }
}

}  // namespace
}  // namespace qiv
