#include "DataKit/Records/AccountRecords.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

const Date kCreated = dateFromUnixMilliseconds(1'709'210'096'789);  // 2024-02-29T12:34:56.789Z

UserProfileDTO decodeProfile(std::string_view text) {
    return JSONCoding::decode<UserProfileDTO>(text, /*snakeCaseKeys=*/true);
}

TEST(AccountRecords, ProfileWithNullAndMissingOptionalsDecodesAndEncodesWithoutThem) {
    const auto profile = decodeProfile(R"({"uid":"u-1","display_id":null,"email_bound":false,"status":"active",)"
                                       R"("created_at":"2024-02-29T12:34:56.789Z","pinned":null})");
    EXPECT_EQ(profile, (UserProfileDTO{"u-1", std::nullopt, std::nullopt, false, "active", kCreated, std::nullopt}));
    EXPECT_EQ(JSONCoding::encode(profile, true),
              R"({"created_at":"2024-02-29T12:34:56.789Z","email_bound":false,"status":"active","uid":"u-1"})");
}

TEST(AccountRecords, ProfileFailsWholeOnAnyBadRequiredMemberOrBadPin) {
    const std::string tail = R"("status":"active","created_at":"2024-02-29T12:34:56.789Z")";
    const std::pair<std::string, Kind> table[] = {
        {R"({"uid":"u",)" + tail + "}", Kind::keyNotFound},                        // no email_bound
        {R"({"uid":7,"email_bound":true,)" + tail + "}", Kind::typeMismatch},      // uid a number
        {R"({"uid":null,"email_bound":true,)" + tail + "}", Kind::valueNotFound},  // uid null
        {R"({"uid":"u","email_bound":"yes",)" + tail + "}", Kind::typeMismatch},   // flag as text
        {R"({"uid":"u","email_bound":true,"email":3,)" + tail + "}", Kind::typeMismatch},
        {R"({"uid":"u","email_bound":true,"pinned":{"node_id":"n"},)" + tail + "}", Kind::keyNotFound},
        {R"({"uid":"u","email_bound":true,"status":"active","created_at":"yesterday"})", Kind::dataCorrupted},
    };
    for (const auto& [text, kind] : table) {
        try {
            decodeProfile(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << text;
        }
    }
}

TEST(AccountRecords, ProfileKeepsAnyStatusWordAndItsPin) {
    const auto profile = decodeProfile(
        R"({"uid":"u","email":"a@b.c","email_bound":true,"status":"frozen","created_at":"2024-02-29T12:34:56.789Z",)"
        R"("pinned":{"scope":"country","country_code":"SG"},"future":{"x":1}})");
    EXPECT_EQ(profile.status, "frozen");
    EXPECT_EQ(profile.pinned, (PinnedScopeDTO{"country", std::nullopt, "SG", std::nullopt}));
}

TEST(AccountRecords, ProfileSurvivesItsOwnCodingAndDiffersByPin) {
    const UserProfileDTO profile{
        "u-9", "D-9", "x@y.z", true, "banned", kCreated, PinnedScopeDTO{"node", "n-3", "CN", std::nullopt}};
    const std::string text = JSONCoding::encode(profile, true);
    EXPECT_EQ(text, R"({"created_at":"2024-02-29T12:34:56.789Z","display_id":"D-9","email":"x@y.z","email_bound":true,)"
                    R"("pinned":{"country_code":"CN","node_id":"n-3","scope":"node"},"status":"banned","uid":"u-9"})");
    EXPECT_EQ(decodeProfile(text), profile);

    UserProfileDTO unpinned = profile;
    unpinned.pinned.reset();
    EXPECT_NE(unpinned, profile);
}

const std::string kDevice1 =
    R"({"device_id":"d-1","platform":"macos","model":"x86_64","os_version":"6.1","app_version":"1.4.0",)"
    R"("last_active_at":"2024-03-01T08:00:00.000Z","created_at":"2024-01-01T00:00:00Z","is_current":true})";
const std::string kDevice2 =
    R"({"device_id":"d-2","platform":"ios","model":"iPhone15,2","os_version":"17.4","app_version":"1.3.9",)"
    R"("last_active_at":"2024-02-28T23:59:59.999+08:00","created_at":"2023-12-24T10:00:00.000Z","is_current":false,)"
    R"("push_enabled":true})";

DeviceListDTO decodeDevices(const std::string& text) {
    return JSONCoding::decode<DeviceListDTO>(text, true);
}

TEST(AccountRecords, DeviceListReadsEveryDeviceInTheServersOrder) {
    const auto list = decodeDevices(R"({"devices":[)" + kDevice1 + "," + kDevice2 + R"(],"device_limit":5})");
    ASSERT_EQ(list.devices.size(), 2u);
    EXPECT_EQ(list.devices[0],
              (DeviceDTO{"d-1", "macos", "x86_64", "6.1", "1.4.0", *JSONCoding::parseDate("2024-03-01T08:00:00.000Z"),
                         *JSONCoding::parseDate("2024-01-01T00:00:00.000Z"), true}));
    EXPECT_EQ(list.devices[1].deviceId, "d-2");
    EXPECT_EQ(list.devices[1].lastActiveAt, *JSONCoding::parseDate("2024-02-28T15:59:59.999Z"));
    EXPECT_FALSE(list.devices[1].isCurrent);
    EXPECT_EQ(list.deviceLimit, 5);

    DeviceListDTO swapped = list;
    std::swap(swapped.devices[0], swapped.devices[1]);
    EXPECT_NE(swapped, list) << "order is part of the list";

    EXPECT_EQ(decodeDevices(R"({"devices":[],"device_limit":3})"), (DeviceListDTO{{}, 3}));
}

TEST(AccountRecords, DeviceListFailsWholeForOneBadDevice) {
    std::string noFlag = kDevice2;
    noFlag.replace(noFlag.find(R"(,"is_current":false)"), std::string(R"(,"is_current":false)").size(), "");
    std::string badDate = kDevice1;
    badDate.replace(badDate.find("2024-03-01T08:00:00.000Z"), 24, "1 March 2024");
    const std::pair<std::string, Kind> table[] = {
        {R"({"devices":[)" + kDevice1 + "," + noFlag + R"(],"device_limit":5})", Kind::keyNotFound},
        {R"({"devices":[)" + badDate + R"(],"device_limit":5})", Kind::dataCorrupted},
        {R"({"devices":null,"device_limit":5})", Kind::valueNotFound},
        {R"({"devices":[)" + kDevice1 + "]}", Kind::keyNotFound},
        {R"({"devices":[)" + kDevice1 + R"(],"device_limit":2.5})", Kind::typeMismatch},
    };
    for (const auto& [text, kind] : table) {
        try {
            decodeDevices(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << text;
        }
    }
}

TEST(AccountRecords, BindBodyWritesTheCodeOnlyWhenPresent) {
    EXPECT_EQ(JSONCoding::encode(BindEmailRequestDTO{"a@b.c", "pw/\"1", std::nullopt}, true),
              R"({"email":"a@b.c","password":"pw/\"1"})");
    EXPECT_EQ(JSONCoding::encode(BindEmailRequestDTO{"a@b.c", "pw", "123456"}, true),
              R"({"code":"123456","email":"a@b.c","password":"pw"})");
}

TEST(AccountRecords, DeletionBodyIsOnlyTheConfirmation) {
    EXPECT_EQ(JSONCoding::encode(DeleteAccountRequestDTO{true}, true), R"({"confirm":true})");
}

TEST(AccountRecords, DescriptionsHidePasswordsAndCodesAndMaskAddresses) {
    const std::string text =
        testing::PrintToString(BindEmailRequestDTO{"alice@example.com", "hunter2-secret", "987654"});
    EXPECT_EQ(text.find("hunter2-secret"), std::string::npos) << text;
    EXPECT_EQ(text.find("987654"), std::string::npos) << text;
    EXPECT_EQ(text.find("alice@"), std::string::npos) << text;
    EXPECT_NE(text.find("@example.com"), std::string::npos) << text;
}

}  // namespace
}  // namespace qiv
