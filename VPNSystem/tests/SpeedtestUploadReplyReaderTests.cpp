#include "VPNSystem/SpeedTest/SpeedtestUploadReplyReader.h"

#include <QtCore/QList>

#include <gtest/gtest.h>

#include <string>

namespace qiv::test {
namespace {

using State = SpeedtestUploadReplyReader::State;

constexpr std::int64_t replyReaderTestLimit = 64 * 1024;

QByteArray replyReaderTestRepeat(const QByteArray& piece, int times) {
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct ReplyReaderOutcome {
    State state = State::NeedMore;
    int status = 0;
    QByteArray body;
    bool overflowed = false;
    bool spent = false;

    bool operator==(const ReplyReaderOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ReplyReaderOutcome& o) {
    return out << "{state " << static_cast<int>(o.state) << ", status " << o.status << ", body " << o.body.size()
               << " bytes, overflowed " << o.overflowed << ", spent " << o.spent << '}';
}

// Feeds `pieces` one after the other, then the connection's end when asked.
ReplyReaderOutcome replyReaderTestRead(const QList<QByteArray>& pieces, bool closeAfter = false,
                                       std::int64_t limit = replyReaderTestLimit) {
    SpeedtestUploadReplyReader reader(limit);
    State state = State::NeedMore;
    for (const QByteArray& piece : pieces) state = reader.feed(piece);
    if (closeAfter) state = reader.close();
    return {state, reader.status(), reader.body(), reader.overflowed(), reader.spent()};
}

struct ReplyReaderCase {
    const char* name;
    QByteArray wire;
    bool closeAfter;
    ReplyReaderOutcome expected;
};

const QByteArray replyReaderTestJson = R"({"received_bytes":5})";

std::vector<ReplyReaderCase> replyReaderCases() {
    const QByteArray json = replyReaderTestJson;
    const QByteArray length = "Content-Length: " + QByteArray::number(json.size()) + "\r\n";
    return {
        {"length", "HTTP/1.1 200 OK\r\n" + length + "\r\n" + json, false, {State::Done, 200, json, false, false}},
        {"closing length",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n" + length + "\r\n" + json,
         false,
         {State::Done, 200, json, false, true}},
        {"HTTP/1.0 length",
         "HTTP/1.0 200 OK\r\n" + length + "\r\n" + json,
         false,
         {State::Done, 200, json, false, true}},
        {"interim heads first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 200 OK\r\n" + length + "\r\n" + json,
         false,
         {State::Done, 200, json, false, false}},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\n" + json.left(5) + "\r\n" +
             QByteArray::number(json.size() - 5, 16) + "\r\n" + json.mid(5) + "\r\n0\r\nX-Sum: 1\r\nX-B: 2\r\n\r\n",
         false,
         {State::Done, 200, json, false, false}},
        {"until close", "HTTP/1.1 200 OK\r\n\r\n" + json, true, {State::Done, 200, json, false, true}},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, {State::Done, 204, {}, false, false}},
        {"more after the reply",
         "HTTP/1.1 200 OK\r\n" + length + "\r\n" + json + "HTTP/1.1 200",
         false,
         {State::Done, 200, json, false, true}},
        {"over the limit by its length",
         "HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n" + QByteArray(70000, ' '),
         false,
         {State::Done, 200, QByteArray(replyReaderTestLimit, ' '), true, true}},
        {"over the limit in chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8000\r\n" + QByteArray(0x8000, ' ') + "\r\n8001\r\n",
         false,
         {State::Done, 200, QByteArray(0x8000, ' '), true, true}},
        // A sum of received and announced bytes would overflow.
        {"a chunk of the largest size after a first one",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n" + json.left(5) + "\r\n7fffffffffffffff\r\n",
         false,
         {State::Done, 200, json.left(5), true, true}},
        {"a chunk size past 64 bits",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\n",
         false,
         {State::Done, 200, {}, true, true}},
        {"a chunk size that wraps to zero",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\n\r\n",
         false,
         {State::Done, 200, {}, true, true}},
        {"a chunk size not hexadecimal",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         false,
         {State::Malformed, 200, {}, false, true}},
        {"a negative chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\n",
         false,
         {State::Malformed, 200, {}, false, true}},
        {"a chunk without its line end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabXY0\r\n\r\n",
         false,
         {State::Malformed, 200, "ab", false, true}},
        {"too many interim heads",
         replyReaderTestRepeat("HTTP/1.1 100 Continue\r\n\r\n", SpeedtestUploadReplyReader::interimLimit + 1) +
             "HTTP/1.1 200 OK\r\n" + length + "\r\n" + json,
         false,
         {State::Malformed, 0, {}, false, true}},
        {"a switch of protocols", "HTTP/1.1 101 Switching\r\n\r\n", false, {State::Malformed, 0, {}, false, true}},
        {"two framings",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + length + "\r\n",
         false,
         {State::Malformed, 0, {}, false, true}},
        {"two lengths",
         "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\n",
         false,
         {State::Malformed, 0, {}, false, true}},
        {"a signed length",
         "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\n",
         false,
         {State::Malformed, 0, {}, false, true}},
        {"no status line", "HTP/1.1 200 OK\r\n\r\n", false, {State::Malformed, 0, {}, false, true}},
        {"a status of two digits", "HTTP/1.1 20 OK\r\n\r\n", false, {State::Malformed, 0, {}, false, true}},
        {"cut short in the body",
         "HTTP/1.1 200 OK\r\n" + length + "\r\n" + json.left(3),
         true,
         {State::Malformed, 200, json.left(3), false, true}},
        {"cut short in the head", "HTTP/1.1 200 OK\r\n", true, {State::Malformed, 0, {}, false, true}},
        {"nothing before the end", "", true, {State::NeedMore, 0, {}, false, true}},
    };
}

TEST(SpeedtestUploadReplyReader, ReadsEveryFramingAndRefusesWhatIsMalformed) {
    for (const ReplyReaderCase& c : replyReaderCases())
        EXPECT_EQ(replyReaderTestRead({c.wire}, c.closeAfter), c.expected) << c.name;
}

// However the bytes are cut, the outcome is the same.
TEST(SpeedtestUploadReplyReader, AnyCutOfTheBytesReadsTheSame) {
    for (const ReplyReaderCase& c : replyReaderCases()) {
        if (c.wire.size() > 4096) continue;
        QList<QByteArray> bytes;
        for (const char b : c.wire) bytes.append(QByteArray(1, b));
        EXPECT_EQ(replyReaderTestRead(bytes, c.closeAfter), c.expected) << c.name << ", a byte at a time";
        for (qsizetype cut = 1; cut < c.wire.size(); ++cut) {
            EXPECT_EQ(replyReaderTestRead({c.wire.left(cut), c.wire.mid(cut)}, c.closeAfter), c.expected)
                << c.name << ", cut at " << cut;
        }
    }
}

// A server's interim heads in one write once made the reader call itself
// once per head until the stack was gone.
TEST(SpeedtestUploadReplyReader, TwoHundredThousandInterimHeadsInOneWriteAreMalformed) {
    const QByteArray flood = replyReaderTestRepeat("HTTP/1.1 100 Continue\r\n\r\n", 200000);
    EXPECT_EQ(replyReaderTestRead({flood}).state, State::Malformed);
}

// Heads, chunk-size lines and trailers are bounded alike, however they come.
TEST(SpeedtestUploadReplyReader, AHeadALineOrATrailerPastItsBoundIsMalformed) {
    const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray endless = replyReaderTestRepeat("X-Pad: aaaaaaaaaaaaaaaaaaaaaaaa\r\n", 4096);
    const std::pair<const char*, QList<QByteArray>> cases[] = {
        {"a head without its end", {"HTTP/1.1 200 OK\r\n" + endless}},
        {"a chunk-size line without its end", {chunkedHead + "5" + QByteArray(20000, ' ')}},
        {"a trailer of many fields", {chunkedHead + "0\r\n" + endless}},
        {"a trailer line without its end", {chunkedHead + "0\r\nX-A: " + QByteArray(20000, 'a')}},
    };
    for (const auto& [name, pieces] : cases) {
        EXPECT_EQ(replyReaderTestRead(pieces).state, State::Malformed) << name;
        // Fed in small pieces, it stops before the bound's end, not at the end of what comes.
        SpeedtestUploadReplyReader reader(replyReaderTestLimit);
        const QByteArray wire = pieces.front();
        qsizetype fed = 0;
        State state = State::NeedMore;
        for (; fed < wire.size() && state == State::NeedMore; fed += 512) state = reader.feed(wire.mid(fed, 512));
        EXPECT_EQ(state, State::Malformed) << name;
        EXPECT_LE(fed, chunkedHead.size() + SpeedtestUploadReplyReader::headLimit + 1024) << name;
    }
    // Within the bound a trailer is read.
    const QByteArray trailer = replyReaderTestRepeat("X-Pad: aaaaaaaaaaaaaaaaaaaaaaaa\r\n", 100);
    EXPECT_EQ(replyReaderTestRead({chunkedHead + "0\r\n" + trailer + "\r\n"}).state, State::Done);
}

TEST(SpeedtestUploadReplyReader, AfterItsEndNothingChangesTheOutcome) {
    SpeedtestUploadReplyReader reader(replyReaderTestLimit);
    ASSERT_EQ(reader.feed("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), State::Done);
    EXPECT_FALSE(reader.spent());
    EXPECT_EQ(reader.feed("HTTP/1.1 500 No\r\n\r\n"), State::Done);
    EXPECT_EQ(reader.close(), State::Done);
    EXPECT_EQ(reader.status(), 200);
    EXPECT_EQ(reader.body(), "ok");
    EXPECT_TRUE(reader.spent());
}

}  // namespace
}  // namespace qiv::test
