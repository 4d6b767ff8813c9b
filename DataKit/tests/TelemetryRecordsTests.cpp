#include "DataKit/Records/TelemetryRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qiv {
namespace {

const Date kTs = *JSONCoding::parseDate("2024-06-01T08:00:00.250Z");

TEST(TelemetryRecords, EventMembersAndPropertyValuesAreWrittenBare) {
    ClientEventDTO event{"e-1", "vpn_connect_success", kTs, "s-1", {}};
    event.props.emplace("node_id", EventPropValueDTO::fromString("jp/tokyo-1"));
    event.props.emplace("duration_ms", EventPropValueDTO::fromInt(3));
    event.props.emplace("generation", *EventPropValueDTO::fromDouble(3.5));
    event.props.emplace("trigger", EventPropValueDTO::fromBool(false));
    event.props.emplace("zKey", EventPropValueDTO::fromInt(-1));  // map keys are never converted
    EXPECT_EQ(
        JSONCoding::encode(event, true),
        R"({"event_id":"e-1","props":{"duration_ms":3,"generation":3.5,"node_id":"jp/tokyo-1","trigger":false,"zKey":-1},)"
        R"("session_id":"s-1","ts":"2024-06-01T08:00:00.250Z","type":"vpn_connect_success"})");
}

TEST(TelemetryRecords, AbsentSessionAndEmptyPropsAndEmptyBatch) {
    const ClientEventDTO bare{"e-2", "app_launch", kTs, std::nullopt, {}};
    EXPECT_EQ(JSONCoding::encode(EventBatchDTO{{bare}}, true),
              R"({"events":[{"event_id":"e-2","props":{},"ts":"2024-06-01T08:00:00.250Z","type":"app_launch"}]})");
    EXPECT_EQ(JSONCoding::encode(EventBatchDTO{}, true), R"({"events":[]})");
}

TEST(TelemetryRecords, NonFiniteDoublesCannotBecomeValuesSoABatchAlwaysEncodes) {
    for (const double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(EventPropValueDTO::fromDouble(bad), std::nullopt);
    }
    ClientEventDTO event{"e-3", "vpn_usage", kTs, std::nullopt, {}};
    event.props.emplace("duration_ms", *EventPropValueDTO::fromDouble(std::numeric_limits<double>::max()));
    event.props.emplace("generation", *EventPropValueDTO::fromDouble(-0.0));
    const auto written = JSONCoding::encode(EventBatchDTO{{event}}, true);
    EXPECT_DOUBLE_EQ(JSONCoding::parse(written)["events"][0]["props"]["duration_ms"].get<double>(),
                     std::numeric_limits<double>::max())
        << "digits that read back as the same value";
}

TEST(TelemetryRecords, ResultReadsTwoCounts) {
    EXPECT_EQ(JSONCoding::decode<EventBatchResultDTO>(R"({"accepted":3,"rejected":0,"duplicates":1})", true),
              (EventBatchResultDTO{3, 0}));
    for (const char* text : {R"({"accepted":3})", R"({"accepted":3,"rejected":null})",
                             R"({"accepted":3,"rejected":"0"})", R"({"accepted":3,"rejected":0.5})"}) {
        EXPECT_THROW(JSONCoding::decode<EventBatchResultDTO>(text, true), JSONDecodingError) << text;
    }
}

}  // namespace
}  // namespace qiv
