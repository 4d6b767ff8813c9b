#include "DataKit/Records/PasswordRecords.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

const DeviceMetaDTO kPasswordRecordsMeta{"x86_64", "6.1"};

TEST(PasswordRecords, EveryBodyWritesEveryKeyAlsoWhenEmpty) {
    const std::pair<std::string, std::string> cases[] = {
        {JSONCoding::encode(ChangePasswordRequestDTO{"", ""}, true), R"({"new_password":"","old_password":""})"},
        {JSONCoding::encode(EmailBindCodeRequestDTO{"a@b.c"}, true), R"({"email":"a@b.c"})"},
        {JSONCoding::encode(PasswordResetRequestDTO{""}, true), R"({"email":""})"},
        {JSONCoding::encode(PasswordResetConfirmRequestDTO{"a@b.c", "123456", "n3w", kPasswordRecordsMeta, "a2V5"},
                            true),
         R"({"code":"123456","device":{"model":"x86_64","os_version":"6.1"},"device_key":"a2V5",)"
         R"("email":"a@b.c","new_password":"n3w"})"},
    };
    for (const auto& [written, expected] : cases) EXPECT_EQ(written, expected);
}

TEST(PasswordRecords, TextsAreWrittenUnchangedAndEscapedByJSONRulesOnly) {
    EXPECT_EQ(JSONCoding::encode(ChangePasswordRequestDTO{R"(a"b\c/d)", " Sp ace "}, true),
              R"({"new_password":" Sp ace ","old_password":"a\"b\\c/d"})");
    EXPECT_EQ(JSONCoding::encode(PasswordResetRequestDTO{" Mixed.Case@Example.COM "}, true),
              R"({"email":" Mixed.Case@Example.COM "})");
}

TEST(PasswordRecords, DescriptionsHidePasswordsCodesAndTheKey) {
    const std::string texts[] = {
        testing::PrintToString(ChangePasswordRequestDTO{"OLD-SECRET", "NEW-SECRET"}),
        testing::PrintToString(PasswordResetConfirmRequestDTO{"carol@example.net", "CODE-SECRET", "NEW-SECRET",
                                                              kPasswordRecordsMeta, "KEY-SECRET"}),
        testing::PrintToString(PasswordResetRequestDTO{"carol@example.net"}),
        testing::PrintToString(EmailBindCodeRequestDTO{"carol@example.net"}),
    };
    for (const auto& text : texts) {
        for (const char* secret : {"OLD-SECRET", "NEW-SECRET", "CODE-SECRET", "KEY-SECRET", "carol@"}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace qiv
