#include "DataKit/Records/BrowserServiceRecords.h"

#include "CoreKit/Unicode.h"
#include "DomainKit/Browser/BrowserSearchFailure.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

#include <set>
#include <utility>

namespace qiv {

namespace {

using Result = BrowserSearchResultDTO;

BrowserSearchItem checkedItem(const Result::Item& item) {
    auto validation = ValidateRemoteURLUseCase{}(item.url, RemoteURLPurpose::Navigate);
    if (!validation.url) throw BrowserSearchFailure::invalidResponse();
    const std::size_t titleLength = unicode::scalarCount(item.title);
    if (titleLength == 0 || titleLength > Result::maxTitleLength) throw BrowserSearchFailure::invalidResponse();
    if (unicode::scalarCount(item.snippet) > Result::maxSnippetLength) throw BrowserSearchFailure::invalidResponse();
    return {item.title, std::move(*validation.url), item.snippet};
}

bool answerIsTrustworthy(const Result::Answer& answer, std::size_t itemCount, const std::string& aiStatus) {
    const std::size_t length = unicode::scalarCount(answer.text);
    if (length == 0 || length > Result::maxAnswerLength) return false;
    if (answer.sourceIndexes.empty() || answer.sourceIndexes.size() > Result::maxSourceIndexes) return false;
    std::set<std::int64_t> seen;
    for (const std::int64_t index : answer.sourceIndexes) {
        if (!seen.insert(index).second) return false;
        if (index < 1 || static_cast<std::uint64_t>(index) > itemCount) return false;
    }
    return aiStatus == Result::generatedStatus;
}

}  // namespace

BrowserSearchRequestDTO::BrowserSearchRequestDTO(std::string query, std::int64_t page, bool ai)
    : query(std::move(query)), page(page), consent(true), ai(ai), aiConsent(ai) {}

void BrowserSearchRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("query", query)
        .field("page", page)
        .field("consent", consent)
        .field("ai", ai)
        .field("aiConsent", aiConsent);
}

BrowserSuggestRequestDTO::BrowserSuggestRequestDTO(std::string query) : query(std::move(query)), consent(true) {}

void BrowserSuggestRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("query", query).field("consent", consent);
}

BrowserSuggestResultDTO BrowserSuggestResultDTO::decode(const JSONObjectReader& reader) {
    return {reader.required<std::vector<std::string>>("suggestions")};
}

BrowserSearchResultDTO::Item BrowserSearchResultDTO::Item::decode(const JSONObjectReader& reader) {
    Item record;
    record.title = reader.required<std::string>("title");
    record.url = reader.required<std::string>("url");
    record.snippet = reader.required<std::string>("snippet");
    return record;
}

BrowserSearchResultDTO::Answer BrowserSearchResultDTO::Answer::decode(const JSONObjectReader& reader) {
    Answer record;
    record.text = reader.required<std::string>("text");
    record.sourceIndexes = reader.required<std::vector<std::int64_t>>("sourceIndexes");
    return record;
}

BrowserSearchResultDTO BrowserSearchResultDTO::decode(const JSONObjectReader& reader) {
    BrowserSearchResultDTO record;
    record.items = reader.required<std::vector<Item>>("items");
    record.suggestions = reader.required<std::vector<std::string>>("suggestions");
    record.hasMore = reader.required<bool>("hasMore");
    record.aiStatus = reader.required<std::string>("aiStatus");
    record.answer = reader.optional<Answer>("answer");
    return record;
}

BrowserSearchResult BrowserSearchResultDTO::domain() const {
    // Counted before anything is filtered: an oversized reply is refused even
    // when its extra entries would have been dropped.
    if (items.size() > maxItems || suggestions.size() > maxSuggestions) {
        throw BrowserSearchFailure::invalidResponse();
    }

    BrowserSearchResult result;
    result.items.reserve(items.size());
    for (const auto& item : items) result.items.push_back(checkedItem(item));

    if (answer && answerIsTrustworthy(*answer, items.size(), aiStatus)) {
        result.answer = BrowserSearchAnswer{answer->text, answer->sourceIndexes};
    }

    for (const auto& suggestion : suggestions) {
        const std::size_t length = unicode::scalarCount(suggestion);
        if (length > 0 && length <= maxSuggestionLength) result.suggestions.push_back(suggestion);
    }

    result.aiStatus = answer && !result.answer ? std::string(unavailableStatus) : aiStatus;
    result.hasMore = hasMore;
    return result;
}

void BrowserAssistRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("task", task).field("text", text).field("target", target).field("image", image).field("audio", audio);
}

BrowserAssistResultDTO BrowserAssistResultDTO::decode(const JSONObjectReader& reader) {
    BrowserAssistResultDTO record;
    record.text = reader.required<std::string>("text");
    record.model = reader.required<std::string>("model");
    return record;
}

}  // namespace qiv
