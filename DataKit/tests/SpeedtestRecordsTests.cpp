#include "DataKit/Records/SpeedtestRecords.h"

#include "DomainKit/DomainError.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Kind = JSONDecodingError::Kind;

std::string server(const std::string& id, const std::string& base, const std::string& tail) {
    return R"({"id":")" + id +
           R"(","name":"东京 1","region":"亚太","country_code":"JP",)"
           R"("download_url":")" +
           base + R"(/down","upload_url":")" + base + R"(/up","ping_url":")" + base +
           R"(/ping","token":"v1.k1.n1.e1.s1.TOKEN-SECRET")" + tail + "}";
}

std::string plan(const std::string& servers) {
    return R"({"download_sec":10,"upload_sec":8,"max_bytes":5000000000,"loss_packets":100,)"
           R"("expires_at":"2024-06-01T12:00:00.000Z","servers":[)" +
           servers + "]}";
}

SpeedtestServerListDTO decodePlan(const std::string& text) {
    return JSONCoding::decode<SpeedtestServerListDTO>(text, true);
}

TEST(SpeedtestRecords, ReadsAFullPlan) {
    const auto list = decodePlan(plan(
        server("s1", "https://st1.example.com", R"(,"udp_echo":{"host":"198.51.100.7","port":9000},"udp_key":"a2V5")") +
        "," + server("s2", "https://st2.example.com", R"(,"udp_echo":null,"udp_key":null,"weight":3)")));
    EXPECT_EQ(list.downloadSec, 10);
    EXPECT_EQ(list.uploadSec, 8);
    EXPECT_EQ(list.maxBytes, 5'000'000'000) << "beyond 32 bits, read exactly";
    EXPECT_EQ(list.lossPackets, 100);
    EXPECT_EQ(list.expiresAt, *JSONCoding::parseDate("2024-06-01T12:00:00.000Z"));
    ASSERT_EQ(list.servers.size(), 2u);
    EXPECT_EQ(list.servers[0],
              (SpeedtestServerDTO{"s1", "东京 1", "亚太", "JP", "https://st1.example.com/down",
                                  "https://st1.example.com/up", "https://st1.example.com/ping",
                                  SpeedtestUDPEchoDTO{"198.51.100.7", 9000}, "v1.k1.n1.e1.s1.TOKEN-SECRET", "a2V5"}));
    EXPECT_EQ(list.servers[1].udpEcho, std::nullopt);
    EXPECT_EQ(list.servers[1].udpKey, std::nullopt);
    EXPECT_TRUE(decodePlan(plan("")).servers.empty());
}

TEST(SpeedtestRecords, OneFaultAnywhereFailsTheWholePlan) {
    const std::string good = server("s1", "https://a.example", "");
    const std::pair<std::string, Kind> cases[] = {
        {plan(good + "," + server("s2", "https://b.example", R"(,"udp_echo":{"port":9000})")), Kind::keyNotFound},
        {plan(server("s2", "https://b.example", R"(,"udp_echo":{"host":"h","port":"9000"})")), Kind::typeMismatch},
        {plan(server("s2", "https://b.example", R"(,"udp_echo":{"host":"h","port":9000.5})")), Kind::typeMismatch},
        {plan(good).replace(plan(good).find(R"("token":)"), 8, R"("tokens":)"), Kind::keyNotFound},
        {plan(good).replace(plan(good).find("2024-06-01T12:00:00.000Z"), 24, "2024-06-01"), Kind::dataCorrupted},
        {plan(good).replace(plan(good).find(R"("upload_sec":8)"), 14, R"("upload_sec":null)"), Kind::valueNotFound},
    };
    for (const auto& [text, kind] : cases) {
        try {
            decodePlan(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << text;
        }
    }
}

TEST(SpeedtestRecords, CheckedPlanKeepsTokensOffClearTextAddresses) {
    const auto sound =
        decodePlan(plan(server("s1", "https://a.example", "") + "," + server("s2", "http://127.0.0.1:8080", "") + "," +
                        server("s3", "http://[::1]:8080", "")));
    EXPECT_EQ(sound.checked(), sound);

    const std::string bad[] = {
        server("s1", "https://a.example", "") + "," + server("s2", "http://b.example", ""),
        server("s1", "https://a.example", "") + "," +
            R"({"id":"s2","name":"n","region":"r","country_code":"SG","download_url":"https://b.example/d",)"
            R"("upload_url":"https://b.example/u","ping_url":"http://b.example/p","token":"t"})",
        server("s1", "https://user:pw@a.example", ""),
        server("s1", "ftp://a.example", ""),
        server("s1", " not a url", ""),
    };
    for (const auto& servers : bad) {
        const auto list = decodePlan(plan(servers));
        try {
            (void)list.checked();
            ADD_FAILURE() << servers << " passed";
        } catch (const DomainError& error) {
            EXPECT_EQ(error.kind(), DomainError::Kind::Decoding) << servers;
        }
    }
}

TEST(SpeedtestRecords, DescriptionHidesTheTokenAndKey) {
    const auto list = decodePlan(plan(server("s1", "https://a.example", R"(,"udp_key":"UDP-KEY-SECRET")")));
    const std::string text = testing::PrintToString(list.servers.at(0));
    EXPECT_EQ(text.find("TOKEN-SECRET"), std::string::npos) << text;
    EXPECT_EQ(text.find("UDP-KEY-SECRET"), std::string::npos) << text;
    EXPECT_NE(text.find("https://a.example/down"), std::string::npos) << text;
}

}  // namespace
}  // namespace qiv
