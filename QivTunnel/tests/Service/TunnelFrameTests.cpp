#include "QivTunnel/Protocol/TunnelFrame.h"
#include "QivTunnel/Protocol/TunnelFrameChannel.h"

#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QtCore/QCborArray>
#include <QtCore/QCborValue>
#include <QtCore/QDateTime>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;

QByteArray header(std::uint32_t length) {
    QByteArray bytes;
    bytes.append(static_cast<char>(length >> 24));
    bytes.append(static_cast<char>(length >> 16));
    bytes.append(static_cast<char>(length >> 8));
    bytes.append(static_cast<char>(length));
    return bytes;
}

QByteArray frameOf(const QByteArray& body) {
    return header(static_cast<std::uint32_t>(body.size())) + body;
}

QCborMap tunnelFrameSample() {
    QCborMap map;
    map.insert(QStringLiteral("text"), QStringLiteral("连接"));
    map.insert(QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3));
    map.insert(QStringLiteral("number"), 42);
    return map;
}

TEST(TunnelFrameTest, TextAndBytesStayApartThroughTheCodec) {
    TunnelFrameReader reader;
    reader.append(TunnelFrame::encode(tunnelFrameSample()));
    const std::optional<QCborMap> message = reader.next();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->value(QStringLiteral("text")).isString());
    EXPECT_EQ(message->value(QStringLiteral("text")).toString(), QStringLiteral("连接"));
    EXPECT_TRUE(message->value(QStringLiteral("bytes")).isByteArray());
    EXPECT_EQ(message->value(QStringLiteral("bytes")).toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_FALSE(reader.inFrame());
    EXPECT_FALSE(reader.next());
}

TEST(TunnelFrameTest, AMessageArrivesOnlyWithItsLastByte) {
    const QByteArray frame = TunnelFrame::encode(tunnelFrameSample()) + TunnelFrame::encode(QCborMap{{1, 2}});
    TunnelFrameReader reader;
    std::vector<QCborMap> seen;
    for (qsizetype i = 0; i < frame.size(); ++i) {
        reader.append(frame.mid(i, 1));
        while (auto message = reader.next()) seen.push_back(*message);
        if (seen.empty()) EXPECT_TRUE(reader.inFrame());
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], tunnelFrameSample());
    EXPECT_EQ(seen[1], (QCborMap{{1, 2}}));
    EXPECT_NO_THROW(reader.finish());
}

TEST(TunnelFrameTest, EncodingOverTheLimitThrows) {
    QCborMap big;
    big.insert(QStringLiteral("bytes"), QByteArray(2000, 'x'));
    EXPECT_THROW(TunnelFrame::encode(big, 1000), TunnelFrameError);
}

QByteArray deepArray(int depth) {
    QCborValue value(1);
    for (int i = 0; i < depth; ++i) value = QCborArray{value};
    return QCborMap{{QStringLiteral("deep"), value}}.toCborValue().toCbor();
}

TEST(TunnelFrameTest, BadFramesAreRefusedAndTheReaderStaysFailed) {
    QByteArray duplicateKeys;
    duplicateKeys.append('\xa2');  // map of two pairs
    duplicateKeys.append(QCborValue(QStringLiteral("a")).toCbor());
    duplicateKeys.append(QCborValue(1).toCbor());
    duplicateKeys.append(QCborValue(QStringLiteral("a")).toCbor());
    duplicateKeys.append(QCborValue(2).toCbor());
    const QByteArray tagged =
        QCborMap{{QStringLiteral("at"), QCborValue(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC))}}.toCborValue().toCbor();
    struct Case {
        const char* name;
        QByteArray bytes;
        TunnelFrameError::Kind kind;
    };
    const std::vector<Case> cases = {
        {"empty frame", header(0), TunnelFrameError::Kind::Malformed},
        {"not CBOR", frameOf(QByteArray("\xff\xff\xff", 3)), TunnelFrameError::Kind::Malformed},
        {"cut CBOR", frameOf(tunnelFrameSample().toCborValue().toCbor().chopped(2)), TunnelFrameError::Kind::Malformed},
        {"bytes after the map", frameOf(tunnelFrameSample().toCborValue().toCbor() + "\x01"),
         TunnelFrameError::Kind::Malformed},
        {"an array", frameOf(QCborArray{1, 2}.toCborValue().toCbor()), TunnelFrameError::Kind::Malformed},
        {"a text", frameOf(QCborValue(QStringLiteral("hi")).toCbor()), TunnelFrameError::Kind::Malformed},
        {"duplicate keys", frameOf(duplicateKeys), TunnelFrameError::Kind::Malformed},
        {"a tagged value", frameOf(tagged), TunnelFrameError::Kind::Malformed},
        {"too deep", frameOf(deepArray(TunnelFrame::maxDepth)), TunnelFrameError::Kind::Malformed},
        {"length over the limit", header(1001), TunnelFrameError::Kind::Oversized},
        {"length at 4 GiB", header(0xffffffffu), TunnelFrameError::Kind::Oversized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TunnelFrameReader reader(1000);
        reader.append(c.bytes);
        try {
            reader.next();
            ADD_FAILURE() << "accepted";
        } catch (const TunnelFrameError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
        // A failed stream never yields a message again, even a good one.
        reader.append(TunnelFrame::encode(tunnelFrameSample()));
        EXPECT_THROW(reader.next(), TunnelFrameError);
    }
}

TEST(TunnelFrameTest, NestingAtTheLimitIsAccepted) {
    TunnelFrameReader reader;
    reader.append(frameOf(deepArray(TunnelFrame::maxDepth - 1)));
    EXPECT_TRUE(reader.next());
}

TEST(TunnelFrameTest, AStreamEndingInsideAFrameIsTruncated) {
    TunnelFrameReader reader;
    reader.append(TunnelFrame::encode(tunnelFrameSample()).chopped(1));
    EXPECT_FALSE(reader.next());
    try {
        reader.finish();
        ADD_FAILURE() << "not refused";
    } catch (const TunnelFrameError& error) {
        EXPECT_EQ(error.kind(), TunnelFrameError::Kind::Truncated);
    }
}

// A channel on the accepting side of a real local socket, and the raw socket
// a test writes whatever bytes it likes into.
class TunnelFrameChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.valid());
        ASSERT_TRUE(server.listen(QString::fromStdString((folder.path() / "s").string())));
    }

    struct End {
        std::unique_ptr<QLocalSocket> raw;
        TunnelFrameChannel* channel = nullptr;
        std::vector<QCborMap> received;
        std::optional<QString> closed;
    };

    std::unique_ptr<End> connectOne(TunnelFrameChannel::Limits limits = {}) {
        auto end = std::make_unique<End>();
        end->raw = std::make_unique<QLocalSocket>();
        end->raw->connectToServer(server.fullServerName());
        EXPECT_TRUE(test::spinUntil([&] { return server.hasPendingConnections(); }));
        QLocalSocket* accepted = server.nextPendingConnection();
        end->channel = new TunnelFrameChannel(accepted, clock, limits, &owner);
        End* raw = end.get();
        QObject::connect(end->channel, &TunnelFrameChannel::received,
                         [raw](const QCborMap& message) { raw->received.push_back(message); });
        QObject::connect(end->channel, &TunnelFrameChannel::closed, [raw](const QString& why) { raw->closed = why; });
        end->channel->start();
        return end;
    }

    void write(End& end, const QByteArray& bytes) {
        end.raw->write(bytes);
        end.raw->flush();
    }

    test::TemporaryFolder folder;
    QLocalServer server;
    test::ManualClock clock;
    QObject owner;
};

TEST_F(TunnelFrameChannelTest, MessagesArriveAndRepliesGoBack) {
    auto end = connectOne();
    write(*end, TunnelFrame::encode(tunnelFrameSample()));
    ASSERT_TRUE(test::spinUntil([&] { return !end->received.empty(); }));
    EXPECT_EQ(end->received.front(), tunnelFrameSample());

    ASSERT_TRUE(end->channel->send(QCborMap{{QStringLiteral("ok"), true}}));
    TunnelFrameReader reader;
    std::optional<QCborMap> reply;
    ASSERT_TRUE(test::spinUntil([&] {
        reader.append(end->raw->readAll());
        reply = reader.next();
        return reply.has_value();
    }));
    EXPECT_EQ(*reply, (QCborMap{{QStringLiteral("ok"), true}}));
}

TEST_F(TunnelFrameChannelTest, ASlowFrameClosesOnTheInjectedClock) {
    auto end = connectOne({.frameTime = 10s});
    const QByteArray frame = TunnelFrame::encode(tunnelFrameSample());
    write(*end, frame.left(3));
    ASSERT_TRUE(test::spinUntil([&] { return clock.pendingSleepers() == 1; }));
    clock.advance(9s);
    write(*end, frame.mid(3, 4));
    test::spinUntil([] { return false; }, 20ms);
    EXPECT_FALSE(end->closed);  // the time counts from the frame's first byte, not from the last
    clock.advance(1s);
    ASSERT_TRUE(end->closed);
    EXPECT_EQ(*end->closed, QStringLiteral("帧超时"));
    EXPECT_TRUE(test::spinUntil([&] { return end->raw->state() == QLocalSocket::UnconnectedState; }));
}

TEST_F(TunnelFrameChannelTest, AnIdleConnectionBetweenFramesIsNotTimed) {
    auto end = connectOne({.frameTime = 10s});
    write(*end, TunnelFrame::encode(tunnelFrameSample()));
    ASSERT_TRUE(test::spinUntil([&] { return !end->received.empty(); }));
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    clock.advance(1h);
    EXPECT_FALSE(end->closed);
    EXPECT_TRUE(end->channel->isOpen());
}

TEST_F(TunnelFrameChannelTest, EachFrameGetsItsOwnTime) {
    auto end = connectOne({.frameTime = 10s});
    const QByteArray frame = TunnelFrame::encode(tunnelFrameSample());
    write(*end, frame.left(2));
    ASSERT_TRUE(test::spinUntil([&] { return clock.pendingSleepers() == 1; }));
    clock.advance(8s);
    write(*end, frame.mid(2) + frame.left(2));  // the first ends, the second begins
    ASSERT_TRUE(test::spinUntil([&] { return end->received.size() == 1; }));
    clock.advance(8s);
    EXPECT_FALSE(end->closed);
    clock.advance(2s);
    EXPECT_TRUE(end->closed);
}

TEST_F(TunnelFrameChannelTest, BadInputClosesOnlyItsOwnConnection) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool hangUp;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"oversized", header(5000), false, QStringLiteral("帧过大")},
        {"malformed", frameOf("\xff\xff"), false, QStringLiteral("帧格式不对")},
        {"truncated", TunnelFrame::encode(tunnelFrameSample()).chopped(3), true, QStringLiteral("帧不完整")},
    };
    auto good = connectOne({.maxFrameBytes = 1000});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bad = connectOne({.maxFrameBytes = 1000});
        write(*bad, c.bytes);
        if (c.hangUp) {
            test::spinUntil([] { return false; }, 20ms);
            bad->raw->disconnectFromServer();
        }
        ASSERT_TRUE(test::spinUntil([&] { return bad->closed.has_value(); }));
        EXPECT_EQ(*bad->closed, c.reason);
        EXPECT_TRUE(bad->received.empty());
    }
    write(*good, TunnelFrame::encode(tunnelFrameSample()));
    ASSERT_TRUE(test::spinUntil([&] { return good->received.size() == 1; }));
    EXPECT_FALSE(good->closed);
}

TEST_F(TunnelFrameChannelTest, APeerThatStopsReadingIsCut) {
    auto end = connectOne({.maxFrameBytes = 1 << 20, .maxUnsentBytes = 3 << 20});
    QCborMap big;
    big.insert(QStringLiteral("bytes"), QByteArray(512 * 1024, 'x'));
    bool refused = false;
    for (int i = 0; i < 64 && !refused; ++i) refused = !end->channel->send(big);
    EXPECT_TRUE(refused);
    ASSERT_TRUE(end->closed);
    EXPECT_EQ(*end->closed, QStringLiteral("对方不再读取"));
}

}  // namespace
}  // namespace qiv
