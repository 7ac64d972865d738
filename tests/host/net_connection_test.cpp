// A connection over any transport: the messages arrive whole and in order
// however the bytes are cut on the way (a data channel hands on what it
// was given, TCP what it has), and a peer that stops reading, sends
// garbage or goes away ends it with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "host/net/connection.h"

namespace {

// Both directions of an in-memory pipe; each end takes and gives at most a
// set number of bytes a call.
struct Pipe {
    std::deque<uint8_t> to[2];
    bool shut[2] = {false, false};
    bool gone[2] = {false, false};
};

struct End final : net::Transport {
    std::shared_ptr<Pipe> pipe;
    int side;
    size_t write_max, read_max;
    End(std::shared_ptr<Pipe> p, int s, size_t w, size_t r)
        : pipe(std::move(p)), side(s), write_max(w), read_max(r) {}
    ~End() override { pipe->gone[side] = true; }
    long write(const uint8_t* data, size_t size, net::TransportFault& f) override {
        if (pipe->gone[1 - side]) return f.why = "gone", f.peer_closed = true, -1;
        const size_t n = std::min(size, write_max);
        pipe->to[1 - side].insert(pipe->to[1 - side].end(), data, data + n);
        return static_cast<long>(n);
    }
    long read(uint8_t* into, size_t room, int, bool, net::TransportFault& f) override {
        std::deque<uint8_t>& in = pipe->to[side];
        if (in.empty() && (pipe->shut[1 - side] || pipe->gone[1 - side]))
            return f.why = "closed", f.peer_closed = true, -1;
        const size_t n = std::min({room, read_max, in.size()});
        std::copy_n(in.begin(), n, into);
        in.erase(in.begin(), in.begin() + static_cast<long>(n));
        return static_cast<long>(n);
    }
    void shutdown() override { pipe->shut[side] = true; }
};

std::pair<net::Connection, net::Connection> joined(size_t write_max, size_t read_max) {
    auto p = std::make_shared<Pipe>();
    return {net::Connection(std::make_unique<End>(p, 0, write_max, read_max)),
            net::Connection(std::make_unique<End>(p, 1, write_max, read_max))};
}

std::vector<net::Message> some_messages() {
    net::Hello h;
    h.role = net::Role::host;
    h.question_hash = 0x0123456789abcdefULL;
    h.language = "en";
    h.program_version = "1.2.3";
    return {h,
            net::Start{17'720'500},
            net::Key{123'456'789, 0x29, true},
            net::Complete{999'999'999},
            net::Digest{7, 0xfeedfacecafebeefULL},
            net::Goodbye{net::Reason::ended, 42}};
}

TEST(NetConnection, MessagesCrossAnyTransportWholeAndInOrder) {
    struct Cut {
        size_t write_max, read_max;
    };
    for (const Cut& cut : {Cut{1, 1}, Cut{3, 7}, Cut{5, 2}, Cut{1 << 16, 1 << 16}}) {
        SCOPED_TRACE(testing::Message() << cut.write_max << "/" << cut.read_max);
        auto [a, b] = joined(cut.write_max, cut.read_max);
        const std::vector<net::Message> sent = some_messages();
        for (const net::Message& m : sent) ASSERT_TRUE(a.send(m));
        std::vector<net::Message> got;
        for (int i = 0; i < 10'000 && got.size() < sent.size(); ++i) {
            ASSERT_TRUE(a.pump(0));
            ASSERT_TRUE(b.pump(0));
            while (auto m = b.next()) got.push_back(*m);
        }
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            std::vector<uint8_t> x, y;
            net::encode(sent[i], x);
            net::encode(got[i], y);
            EXPECT_EQ(x, y) << i;
        }
        EXPECT_EQ(a.bytes_out(), b.bytes_in());
        EXPECT_GT(b.last_heard_ns(), 0u);
    }
}

TEST(NetConnection, APeerThatStopsReadingSendsGarbageOrLeavesEndsIt) {
    {
        // Nothing taken: the outbox fills to its bound, then the peer is cut off.
        auto [a, b] = joined(0, 0);
        bool ok = true;
        size_t sent = 0;
        while (ok && sent < net::OUTBOX_MAX_BYTES) ok = a.send(net::Key{++sent, 0x29, true});
        EXPECT_FALSE(ok);
        EXPECT_FALSE(a.open());
        EXPECT_TRUE(a.bad());
        EXPECT_EQ(a.why(), "the other side stopped reading");
    }
    {
        auto [a, b] = joined(64, 64);
        ASSERT_TRUE(a.send_raw({0x01, 0xff, 0xff, 0x7f, 1, 1}));
        ASSERT_TRUE(b.pump(0));
        EXPECT_FALSE(b.next());
        EXPECT_TRUE(b.bad());
        EXPECT_FALSE(b.open());
        EXPECT_FALSE(b.why().empty());
    }
    {
        // What was sent before the close still comes, then the close.
        auto [a, b] = joined(64, 64);
        ASSERT_TRUE(a.send(net::Complete{5}));
        a.finish(100);
        a.close();
        ASSERT_TRUE(b.pump(0));
        EXPECT_FALSE(b.pump(0));
        EXPECT_TRUE(b.closed_by_peer());
        EXPECT_FALSE(b.bad());
        auto m = b.next();
        ASSERT_TRUE(m);
        EXPECT_TRUE(std::holds_alternative<net::Complete>(*m));
    }
}

} // namespace
