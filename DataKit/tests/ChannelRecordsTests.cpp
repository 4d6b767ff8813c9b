#include "DataKit/Records/ChannelRecords.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

// The channel endpoints read their replies with the keys as sent.
ChannelDTO decodeChannel(std::string_view text) {
    return JSONCoding::decode<ChannelDTO>(text, /*snakeCaseKeys=*/false);
}

TEST(ChannelRecords, ReadsTheDeclaredKeys) {
    EXPECT_EQ(decodeChannel(R"({"channel_code":"QIV-88","method":"invite","bound_at":"2024-02-01T09:30:00+08:00",)"
                            R"("source":"x"})"),
              (ChannelDTO{"QIV-88", "invite", *JSONCoding::parseDate("2024-02-01T01:30:00.000Z")}));
    EXPECT_EQ(decodeChannel(R"({"channel_code":"A","method":"m"})").boundAt, std::nullopt);
    EXPECT_EQ(decodeChannel(R"({"channel_code":"A","method":"m","bound_at":null})").boundAt, std::nullopt);
}

TEST(ChannelRecords, FailsForMissingMembersBadDatesAndCamelCaseKeys) {
    const std::pair<const char*, Kind> cases[] = {
        {R"({"channel_code":"A"})", Kind::keyNotFound},
        {R"({"channel_code":7,"method":"m"})", Kind::typeMismatch},
        {R"({"channel_code":"A","method":"m","bound_at":"2024/02/01 09:30"})", Kind::dataCorrupted},
        {R"({"channelCode":"A","method":"m","boundAt":"2024-02-01T01:30:00Z"})", Kind::keyNotFound},
    };
    for (const auto& [text, kind] : cases) {
        try {
            decodeChannel(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << text;
        }
    }
}

TEST(ChannelRecords, BindBodyKeepsItsKeysAndAnEmptyTicket) {
    for (const bool snake : {true, false}) {
        EXPECT_EQ(JSONCoding::encode(ChannelBindDTO{"QIV-88", ""}, snake), R"({"channel_code":"QIV-88","ticket":""})");
    }
}

}  // namespace
}  // namespace qiv
