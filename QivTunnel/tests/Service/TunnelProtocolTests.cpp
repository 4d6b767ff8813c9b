#include "QivTunnel/Protocol/TunnelConfigRequest.h"
#include "QivTunnel/Protocol/TunnelManagementRequest.h"
#include "QivTunnel/Protocol/TunnelRequestError.h"
#include "QivTunnel/Protocol/TunnelServerMessage.h"
#include "QivTunnel/Protocol/TunnelWire.h"

#include <gtest/gtest.h>

#include <QtCore/QCborArray>

namespace qiv {
namespace {

using Request = TunnelManagementRequest;
using ConfigRequest = TunnelConfigRequest;
using Status = TunnelConnectionStatus;

QString k(const char* name) {
    return QString::fromLatin1(name);
}

// The messages as the program and the application have always written
// them, key for key and in this order: the typed values must give the same
// bytes and read them back.
TEST(TunnelProtocolTest, EveryManagementRequestIsWrittenAsBeforeAndReadBack) {
    TunnelVPNConfiguration configuration;
    configuration.localizedDescription = "Qiv 浏览器";
    configuration.protocolConfiguration.providerBundleIdentifier = "com.veltrasso.qiv.tunnel";
    TunnelStartOptions options;
    options["payload"] = Bytes{1, 2};
    options["configId"] = std::string("c-1");
    const struct {
        const char* name;
        Request request;
        QCborMap expected;
    } cases[] = {
        {"loadAll", {Request::LoadAll{}}, {{k("id"), 7}, {k("op"), k("loadAll")}}},
        {"save",
         {Request::Save{configuration}},
         {{k("configuration"), configuration.toCbor()}, {k("id"), 7}, {k("op"), k("save")}}},
        {"remove", {Request::Remove{"id-1"}}, {{k("identifier"), k("id-1")}, {k("id"), 7}, {k("op"), k("remove")}}},
        {"start without options",
         {Request::Start{"id-1", std::nullopt}},
         {{k("identifier"), k("id-1")}, {k("id"), 7}, {k("op"), k("start")}}},
        {"start with options",
         {Request::Start{"id-1", options}},
         {{k("identifier"), k("id-1")},
          {k("options"), QCborMap{{k("configId"), k("c-1")}, {k("payload"), QByteArray("\x01\x02", 2)}}},
          {k("id"), 7},
          {k("op"), k("start")}}},
        {"stop of anything", {Request::Stop{}}, {{k("id"), 7}, {k("op"), k("stop")}}},
        {"stop of one start",
         {Request::Stop{"id-1", 42}},
         {{k("identifier"), k("id-1")}, {k("startSequence"), 42}, {k("id"), 7}, {k("op"), k("stop")}}},
        {"status", {Request::Status{"id-1"}}, {{k("identifier"), k("id-1")}, {k("id"), 7}, {k("op"), k("status")}}},
        {"message",
         {Request::Message{"id-1", Bytes{'h', 'i'}}},
         {{k("data"), QByteArray("hi")}, {k("identifier"), k("id-1")}, {k("id"), 7}, {k("op"), k("message")}}},
        {"lastDisconnectError",
         {Request::LastDisconnectError{"id-1"}},
         {{k("identifier"), k("id-1")}, {k("id"), 7}, {k("op"), k("lastDisconnectError")}}},
        {"subscribe", {Request::Subscribe{}}, {{k("id"), 7}, {k("op"), k("subscribe")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QCborMap written = c.request.toCbor(7);
        EXPECT_EQ(written.toCborValue().toCbor(), c.expected.toCborValue().toCbor());
        EXPECT_EQ(Request::fromCbor(c.expected), c.request);
    }
}

TEST(TunnelProtocolTest, EveryConfigurationRequestIsWrittenAsBeforeAndReadBack) {
    const struct {
        const char* name;
        ConfigRequest request;
        QCborMap expected;
    } cases[] = {
        {"handshake", {ConfigRequest::Handshake{}}, {{k("id"), 3}, {k("op"), k("handshake")}}},
        {"store",
         {ConfigRequest::Store{Bytes{'{', '}'}}},
         {{k("payload"), QByteArray("{}")}, {k("id"), 3}, {k("op"), k("store")}}},
        {"clear", {ConfigRequest::Clear{}}, {{k("id"), 3}, {k("op"), k("clear")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.request.toCbor(3).toCborValue().toCbor(), c.expected.toCborValue().toCbor());
        EXPECT_EQ(ConfigRequest::fromCbor(c.expected), c.request);
    }
}

// What the program answers a request it cannot read, word for word.
TEST(TunnelProtocolTest, UnreadableRequestsAreRefusedWithTheProgramsTexts) {
    const QCborMap status{{k("op"), k("status")}, {k("id"), 1}};
    const auto with = [](QCborMap map, const char* key, QCborValue value) {
        map.insert(k(key), value);
        return map;
    };
    const struct {
        const char* name;
        QCborMap message;
        std::string text;
    } cases[] = {
        {"unknown operation", {{k("op"), k("fly")}, {k("id"), 1}}, "未知的请求：fly"},
        {"a configuration operation", {{k("op"), k("handshake")}, {k("id"), 1}}, "未知的请求：handshake"},
        {"identifier missing", status, "请求格式不对：field identifier must be text"},
        {"identifier as bytes", with(status, "identifier", QByteArray("x")),
         "请求格式不对：field identifier must be text"},
        {"identifier with a space", with(status, "identifier", k("a b")), "配置标识无效"},
        {"sequence not positive", {{k("op"), k("stop")}, {k("id"), 1}, {k("startSequence"), 0}}, "启动序号无效"},
        {"options of another kind",
         {{k("op"), k("start")}, {k("id"), 1}, {k("identifier"), k("x")}, {k("options"), QCborMap{{k("k"), true}}}},
         "请求格式不对：start option k is neither bytes, text nor an integer"},
        {"message without data",
         {{k("op"), k("message")}, {k("id"), 1}, {k("identifier"), k("x")}},
         "请求格式不对：field data must be bytes"},
        {"configuration not a map",
         {{k("op"), k("save")}, {k("id"), 1}, {k("configuration"), 5}},
         "请求格式不对：field configuration must be a map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)Request::fromCbor(c.message);
            ADD_FAILURE() << "read";
        } catch (const TunnelRequestError& error) {
            EXPECT_EQ(error.code(), "invalidRequest");
            EXPECT_EQ(error.message(), c.text);
        }
    }
    try {
        (void)ConfigRequest::fromCbor({{k("op"), k("store")}, {k("id"), 1}, {k("payload"), k("text")}});
        ADD_FAILURE() << "read";
    } catch (const TunnelRequestError& error) {
        EXPECT_EQ(error.message(), "请求格式不对：field payload must be bytes");
    }
}

TEST(TunnelProtocolTest, RepliesReadWhatTheirRequestsWrite) {
    const Date connected = dateFromUnixMilliseconds(1'700'000'000'123);
    EXPECT_EQ(Request::Status::encodeReply({Status::Connected, connected}),
              (QCborMap{{k("status"), 3}, {k("connectedDate"), qint64{1'700'000'000'123}}}));
    EXPECT_EQ(Request::Status::decodeReply(Request::Status::encodeReply({Status::Connected, connected})),
              (TunnelStatus{Status::Connected, connected}));
    EXPECT_EQ(Request::Status::decodeReply({{k("status"), 9}}).status, Status::Invalid)
        << "unknown numbers are invalid";
    EXPECT_EQ(Request::Start::encodeReply(12), (QCborMap{{k("startSequence"), 12}}));
    EXPECT_EQ(Request::Start::decodeReply({{k("startSequence"), 12}}), 12u);
    EXPECT_THROW(Request::Start::decodeReply({{k("startSequence"), 0}}), TunnelWireError);
    EXPECT_THROW(Request::Start::decodeReply({}), TunnelWireError);
    EXPECT_EQ(Request::Message::encodeReply(std::nullopt), QCborMap{});
    EXPECT_EQ(Request::Message::decodeReply(Request::Message::encodeReply(Bytes{'o', 'k'})), (Bytes{'o', 'k'}));
    const TunnelSystemError error{"d", 7, "原因", nullptr};
    EXPECT_EQ(Request::LastDisconnectError::decodeReply(Request::LastDisconnectError::encodeReply(error)), error);
    EXPECT_EQ(Request::LastDisconnectError::encodeReply(std::nullopt), QCborMap{});
    EXPECT_EQ(Request::Remove::encodeReply(true), (QCborMap{{k("removed"), true}}));
    EXPECT_FALSE(Request::Stop::decodeReply({}));
    EXPECT_EQ(ConfigRequest::Store::encodeReply("拒绝"), (QCborMap{{k("refusal"), QStringLiteral("拒绝")}}));
    EXPECT_EQ(ConfigRequest::Store::decodeReply({}), std::nullopt);
    EXPECT_EQ(ConfigRequest::Handshake::decodeReply({{k("version"), k("1.2")}}), "1.2");
    EXPECT_TRUE(ConfigRequest::Clear::decodeReply({{k("cleared"), true}}));
    EXPECT_TRUE(Request::LoadAll::decodeReply({}).empty());
    EXPECT_THROW(Request::LoadAll::decodeReply({{k("configurations"), QCborArray{5}}}), TunnelWireError);
}

TEST(TunnelProtocolTest, WhatTheProgramSendsIsWrittenAsBeforeAndReadBack) {
    const Date connected = dateFromUnixMilliseconds(1'700'000'000'000);
    const struct {
        const char* name;
        TunnelServerMessage message;
        QCborMap expected;
    } cases[] = {
        {"result",
         {TunnelReply{4, QCborMap{{k("removed"), true}}}},
         {{k("id"), 4}, {k("result"), QCborMap{{k("removed"), true}}}}},
        {"error",
         {TunnelReply{4, TunnelReply::Failure{"busy", "请求过多，请稍后再试"}}},
         {{k("id"), 4},
          {k("error"), QCborMap{{k("code"), k("busy")}, {k("message"), QStringLiteral("请求过多，请稍后再试")}}}}},
        {"status event",
         {TunnelStatusEvent{"id-1", {Status::Connected, connected}}},
         {{k("event"), k("status")},
          {k("identifier"), k("id-1")},
          {k("status"), 3},
          {k("connectedDate"), qint64{1'700'000'000'000}}}},
        {"status event without a date",
         {TunnelStatusEvent{"id-1", {Status::Connecting, std::nullopt}}},
         {{k("event"), k("status")}, {k("identifier"), k("id-1")}, {k("status"), 2}}},
        {"status event of a start that ended",
         {TunnelStatusEvent{"id-1",
                            {.status = Status::Disconnected,
                             .startSequence = 42,
                             .disconnectError = TunnelSystemError{"com.veltrasso.PacketTunnel", 11, "节点无法访问", nullptr}}}},
         {{k("event"), k("status")},
          {k("identifier"), k("id-1")},
          {k("status"), 1},
          {k("startSequence"), 42},
          {k("error"), QCborMap{{k("domain"), k("com.veltrasso.PacketTunnel")},
                                {k("code"), 11},
                                {k("description"), QStringLiteral("节点无法访问")}}}}},
        {"notice event",
         {TunnelNoticeEvent{"id-1", "com.veltrasso.tunnel.health.invalid", "连接已失效，请打开 App", "请重新连接。"}},
         {{k("event"), k("notice")},
          {k("identifier"), k("id-1")},
          {k("notice"), k("com.veltrasso.tunnel.health.invalid")},
          {k("title"), QStringLiteral("连接已失效，请打开 App")},
          {k("body"), QStringLiteral("请重新连接。")}}},
        {"refusal",
         {TunnelRefusal{"restartRequired", "请重新打开"}},
         {{k("refused"), QCborMap{{k("code"), k("restartRequired")}, {k("message"), QStringLiteral("请重新打开")}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message.toCbor().toCborValue().toCbor(), c.expected.toCborValue().toCbor());
        EXPECT_EQ(TunnelServerMessage::fromCbor(c.expected), c.message);
    }
    EXPECT_EQ(TunnelServerMessage::fromCbor({{k("event"), k("other")}}), std::nullopt) << "unknown events are skipped";
    EXPECT_THROW(TunnelServerMessage::fromCbor({{k("result"), QCborMap{}}}), TunnelWireError) << "a reply has an id";
}

}  // namespace
}  // namespace qiv
