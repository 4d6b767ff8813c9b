#include "DataKit/Records/TicketRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

const Date kOpened = dateFromUnixMilliseconds(1'709'280'000'000);    // 2024-03-01T08:00:00Z
const Date kTicketRecordsAnswered = dateFromUnixMilliseconds(1'709'283'600'500);  // 2024-03-01T09:00:00.500Z

OperationsTicketPageDTO ticketRecordsDecodePage(std::string_view text) {
    return JSONCoding::decode<OperationsTicketPageDTO>(text, /*snakeCaseKeys=*/true);
}

// A page with one ticket whose "data" is `data`.
std::string ticketRecordsPageWith(const std::string& data) {
    return R"({"items":[{"id":"t","version":1,"updated_at":"2024-03-01T08:00:00Z","data":)" + data +
           R"(}],"next_cursor":""})";
}

template <class Record>
void ticketRecordsExpectFailures(const std::pair<std::string, Kind>* begin, const std::pair<std::string, Kind>* end) {
    for (auto it = begin; it != end; ++it) {
        try {
            JSONCoding::decode<Record>(it->first, true);
            ADD_FAILURE() << it->first << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), it->second) << it->first << " -> " << error.what();
        }
    }
}

TEST(TicketRecords, PageDecodesTicketsAndMessagesInServerOrder) {
    const auto page = ticketRecordsDecodePage(R"({
        "items": [
            {"id": "42", "version": 3, "updated_at": "2024-03-01T09:00:00.500Z", "channel": "app",
             "data": {"title": "无法连接", "status": "pending", "priority": "high",
                      "messages": [
                          {"role": "user", "text": "连不上", "at": "2024-03-01T16:00:00+08:00", "attachments": []},
                          {"role": "support", "text": "请重试", "at": "2024-03-01T09:00:00.500Z"},
                          {"role": "bot", "text": "", "at": "2024-03-01T09:00:00.500Z"}
                      ]}},
            {"id": "41", "version": 1, "updated_at": "2024-03-01T08:00:00Z",
             "data": {"title": "", "status": "resolved", "messages": []}}
        ],
        "next_cursor": "t:41"
    })");

    OperationsTicketPageDTO expected;
    expected.items.push_back({"42",
                              3,
                              kTicketRecordsAnswered,
                              {"无法连接",
                               "pending",
                               {{"user", "连不上", kOpened},
                                {"support", "请重试", kTicketRecordsAnswered},
                                {"bot", "", kTicketRecordsAnswered}}}});
    expected.items.push_back({"41", 1, kOpened, {"", "resolved", {}}});
    expected.nextCursor = "t:41";
    EXPECT_EQ(page, expected);
}

TEST(TicketRecords, EmptyPageIsTheLastPage) {
    EXPECT_EQ(ticketRecordsDecodePage(R"({"items":[],"next_cursor":""})"), (OperationsTicketPageDTO{{}, ""}));
}

TEST(TicketRecords, RoleWordsAreKeptExactlyAsSent) {
    const auto role = [](const std::string& word) {
        return ticketRecordsDecodePage(ticketRecordsPageWith(R"({"title":"T","status":"s","messages":[{"role":")" +
                                                             word + R"(","text":"x","at":"2024-03-01T08:00:00Z"}]})"))
            .items.at(0)
            .data.messages.at(0)
            .role;
    };
    EXPECT_EQ(role("USER"), "USER");
    EXPECT_EQ(role(""), "");
    EXPECT_EQ(role("support"), "support");
}

// A message written with a lone surrogate escape, or with bytes that are not
// UTF-8, costs that message's bad piece (U+FFFD), not the page: every other
// ticket and message reads as sent.
TEST(TicketRecords, ABadlyWrittenTextCostsOnlyItsOwnPiece) {
    const auto page = ticketRecordsDecodePage(
        "{\"items\":["
        "{\"id\":\"a\",\"version\":1,\"updated_at\":\"2024-03-01T08:00:00Z\",\"data\":{\"title\":\"A\",\"status\":"
        "\"open\",\"messages\":[{\"role\":\"user\",\"text\":\"\\ud83d\",\"at\":\"2024-03-01T08:00:00Z\"},"
        "{\"role\":\"support\",\"text\":\"ok\",\"at\":\"2024-03-01T08:00:00Z\"}]}},"
        "{\"id\":\"b\",\"version\":2,\"updated_at\":\"2024-03-01T08:00:00Z\",\"data\":{\"title\":\"B\xff\",\"status\":"
        "\"resolved\",\"messages\":[]}}],\"next_cursor\":\"n\"}");
    ASSERT_EQ(page.items.size(), 2U);
    ASSERT_EQ(page.items[0].data.messages.size(), 2U);
    EXPECT_EQ(page.items[0].data.messages[0].text, "\xEF\xBF\xBD");
    EXPECT_EQ(page.items[0].data.messages[1].text, "ok");
    EXPECT_EQ(page.items[1].id, "b");
    EXPECT_EQ(page.items[1].data.title, "B\xEF\xBF\xBD");
    EXPECT_EQ(page.items[1].data.status, "resolved");
    EXPECT_EQ(page.nextCursor, "n");
}

TEST(TicketRecords, AnyFaultFailsTheWholePage) {
    const std::pair<std::string, Kind> cases[] = {
        {R"({"items":[]})", Kind::keyNotFound},
        {R"({"items":[],"next_cursor":null})", Kind::valueNotFound},
        {R"({"items":null,"next_cursor":""})", Kind::valueNotFound},
        {ticketRecordsPageWith(R"({"title":"T","status":"s"})"), Kind::keyNotFound},  // no messages
        {ticketRecordsPageWith(R"({"title":"T","status":"s","messages":null})"), Kind::valueNotFound},
        {ticketRecordsPageWith(R"({"title":"T","messages":[]})"), Kind::keyNotFound},   // no status
        {ticketRecordsPageWith(R"({"status":"s","messages":[]})"), Kind::keyNotFound},  // no title
        {ticketRecordsPageWith(R"({"title":"T","status":"s","messages":[{"role":"user","text":"x"}]})"),
         Kind::keyNotFound},
        {ticketRecordsPageWith(R"({"title":"T","status":"s","messages":[{"role":"user","text":"x","at":"昨天"}]})"),
         Kind::dataCorrupted},
        {ticketRecordsPageWith(R"({"title":"T","status":"s","messages":[{"role":"user","text":"x","at":1709280000}]})"),
         Kind::typeMismatch},
        {ticketRecordsPageWith(
             R"({"title":"T","status":"s","messages":[{"role":null,"text":"x","at":"2024-03-01T08:00:00Z"}]})"),
         Kind::valueNotFound},
        {ticketRecordsPageWith(
             R"({"title":"T","status":"s","messages":[{"role":"user","at":"2024-03-01T08:00:00Z"}]})"),
         Kind::keyNotFound},
        // A good message before a bad one does not save the page.
        {ticketRecordsPageWith(
             R"({"title":"T","status":"s","messages":[{"role":"user","text":"x","at":"2024-03-01T08:00:00Z"},7]})"),
         Kind::typeMismatch},
        {R"({"items":[{"id":"t","version":1.5,"updated_at":"2024-03-01T08:00:00Z","data":{"title":"T","status":"s","messages":[]}}],"next_cursor":""})",
         Kind::typeMismatch},
        {R"({"items":[{"id":"t","version":1,"data":{"title":"T","status":"s","messages":[]}}],"next_cursor":""})",
         Kind::keyNotFound},
    };
    ticketRecordsExpectFailures<OperationsTicketPageDTO>(std::begin(cases), std::end(cases));
}

TEST(TicketRecords, WriteBodyOpensATicketOrAddsAMessage) {
    const struct {
        std::optional<std::string> ticketId;
        std::optional<std::string> title;
        std::string text;
        std::string body;
    } cases[] = {
        {std::nullopt, "T", "X", R"({"text":"X","title":"T"})"},
        {"42", "T", "X", R"({"id":"42","text":"X"})"},  // a title passed for an existing ticket is dropped
        {"42", std::nullopt, "X", R"({"id":"42","text":"X"})"},
        {std::nullopt, std::nullopt, "X", R"({"text":"X"})"},
        // Content goes out as given: no trimming, "/" unescaped, quotes escaped, UTF-8 kept.
        {std::nullopt, " 标题 ", "a/b \"q\"\n中文", R"({"text":"a/b \"q\"\n中文","title":" 标题 "})"},
        {"", "T", "", R"({"id":"","text":""})"},
    };
    for (const auto& c : cases) {
        const auto request = OperationsTicketWriteRequestDTO::make(c.ticketId, c.title, c.text);
        EXPECT_EQ(JSONCoding::encode(request, /*snakeCaseKeys=*/true), c.body);
    }
}

TEST(TicketRecords, WriteBodyNeverWritesNullForAnAbsentMember) {
    OperationsTicketWriteRequestDTO request;
    request.text = "X";
    EXPECT_EQ(JSONCoding::encode(request, true), R"({"text":"X"})");
    request.title = "T";
    request.id = "7";
    EXPECT_EQ(JSONCoding::encode(request, true), R"({"id":"7","text":"X","title":"T"})")
        << "the record itself writes what it holds";
}

TEST(TicketRecords, WriteResultNeedsIdAndStatus) {
    EXPECT_EQ(JSONCoding::decode<OperationsTicketWriteResultDTO>(R"({"id":"42","status":"pending"})", true),
              (OperationsTicketWriteResultDTO{"42", "pending"}));
    EXPECT_EQ(JSONCoding::decode<OperationsTicketWriteResultDTO>(R"({"id":"9","status":"queued","eta":5})", true),
              (OperationsTicketWriteResultDTO{"9", "queued"}));
    const std::pair<std::string, Kind> cases[] = {
        {R"({"id":"42"})", Kind::keyNotFound},
        {R"({"status":"pending"})", Kind::keyNotFound},
        {R"({"id":42,"status":"pending"})", Kind::typeMismatch},
        {R"({"id":"42","status":null})", Kind::valueNotFound},
    };
    ticketRecordsExpectFailures<OperationsTicketWriteResultDTO>(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace qiv
