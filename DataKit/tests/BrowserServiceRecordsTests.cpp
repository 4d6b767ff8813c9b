#include "DataKit/Records/BrowserServiceRecords.h"

#include "DomainKit/Browser/BrowserSearchFailure.h"

#include <gtest/gtest.h>

#include <functional>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;
using BrowserServiceRecordsResult = BrowserSearchResultDTO;

// "字" is one scalar of three bytes: lengths are counted in scalars, not bytes.
std::string scalars(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += "字";
    return text;
}

BrowserServiceRecordsResult::Item item(std::size_t n) {
    return {"结果 " + std::to_string(n), "https://r" + std::to_string(n) + ".example.com/page", "摘要"};
}

BrowserServiceRecordsResult reply(std::size_t itemCount,
                                  std::optional<BrowserServiceRecordsResult::Answer> answer = std::nullopt,
                                  std::string aiStatus = "generated") {
    BrowserServiceRecordsResult result;
    for (std::size_t i = 1; i <= itemCount; ++i) result.items.push_back(item(i));
    result.suggestions = {"天气", "新闻"};
    result.hasMore = true;
    result.aiStatus = std::move(aiStatus);
    result.answer = std::move(answer);
    return result;
}

void expectRefused(const BrowserServiceRecordsResult& result, const std::string& label) {
    try {
        (void)result.domain();
        ADD_FAILURE() << label << " accepted";
    } catch (const BrowserSearchFailure& failure) {
        EXPECT_EQ(failure.kind(), BrowserSearchFailure::Kind::InvalidResponse) << label;
    }
}

TEST(BrowserServiceRecords, RequestBodies) {
    EXPECT_EQ(JSONCoding::encode(BrowserSearchRequestDTO("a/b", 2, false), true),
              R"({"ai":false,"ai_consent":false,"consent":true,"page":2,"query":"a/b"})");
    EXPECT_EQ(JSONCoding::encode(BrowserSearchRequestDTO("天气", 1, true), true),
              R"({"ai":true,"ai_consent":true,"consent":true,"page":1,"query":"天气"})");
    EXPECT_EQ(JSONCoding::encode(BrowserSuggestRequestDTO("wea"), true), R"({"consent":true,"query":"wea"})");

    const std::pair<BrowserAssistRequestDTO, std::string> assists[] = {
        {{"support", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, R"({"task":"support"})"},
        {{"translate", "你好", "en", std::nullopt, std::nullopt},
         R"({"target":"en","task":"translate","text":"你好"})"},
        {{"vision", std::nullopt, std::nullopt, "iVBORw0KGgo=", std::nullopt},
         R"({"image":"iVBORw0KGgo=","task":"vision"})"},
        {{"transcribe", std::nullopt, std::nullopt, std::nullopt, "T2dnUw=="},
         R"({"audio":"T2dnUw==","task":"transcribe"})"},
    };
    for (const auto& [body, expected] : assists) EXPECT_EQ(JSONCoding::encode(body, true), expected);
}

TEST(BrowserServiceRecords, RepliesAreReadAllOrNothing) {
    const auto search = JSONCoding::decode<BrowserServiceRecordsResult>(
        R"({"items":[{"title":"T","url":"https://a.example/","snippet":"","rank":1}],"suggestions":["s"],)"
        R"("has_more":false,"ai_status":"generated","answer":{"text":"A","source_indexes":[1]},"took_ms":12})",
        true);
    EXPECT_EQ(search.items, (std::vector<BrowserServiceRecordsResult::Item>{{"T", "https://a.example/", ""}}));
    EXPECT_EQ(search.answer, (BrowserServiceRecordsResult::Answer{"A", {1}}));
    EXPECT_EQ(JSONCoding::decode<BrowserServiceRecordsResult>(
                  R"({"items":[],"suggestions":[],"has_more":true,"ai_status":"disabled","answer":null})", true)
                  .answer,
              std::nullopt);
    EXPECT_EQ(JSONCoding::decode<BrowserSuggestResultDTO>(R"({"suggestions":["a","b"]})", true).suggestions,
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(JSONCoding::decode<BrowserAssistResultDTO>(R"({"text":"Hello","model":"m-2","usage":{}})", true),
              (BrowserAssistResultDTO{"Hello", "m-2"}));

    const std::string rest = R"("suggestions":[],"has_more":false,"ai_status":"generated")";
    const std::pair<std::function<void()>, Kind> failures[] = {
        {[&] {
             JSONCoding::decode<BrowserServiceRecordsResult>(R"({"items":[],)" + rest + R"(,"answer":{"text":"A"}})",
                                                             true);
         },
         Kind::keyNotFound},
        {[&] {
             JSONCoding::decode<BrowserServiceRecordsResult>(R"({"items":[{"title":"T","url":"u"}],)" + rest + "}",
                                                             true);
         },
         Kind::keyNotFound},
        {[&] {
             JSONCoding::decode<BrowserServiceRecordsResult>(
                 R"({"items":[],)" + rest + R"(,"answer":{"text":"A","source_indexes":[1.5]}})", true);
         },
         Kind::typeMismatch},
        {[&] { JSONCoding::decode<BrowserServiceRecordsResult>(R"({"items":null,)" + rest + "}", true); },
         Kind::valueNotFound},
        {[] { JSONCoding::decode<BrowserSuggestResultDTO>(R"({"suggestions":["a",null]})", true); },
         Kind::valueNotFound},
        {[] { JSONCoding::decode<BrowserAssistResultDTO>(R"({"text":"Hello"})", true); }, Kind::keyNotFound},
    };
    for (const auto& [decode, kind] : failures) {
        try {
            decode();
            ADD_FAILURE() << "decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << error.what();
        }
    }
}

TEST(BrowserServiceRecords, TenItemsAndTenSuggestionsAreTheLimit) {
    BrowserServiceRecordsResult result = reply(10);
    result.suggestions.assign(10, "s");
    EXPECT_EQ(result.domain().items.size(), 10u);
    EXPECT_EQ(result.domain().suggestions.size(), 10u);

    expectRefused(reply(11), "11 items");
    BrowserServiceRecordsResult manySuggestions = reply(1);
    manySuggestions.suggestions.assign(11, "");  // refused even though all would be dropped
    expectRefused(manySuggestions, "11 suggestions");
}

TEST(BrowserServiceRecords, ItemsAreCheckedOneByOne) {
    const std::pair<BrowserServiceRecordsResult::Item, bool> cases[] = {
        {{"T", " \n https://a.example/x \t", ""}, true},
        {{"T", "ftp://a.example/x", "s"}, false},
        {{"T", "https:///x", "s"}, false},
        {{"T", "https://user@a.example/x", "s"}, false},
        {{"T", "https://a.example/a b", "s"}, false},
        {{"T", "", "s"}, false},
        {{scalars(256), "https://a.example/", ""}, true},
        {{scalars(257), "https://a.example/", ""}, false},
        {{" ", "https://a.example/", ""}, true},
        {{"", "https://a.example/", ""}, false},
        {{"T", "https://a.example/", scalars(2000)}, true},
        {{"T", "https://a.example/", scalars(2001)}, false},
    };
    for (const auto& [candidate, accepted] : cases) {
        BrowserServiceRecordsResult result = reply(2);
        result.items.insert(result.items.begin() + 1, candidate);
        const std::string label = candidate.url + " / " + std::to_string(candidate.title.size());
        if (!accepted) {
            expectRefused(result, label);
            continue;
        }
        const auto checked = result.domain();
        ASSERT_EQ(checked.items.size(), 3u) << label;
        EXPECT_EQ(checked.items[1].title, candidate.title) << "titles are not trimmed";
        EXPECT_EQ(checked.items[1].snippet, candidate.snippet);
    }
    BrowserServiceRecordsResult padded = reply(1);
    padded.items[0].url = " \n https://a.example/x \t";
    EXPECT_EQ(padded.domain().items[0].url, QUrl("https://a.example/x")) << "the trimmed address";
}

TEST(BrowserServiceRecords, UntrustworthyAnswersAreDroppedAndMarkedUnavailable) {
    const auto answer = [](std::vector<std::int64_t> indexes, std::string text = "总结") {
        return BrowserServiceRecordsResult::Answer{std::move(text), std::move(indexes)};
    };
    const BrowserServiceRecordsResult::Answer kept = answer({1, 3});
    const auto good = reply(3, kept).domain();
    EXPECT_EQ(good.answer, (BrowserSearchAnswer{"总结", {1, 3}}));
    EXPECT_EQ(good.aiStatus, "generated");

    const std::pair<BrowserServiceRecordsResult, std::string> dropped[] = {
        {reply(3, kept, "Generated"), "status in another case"},
        {reply(3, answer({0})), "index 0"},
        {reply(3, answer({4})), "index beyond the items"},
        {reply(3, answer({2, 2})), "repeated index"},
        {reply(3, answer({})), "no index"},
        {reply(10, answer({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1})), "11 indexes"},
        {reply(3, answer({1}, "")), "empty text"},
        {reply(3, answer({1}, scalars(4001))), "text too long"},
        {reply(0, answer({1})), "no items"},
    };
    for (const auto& [result, label] : dropped) {
        const auto checked = result.domain();
        EXPECT_EQ(checked.answer, std::nullopt) << label;
        EXPECT_EQ(checked.aiStatus, "unavailable") << label;
    }
    EXPECT_TRUE(reply(10, answer({10, 9, 8, 7, 6, 5, 4, 3, 2, 1})).domain().answer) << "ten indexes are allowed";
    EXPECT_TRUE(reply(1, answer({1}, scalars(4000))).domain().answer);

    EXPECT_EQ(reply(3, std::nullopt, "Whatever").domain().aiStatus, "Whatever") << "no answer: status as sent";
}

TEST(BrowserServiceRecords, BadSuggestionsAreDroppedInOrder) {
    BrowserServiceRecordsResult result = reply(1);
    result.suggestions = {"一", "", scalars(512), scalars(513), " ", "二"};
    EXPECT_EQ(result.domain().suggestions, (std::vector<std::string>{"一", scalars(512), " ", "二"}));
    EXPECT_TRUE(result.domain().hasMore);
}

}  // namespace
}  // namespace qiv
