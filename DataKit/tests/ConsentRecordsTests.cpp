#include "DataKit/Records/ConsentRecords.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

ConsentStateDTO decodeState(const std::string& text) {
    return JSONCoding::decode<ConsentStateDTO>(text, true);
}

std::string stateWithAt(const std::string& at) {
    return R"({"items":[{"doc":"privacy","version":"2024-01","granted":true,"at":")" + at + R"("}]})";
}

TEST(ConsentRecords, StateReadsItemsInTheServersOrder) {
    const auto state = decodeState(
        R"({"items":[{"doc":"terms","version":"3","granted":true,"at":"2024-05-01T10:00:00.000Z","source":"web"},)"
        R"({"doc":"ai_processing","version":"1","granted":false,"at":"2024-05-02T10:00:00.250Z"}],"account":"u"})");
    EXPECT_EQ(state.items, (std::vector<ConsentItemDTO>{
                               {"terms", "3", true, *JSONCoding::parseDate("2024-05-01T10:00:00.000Z")},
                               {"ai_processing", "1", false, *JSONCoding::parseDate("2024-05-02T10:00:00.250Z")},
                           }));
    EXPECT_TRUE(decodeState(R"({"items":[]})").items.empty());
}

TEST(ConsentRecords, TimesInOtherRFC3339FormsAreRead) {
    const Date expected = *JSONCoding::parseDate("2024-05-01T08:00:00.500Z");
    for (const char* at : {"2024-05-01T10:00:00.5+02:00", "2024-05-01 08:00:00.5Z", "2024-05-01T08:00:00.500z"}) {
        EXPECT_EQ(decodeState(stateWithAt(at)).items.at(0).at, expected) << at;
    }
}

TEST(ConsentRecords, AnyFaultMakesTheWholeReplyUnreadable) {
    const std::pair<std::string, Kind> cases[] = {
        {R"({})", Kind::keyNotFound},
        {R"({"items":null})", Kind::valueNotFound},
        {R"({"items":[{"doc":"terms","version":"1","granted":"true","at":"2024-05-01T10:00:00Z"}]})",
         Kind::typeMismatch},
        {R"({"items":[{"doc":"terms","version":"1","granted":1,"at":"2024-05-01T10:00:00Z"}]})", Kind::typeMismatch},
        {R"({"items":[{"doc":"terms","granted":true,"at":"2024-05-01T10:00:00Z"}]})", Kind::keyNotFound},
        {stateWithAt("2024-05-01T10:00:00"), Kind::dataCorrupted},  // no zone
    };
    for (const auto& [text, kind] : cases) {
        try {
            decodeState(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << text;
        }
    }
}

TEST(ConsentRecords, RequestWritesEveryDecisionInOrderWithMillisecondTimes) {
    // A clock reading 0.6 ms past the millisecond rounds up.
    const Date at = dateFromTimePoint(dateFromUnixMilliseconds(1'714'557'600'123) + std::chrono::microseconds(600));
    const ConsentRequestDTO body{{
        {"terms", "1", true, at},
        {"terms", "2", false, at},
        {"terms", "1", true, at},
    }};
    const std::string item1 = R"({"at":"2024-05-01T10:00:00.124Z","doc":"terms","granted":true,"version":"1"})";
    const std::string item2 = R"({"at":"2024-05-01T10:00:00.124Z","doc":"terms","granted":false,"version":"2"})";
    EXPECT_EQ(JSONCoding::encode(body, true), R"({"items":[)" + item1 + "," + item2 + "," + item1 + "]}");
    EXPECT_EQ(JSONCoding::encode(ConsentRequestDTO{}, true), R"({"items":[]})");
}

TEST(ConsentRecords, ItemReadsBackWhatItWrites) {
    const ConsentItemDTO item{"web_translation", "v2", true, dateFromUnixMilliseconds(1'700'000'000'001)};
    EXPECT_EQ(JSONCoding::decode<ConsentItemDTO>(JSONCoding::encode(item, true), true), item);
}

}  // namespace
}  // namespace qiv
