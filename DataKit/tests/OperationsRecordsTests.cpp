#include "DataKit/Records/OperationsRecords.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

const Date kOperationsRecordsUpdated = dateFromUnixMilliseconds(1'709'280'000'250);  // 2024-03-01T08:00:00.250Z
const Date kOperationsRecordsStarts = dateFromUnixMilliseconds(1'709'251'200'000);   // 2024-03-01T00:00:00Z
const Date kOperationsRecordsEnds = dateFromUnixMilliseconds(1'711'929'600'000);     // 2024-04-01T00:00:00Z

OperationsContentPageDTO decodePage(std::string_view text) {
    return JSONCoding::decode<OperationsContentPageDTO>(text, /*snakeCaseKeys=*/true);
}

// A page with one item whose "data" is `data` and whose other members are as given.
std::string pageWith(const std::string& data,
                     const std::string& item = R"("id":"n-1","version":1,"updated_at":"2024-03-01T08:00:00.250Z")") {
    return R"({"items":[{)" + item + R"(,"data":)" + data + R"(}],"next_cursor":""})";
}

const std::string kMinimalData = R"({"title":"T","body":"B","status":"published"})";

TEST(OperationsRecords, PageDecodesEveryFieldInServerOrderAndIgnoresUnknownKeys) {
    const auto page = decodePage(R"({
        "items": [
            {"id": "notice-7", "version": 9007199254740993, "updated_at": "2024-03-01T08:00:00.250Z",
             "data": {"title": "节点维护", "body": "东京节点今晚维护", "status": "published",
                      "starts_at": "2024-03-01T08:00:00+08:00", "ends_at": "2024-04-01T00:00:00Z",
                      "sort": -1, "link": "qiv://vpn/nodes", "read": true, "reward_days": 3,
                      "category": "node", "audience": {"tier": "all"}},
             "kind": "notice"},
            {"id": "faq-1", "version": 2, "updated_at": "2024-03-01T08:00:00.250z",
             "data": {"title": "如何连接", "body": "点击连接", "status": "",
                      "starts_at": null, "link": null, "read": null, "category": null}}
        ],
        "next_cursor": "c:2",
        "server": "edge-3"
    })");

    OperationsContentPageDTO expected;
    expected.items.push_back({"notice-7",
                              9007199254740993,
                              kOperationsRecordsUpdated,
                              {"节点维护", "东京节点今晚维护", "published", kOperationsRecordsStarts,
                               kOperationsRecordsEnds, -1, "qiv://vpn/nodes", true, 3, "node"}});
    expected.items.push_back({"faq-1",
                              2,
                              kOperationsRecordsUpdated,
                              {"如何连接", "点击连接", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt, std::nullopt}});
    expected.nextCursor = "c:2";
    EXPECT_EQ(page, expected);
}

TEST(OperationsRecords, EmptyPageIsTheLastPage) {
    EXPECT_EQ(decodePage(R"({"items":[],"next_cursor":""})"), (OperationsContentPageDTO{{}, ""}));
}

TEST(OperationsRecords, OptionalMembersAreAbsentWhenMissingOrNullAndWordsAreKeptAsSent) {
    const auto data = [](const std::string& extra) {
        return decodePage(pageWith(R"({"title":"T","body":"B","status":"s")" + extra + "}")).items.at(0).data;
    };
    EXPECT_EQ(data(""), data(R"(,"link":null,"read":null,"reward_days":null,"sort":null,"category":null)"));
    EXPECT_EQ(data("").link, std::nullopt);
    EXPECT_EQ(data("").read, std::nullopt) << "a missing flag is not false";
    EXPECT_EQ(data(R"(,"read":false)").read, false);
    EXPECT_EQ(data(R"(,"reward_days":3)").rewardDays, 3);
    EXPECT_EQ(data(R"(,"sort":-1)").sort, -1);
    EXPECT_EQ(data(R"(,"category":"Holiday")").category, "Holiday") << "the record judges no word";
    EXPECT_EQ(data(R"x(,"link":"javascript:alert(1)")x").link, "javascript:alert(1)")
        << "links are judged where they are shown";
    EXPECT_EQ(data(R"(,"status":"")").status, "") << "any status word, the empty one too";
}

TEST(OperationsRecords, IntegersAreExactSixtyFourBitValues) {
    const auto version = [](const std::string& number) {
        return decodePage(pageWith(kMinimalData,
                                   R"("id":"x","version":)" + number + R"(,"updated_at":"2024-03-01T08:00:00Z")"))
            .items.at(0)
            .version;
    };
    EXPECT_EQ(version("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(version("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
}

TEST(OperationsRecords, AnyFaultFailsTheWholePage) {
    const std::string good =
        R"({"id":"ok","version":1,"updated_at":"2024-03-01T08:00:00Z","data":)" + kMinimalData + "}";
    const std::pair<std::string, Kind> cases[] = {
        {R"({"items":[]})", Kind::keyNotFound},                       // no cursor
        {R"({"items":[],"next_cursor":null})", Kind::valueNotFound},  // null cursor
        {R"({"next_cursor":""})", Kind::keyNotFound},                 // no items
        {R"({"items":{},"next_cursor":""})", Kind::typeMismatch},
        {pageWith(R"({"title":"T","body":"B"})"), Kind::keyNotFound},    // no status
        {pageWith(R"({"title":"T","status":"s"})"), Kind::keyNotFound},  // no body
        {pageWith(R"({"title":null,"body":"B","status":"s"})"), Kind::valueNotFound},
        {pageWith(R"({"title":"T","body":"B","status":"s","read":"true"})"), Kind::typeMismatch},
        {pageWith(R"({"title":"T","body":"B","status":"s","reward_days":2.5})"), Kind::typeMismatch},
        {pageWith(R"({"title":"T","body":"B","status":"s","sort":"1"})"), Kind::typeMismatch},
        {pageWith(R"({"title":"T","body":"B","status":"s","link":7})"), Kind::typeMismatch},
        {pageWith(R"({"title":"T","body":"B","status":"s","category":["node"]})"), Kind::typeMismatch},
        {pageWith(R"({"title":"T","body":"B","status":"s","starts_at":"tomorrow"})"), Kind::dataCorrupted},
        {pageWith(R"({"title":"T","body":"B","status":"s","ends_at":1709251200})"), Kind::typeMismatch},
        {pageWith(kMinimalData, R"("id":"x","version":1,"updated_at":1709280000250)"), Kind::typeMismatch},
        {pageWith(kMinimalData, R"("id":"x","version":1,"updated_at":"2024-03-01 08:00")"), Kind::dataCorrupted},
        {pageWith(kMinimalData, R"("id":"x","version":"1","updated_at":"2024-03-01T08:00:00Z")"), Kind::typeMismatch},
        {pageWith(kMinimalData, R"("id":"x","version":1.5,"updated_at":"2024-03-01T08:00:00Z")"), Kind::typeMismatch},
        {pageWith(kMinimalData, R"("id":"x","version":9223372036854775808,"updated_at":"2024-03-01T08:00:00Z")"),
         Kind::typeMismatch},
        {pageWith(kMinimalData, R"("id":7,"version":1,"updated_at":"2024-03-01T08:00:00Z")"), Kind::typeMismatch},
        {R"({"items":[{"id":"x","version":1,"updated_at":"2024-03-01T08:00:00Z"}],"next_cursor":""})",
         Kind::keyNotFound},
        {R"({"items":[{"id":"x","version":1,"updated_at":"2024-03-01T08:00:00Z","data":null}],"next_cursor":""})",
         Kind::valueNotFound},
        // One bad item among good ones loses the page.
        {R"({"items":[)" + good + "," + good + R"(,{"id":"bad"}],"next_cursor":"n"})", Kind::keyNotFound},
    };
    for (const auto& [text, kind] : cases) {
        try {
            decodePage(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << text << " -> " << error.what();
        }
    }
}

TEST(OperationsRecords, FailureNamesWhereInThePageItHappened) {
    try {
        decodePage(
            R"({"items":[{"id":"a","version":1,"updated_at":"2024-03-01T08:00:00Z","data":{"title":"T","body":"B"}}],"next_cursor":""})");
        ADD_FAILURE() << "decoded";
    } catch (const JSONDecodingError& error) {
        EXPECT_EQ(error.path(), "items[0].data.status");
    }
}

TEST(OperationsRecords, NoticeReadResultNeedsItsFlag) {
    const auto decode = [](std::string_view text) {
        return JSONCoding::decode<OperationsNoticeReadResultDTO>(text, true);
    };
    EXPECT_EQ(decode(R"({"read":false})"), OperationsNoticeReadResultDTO{false});
    EXPECT_EQ(decode(R"({"read":true,"read_at":"2024-03-01T08:00:00Z"})"), OperationsNoticeReadResultDTO{true});
    const std::pair<const char*, Kind> cases[] = {
        {"{}", Kind::keyNotFound},
        {R"({"read":null})", Kind::valueNotFound},
        {R"({"read":1})", Kind::typeMismatch},
        {"[]", Kind::typeMismatch},
    };
    for (const auto& [text, kind] : cases) {
        try {
            decode(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << text;
        }
    }
}

}  // namespace
}  // namespace qiv
