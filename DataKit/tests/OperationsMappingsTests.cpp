#include "DataKit/Mappings/OperationsMappings.h"

#include <gtest/gtest.h>

#include <string>

namespace qiv {
namespace {

using Role = OperationsTicketMessage::Role;

const Date kOperationsMappingsUpdated = dateFromUnixMilliseconds(1'709'280'000'250);  // 2024-03-01T08:00:00.250Z
const Date kStarts = dateFromUnixMilliseconds(1'709'251'200'000);   // 2024-03-01T00:00:00Z
const Date kOperationsMappingsEnds = dateFromUnixMilliseconds(1'711'929'600'000);     // 2024-04-01T00:00:00Z

template <class Record>
Record operationsMappingsDecode(std::string_view text) {
    return JSONCoding::decode<Record>(text, /*snakeCaseKeys=*/true);
}

OperationsContentItemDTO operationsMappingsItem(std::string id, OperationsContentDataDTO data) {
    return OperationsContentItemDTO{std::move(id), 1, kOperationsMappingsUpdated, std::move(data)};
}

OperationsContentDataDTO data(std::optional<std::string> category, std::optional<bool> read = std::nullopt) {
    return OperationsContentDataDTO{"T",          "B",          "published", std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, read,        std::nullopt, std::move(category)};
}

TEST(OperationsMappings, ContentItemIsFlattenedWithEveryFieldCopiedAndStatusDropped) {
    const auto record = operationsMappingsDecode<OperationsContentPageDTO>(R"({"items":[
        {"id":"notice-7","version":9007199254740993,"updated_at":"2024-03-01T08:00:00.250Z",
         "data":{"title":" 节点维护 ","body":"东京节点\n今晚维护","status":"archived","starts_at":"2024-03-01T00:00:00Z",
                 "ends_at":"2024-04-01T00:00:00Z","sort":-1,"link":"qiv://vpn/nodes","read":false,"reward_days":0,
                 "category":"security"}}],"next_cursor":"c:1"})");
    const OperationsContentPage expected{
        {OperationsContent{"notice-7", 9007199254740993, kOperationsMappingsUpdated, " 节点维护 ", "东京节点\n今晚维护",
                           kStarts, kOperationsMappingsEnds, -1, "qiv://vpn/nodes", false, 0,
                           OperationsNoticeCategory::Security}},
        "c:1",
    };
    EXPECT_EQ(toDomain(record), expected);
}

TEST(OperationsMappings, NoticeCategoryWordsAndTheirFallBack) {
    const struct {
        std::optional<std::string> word;
        OperationsNoticeCategory category;
    } cases[] = {
        {"membership", OperationsNoticeCategory::Membership},
        {"activity", OperationsNoticeCategory::Activity},
        {"node", OperationsNoticeCategory::Node},
        {"security", OperationsNoticeCategory::Security},
        {"update", OperationsNoticeCategory::Update},
        {"system", OperationsNoticeCategory::System},
        {std::nullopt, OperationsNoticeCategory::System},
        {"", OperationsNoticeCategory::System},
        {"Node", OperationsNoticeCategory::System},  // matched exactly, case included
        {"node ", OperationsNoticeCategory::System},
        {"promotion", OperationsNoticeCategory::System},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(operationsNoticeCategory(c.word), c.category) << c.word.value_or("<missing>");
        EXPECT_EQ(toDomain(operationsMappingsItem("n", data(c.word))).category, c.category)
            << c.word.value_or("<missing>");
    }
    // The words the domain knows are the words the mapping reads.
    for (const auto category : allOperationsNoticeCategories) {
        EXPECT_EQ(operationsNoticeCategory(std::string(toWire(category))), category) << toWire(category);
    }
}

TEST(OperationsMappings, ReadFlagStaysAbsentUnlessTheServerSentOne) {
    EXPECT_EQ(toDomain(operationsMappingsItem("n", data("node"))).read, std::nullopt);
    EXPECT_EQ(toDomain(operationsMappingsItem("n", data("node", false))).read, false);
    EXPECT_EQ(toDomain(operationsMappingsItem("n", data("node", true))).read, true);
}

TEST(OperationsMappings, TicketRoleWordsAndTheOtherRoleCarryingItsWord) {
    const struct {
        std::string word;
        Role role;
    } cases[] = {
        {"user", Role::user()},
        {"support", Role::support()},
        {"User", Role::other("User")},  // matched exactly, case included
        {"SUPPORT", Role::other("SUPPORT")},
        {"bot", Role::other("bot")},
        {"", Role::other("")},
        {" user", Role::other(" user")},
    };
    for (const auto& c : cases) {
        const auto role = operationsTicketRole(c.word);
        EXPECT_EQ(role, c.role) << c.word;
        if (c.role.kind() == Role::Kind::Other) {
            EXPECT_EQ(role.otherWord(), c.word);
        } else {
            EXPECT_EQ(role.otherWord(), "");
        }
    }
    EXPECT_NE(Role::other("a"), Role::other("b"));
    EXPECT_NE(Role::other("user"), Role::user()) << "a value the mapping never makes is still distinct";
}

TEST(OperationsMappings, TicketPageCarriesEveryTicketAndMessageInOrder) {
    const auto record = operationsMappingsDecode<OperationsTicketPageDTO>(R"({"items":[
        {"id":"42","version":3,"updated_at":"2024-03-01T08:00:00.250Z",
         "data":{"title":"无法连接","status":"awaiting_reply","messages":[
             {"role":"user","text":"连不上","at":"2024-03-01T00:00:00Z"},
             {"role":"support","text":"请重试","at":"2024-03-01T08:00:00.250Z"},
             {"role":"User","text":"","at":"2024-04-01T00:00:00Z"}]}},
        {"id":"41","version":1,"updated_at":"2024-03-01T00:00:00Z","data":{"title":"","status":"resolved","messages":[]}}
        ],"next_cursor":"t:41"})");
    const OperationsTicketPage expected{
        {
            OperationsTicket{"42",
                             3,
                             kOperationsMappingsUpdated,
                             "无法连接",
                             "awaiting_reply",
                             {{Role::user(), "连不上", kStarts},
                              {Role::support(), "请重试", kOperationsMappingsUpdated},
                              {Role::other("User"), "", kOperationsMappingsEnds}}},
            OperationsTicket{"41", 1, kStarts, "", "resolved", {}},
        },
        "t:41",
    };
    const auto page = toDomain(record);
    EXPECT_EQ(page, expected);
    EXPECT_TRUE(page.hasMore());
}

TEST(OperationsMappings, EmptyPagesKeepTheirCursor) {
    const auto content = toDomain(OperationsContentPageDTO{{}, ""});
    EXPECT_TRUE(content.items.empty());
    EXPECT_EQ(content.nextCursor, "");
    EXPECT_FALSE(content.hasMore());
    EXPECT_EQ(toDomain(OperationsContentPageDTO{{}, " c "}).nextCursor, " c ") << "the cursor is opaque";
    const auto tickets = toDomain(OperationsTicketPageDTO{{}, "t:9"});
    EXPECT_TRUE(tickets.items.empty());
    EXPECT_EQ(tickets.nextCursor, "t:9");
}

TEST(OperationsMappings, ContentPageKeepsServerOrder) {
    const auto page = toDomain(OperationsContentPageDTO{
        {operationsMappingsItem("b", data("update")), operationsMappingsItem("a", data(std::nullopt)),
         operationsMappingsItem("c", data("activity"))},
        "n"});
    ASSERT_EQ(page.items.size(), 3u);
    EXPECT_EQ(page.items[0].id, "b");
    EXPECT_EQ(page.items[1].id, "a");
    EXPECT_EQ(page.items[2].id, "c");
    EXPECT_EQ(page.items[0].category, OperationsNoticeCategory::Update);
    EXPECT_EQ(page.items[2].category, OperationsNoticeCategory::Activity);
}

TEST(OperationsMappings, InvitationCopiesItsCountsAndMapsCampaignsAsContent) {
    const auto record =
        operationsMappingsDecode<OperationsInviteDTO>(R"({"code":"QIV8K2","invited_count":100,"count_capped":true,
        "campaigns":[{"id":"camp-1","version":4,"updated_at":"2024-03-01T08:00:00.250Z",
                      "data":{"title":"邀请好友","body":"每位 3 天","status":"active","ends_at":"2024-04-01T00:00:00Z",
                              "reward_days":3,"category":"activity"}},
                     {"id":"camp-2","version":1,"updated_at":"2024-03-01T08:00:00.250Z",
                      "data":{"title":"x","body":"y","status":"draft"}}]})");
    const OperationsInvite expected{
        "QIV8K2",
        100,
        true,
        {OperationsContent{"camp-1", 4, kOperationsMappingsUpdated, "邀请好友", "每位 3 天", std::nullopt,
                           kOperationsMappingsEnds, std::nullopt, std::nullopt, std::nullopt, 3,
                           OperationsNoticeCategory::Activity},
         OperationsContent{"camp-2", 1, kOperationsMappingsUpdated, "x", "y", std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt, OperationsNoticeCategory::System}},
    };
    EXPECT_EQ(toDomain(record), expected);
    EXPECT_EQ(toDomain(OperationsInviteDTO{"A", 0, false, {}}), (OperationsInvite{"A", 0, false, {}}));
}

TEST(OperationsMappings, TicketWriteResultCopiesBothWords) {
    EXPECT_EQ(toDomain(OperationsTicketWriteResultDTO{"42", "pending"}),
              (OperationsTicketWriteResult{"42", "pending"}));
}

}  // namespace
}  // namespace qiv
