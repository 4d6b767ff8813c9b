#pragma once

#include "CoreKit/JSONCoding.h"
#include "DomainKit/Browser/BrowserSearchResult.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The wire records of the browser's search, suggestion and assist services.
// Requests are only written (an absent optional is left out, never null),
// replies only read, all or nothing. Keys are the field names; the backend
// coder converts them to and from snake case.
namespace qiv {

// The body of a search.
struct BrowserSearchRequestDTO {
    std::string query;
    std::int64_t page{};  // as the caller gives it
    bool consent{};       // always true
    bool ai{};            // whether a machine-written summary is wanted
    bool aiConsent{};     // equal to ai

    // consent true, aiConsent equal to ai.
    BrowserSearchRequestDTO(std::string query, std::int64_t page, bool ai);

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const BrowserSearchRequestDTO&) const = default;
};

// The body of an address-bar suggestion request.
struct BrowserSuggestRequestDTO {
    std::string query;
    bool consent{};  // always true

    // consent true.
    explicit BrowserSuggestRequestDTO(std::string query);

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const BrowserSuggestRequestDTO&) const = default;
};

// The suggestion reply, handed on as read.
struct BrowserSuggestResultDTO {
    std::vector<std::string> suggestions;

    static BrowserSuggestResultDTO decode(const JSONObjectReader& reader);

    bool operator==(const BrowserSuggestResultDTO&) const = default;
};

// The search reply. It never leaves the data layer as sent: domain() checks it.
struct BrowserSearchResultDTO {
    struct Item {
        std::string title;
        std::string url;
        std::string snippet;

        static Item decode(const JSONObjectReader& reader);

        bool operator==(const Item&) const = default;
    };

    struct Answer {
        std::string text;
        std::vector<std::int64_t> sourceIndexes;  // 1-based positions in items

        static Answer decode(const JSONObjectReader& reader);

        bool operator==(const Answer&) const = default;
    };

    // Limits of the service; a reply beyond them is meaningless. Lengths are in
    // Unicode scalars.
    static constexpr std::size_t maxItems = 10;
    static constexpr std::size_t maxSuggestions = 10;
    static constexpr std::size_t maxTitleLength = 256;
    static constexpr std::size_t maxSnippetLength = 2000;
    static constexpr std::size_t maxAnswerLength = 4000;
    static constexpr std::size_t maxSourceIndexes = 10;
    static constexpr std::size_t maxSuggestionLength = 512;
    static constexpr const char* generatedStatus = "generated";
    static constexpr const char* unavailableStatus = "unavailable";

    std::vector<Item> items;  // in rank order
    std::vector<std::string> suggestions;
    bool hasMore{};
    std::string aiStatus;          // "generated" when the reply carries a summary
    std::optional<Answer> answer;  // a present but incomplete answer fails the read

    static BrowserSearchResultDTO decode(const JSONObjectReader& reader);

    // The result the browser may show. Throws BrowserSearchFailure::invalidResponse
    // for more than maxItems items or maxSuggestions suggestions, or for any item
    // whose address fails the remote-address check (purpose Navigate), whose title
    // is empty or too long, or whose snippet is too long. Never refuses for the
    // answer or the suggestions: an untrustworthy answer is dropped (and the
    // status becomes "unavailable"), empty or too long suggestions are dropped.
    BrowserSearchResult domain() const;

    bool operator==(const BrowserSearchResultDTO&) const = default;
};

// The body of an assist request; the mapping from the domain request fills it.
struct BrowserAssistRequestDTO {
    std::string task;                   // "translate", "vision", "support" or "transcribe"
    std::optional<std::string> text;    // translate and support
    std::optional<std::string> target;  // a translation's language word ("zh", "en", ...)
    std::optional<std::string> image;   // vision: standard Base64
    std::optional<std::string> audio;   // transcribe: standard Base64

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const BrowserAssistRequestDTO&) const = default;
};

// The assist reply: the answer text and the model that wrote it.
struct BrowserAssistResultDTO {
    std::string text;
    std::string model;  // carried, not used

    static BrowserAssistResultDTO decode(const JSONObjectReader& reader);

    bool operator==(const BrowserAssistResultDTO&) const = default;
};

}  // namespace qiv
