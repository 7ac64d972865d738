// A network game through a relay on loopback that delays and jitters each
// way: for round trips of 0, 20, 80 and 200 ms, the input delay the players
// get (the latency a key gains over local play), the bytes a minute of
// machine time each way, and how much longer than machine time the game
// took on the wall clock (headless machines run free, so each wait for the
// other side shows there rather than as stalls).
// Usage: bench_net_relay
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/spawn.h"
#include "support/temp.h"

namespace {

// Each round trip gets its own host process, guest process and `Relay`, set up in a fixed order.
// The host starts first and its error output gives the port the relay must dial; the relay's
// listener is open before the guest is launched against it. A thread pumps bytes through two `Way`
// queues while the main thread waits for both processes. After joining that thread, main reads the
// byte counts and combines them with the host's trace and both error logs into one table row.
const std::string ASSETS = std::string(ZOQ_SOURCE_DIR) + "/assets";
const std::string FIVE = std::string(ZOQ_SOURCE_DIR) + "/tests/fixtures/games/five.txt";

// The two scripts share out the questions: the host answers 1 and 3, the guest 2 and 5, and
// neither presses a key at 4. Changing one script means checking the other, since both follow the
// same game.
const char* HOST_SCRIPT = "until Ｅnd Programe\nsettle\npress DOWN\nwait 50\npress RETURN\n"
                          "until ／(  1)\nuntil 残り\nsettle\npress Z\n"
                          "until ／(  3)\nuntil 残り\npress Z\n"
                          "until ～ 結果 ～\nsettle\npress RETURN\n"
                          "until Ｅnd Programe\nsettle\npress ESC\n";
const char* GUEST_SCRIPT = "until ／(  2)\nuntil 残り\npress X\nuntil ／(  5)\nuntil 残り\n"
                           "press C\nuntil ～ 結果 ～\n";

using Clock = std::chrono::steady_clock;

// Port 0 in the zeroed address lets the kernel pick a free port, which getsockname then reads back
// into `port`. Connections queue from listen on, so the guest may connect before the relay thread
// reaches accept.
int listen_loopback(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 1);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}

int connect_loopback(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? fd : -1;
}

// One way of the relay: chunks held one way's latency plus jitter, in order.
struct Way {
    struct Chunk {
        Clock::time_point due;
        std::vector<char> bytes;
    };
    // Both ways use the same two sockets in opposite roles, so a way does not own them;
    // `Relay::run` closes each once.
    int from, to;
    std::deque<Chunk> held;
    // Due time of the newest chunk queued, the lower bound for the next one.
    Clock::time_point last{};
    uint64_t bytes = 0;
    bool open = true;
};

struct Relay {
    int one_way_us, jitter_us;
    int listener;
    uint16_t host_port;
    Way ways[2] = {};
    // The fixed seed gives each case the same sequence of jitter draws.
    std::mt19937 random{29};

    void run() {
        const int guest = ::accept(listener, nullptr, nullptr);
        const int host = connect_loopback(host_port);
        ways[0] = {guest, host, {}, {}, 0, true};
        ways[1] = {host, guest, {}, {}, 0, true};
        // A way that has stopped reading may still hold chunks, so the loop also waits for both
        // queues to drain.
        while (ways[0].open || ways[1].open || !ways[0].held.empty() || !ways[1].held.empty()) {
            // `p[i]` must stay the source socket of `ways[i]`. The 1 ms timeout lets held chunks
            // fall due even when no new bytes arrive.
            pollfd p[2] = {{guest, POLLIN, 0}, {host, POLLIN, 0}};
            ::poll(p, 2, 1);
            for (int i = 0; i < 2; ++i) {
                Way& w = ways[i];
                if (w.open && (p[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    char buf[65536];
                    const ssize_t n = ::recv(w.from, buf, sizeof buf, 0);
                    if (n <= 0) {
                        w.open = false;
                    } else {
                        w.bytes += uint64_t(n);
                        const int jitter = jitter_us ? int(random() % unsigned(jitter_us)) : 0;
                        // The max keeps the byte stream in order under jitter. With 10 ms one way,
                        // a chunk read at 0 ms that draws 3 ms is due at 13; one read at 1 ms that
                        // draws 0 would be due at 11 and is held to 13.
                        auto due = std::max(
                            w.last, Clock::now() + std::chrono::microseconds(one_way_us + jitter));
                        w.last = due;
                        w.held.push_back({due, std::vector<char>(buf, buf + n)});
                    }
                }
                while (!w.held.empty() && w.held.front().due <= Clock::now()) {
                    const auto& b = w.held.front().bytes;
                    ssize_t at = 0;
                    // send may take only part of a chunk, so it repeats from `at`. MSG_NOSIGNAL
                    // turns a closed peer into an error return instead of a SIGPIPE that would end
                    // the whole bench.
                    while (at < ssize_t(b.size())) {
                        const ssize_t n =
                            ::send(w.to, b.data() + at, b.size() - size_t(at), MSG_NOSIGNAL);
                        if (n <= 0) break;
                        at += n;
                    }
                    w.held.pop_front();
                }
                // Passes on the end of the stream only after the last held chunk, and only in this
                // direction; the other way can still carry data.
                if (!w.open && w.held.empty()) ::shutdown(w.to, SHUT_WR);
            }
        }
        ::close(guest);
        ::close(host);
    }
};

std::string read_all(const std::string& path) {
    return support::read_file(path);
}

// Starting the search at size - 2 skips the final newline, so the one found precedes the last
// line. stod reads that line's leading number and throws if the trace is empty.
double last_time_ms(const std::string& trace) {
    const size_t end = trace.rfind('\n', trace.size() - 2);
    return std::stod(trace.substr(end == std::string::npos ? 0 : end + 1));
}

} // namespace

int main() {
    support::TempDir tmp("net-relay");
    const std::string dir = tmp.path;
    support::write_file(dir + "/host.txt", HOST_SCRIPT);
    support::write_file(dir + "/guest.txt", GUEST_SCRIPT);
    std::printf("%-18s %-14s %-16s %-16s %-12s %-14s %s\n", "round trip", "input delay",
                "host->guest", "guest->host", "wall/machine", "stalls/min", "traces");
    struct Case {
        int rtt_ms, jitter_ms;
    };
    for (Case c : {Case{0, 0}, Case{20, 4}, Case{80, 10}, Case{200, 20}}) {
        support::Spawn how;
        how.dir = dir;
        how.err = dir + "/host.err";
        // A log left by the previous case would give the polling loop below that case's port.
        std::filesystem::remove(how.err);
        support::Child host = support::spawn(
            {ZOQ_BINARY, "--headless", "--data-dir", ASSETS, "--start-time", "1000000", "--host",
             "127.0.0.1:0", "--script", dir + "/host.txt", "--trace", dir + "/host.trace", FIVE},
            how);
        uint16_t port = 0;
        // Up to 400 tries 10 ms apart, about 4 s, for the host to print its port.
        for (int i = 0; i < 400 && !port; ++i) {
            const std::string err = read_all(how.err);
            const std::string key = "on port ";
            if (size_t at = err.find(key); at != std::string::npos)
                port = uint16_t(std::stoi(err.substr(at + key.size())));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        uint16_t relay_port = 0;
        // Half the round trip in microseconds is ms * 500: 20 ms becomes 10,000 each way.
        Relay relay{c.rtt_ms * 500, c.jitter_ms * 1000, listen_loopback(relay_port), port};
        std::thread t([&relay] { relay.run(); });
        support::Spawn ghow = how;
        ghow.err = dir + "/guest.err";
        const auto start = Clock::now();
        support::Child guest =
            support::spawn({ZOQ_BINARY, "--headless", "--data-dir", ASSETS, "--join",
                            "127.0.0.1:" + std::to_string(relay_port), "--script",
                            dir + "/guest.txt", "--trace", dir + "/guest.trace", FIVE},
                           ghow);
        const auto gs = support::wait_exit(guest, 300'000);
        const auto hs = support::wait_exit(host, 300'000);
        const double wall_ms =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Joining first makes the byte counts readable without a lock, and `relay` must outlive
        // the thread that refers to it.
        t.join();
        ::close(relay.listener);
        if (gs.value_or(-1) != 0 || hs.value_or(-1) != 0) {
            std::printf("%d ms: the game failed (%d, %d)\n%s", c.rtt_ms, gs.value_or(-1),
                        hs.value_or(-1), read_all(how.err).c_str());
            return 1;
        }
        const std::string err = read_all(how.err);
        const size_t at = err.find("input delay ");
        // 12 is the length of "input delay "; the count of `)` - at - 11 keeps the closing
        // bracket. For "input delay 3 (50 ms)" that is 20 - 0 - 11 = 9 characters, "3 (50 ms)".
        const std::string delay = err.substr(at + 12, err.find(')', at) - at - 11);
        const std::string trace = read_all(dir + "/host.trace");
        const double machine_min = last_time_ms(trace) / 60'000;
        // A wait for the other side of a quarter second or more is said
        // ("waiting for player N"), each side for itself.
        const std::string both = err + read_all(dir + "/guest.err");
        int stalls = 0;
        for (const char* line : {"waiting for player 1\n", "waiting for player 2\n"})
            for (size_t i = both.find(line); i != std::string::npos; i = both.find(line, i + 1))
                ++stalls;
        char rtt[32], in[32], out[32], slow[32], waits[32];
        std::snprintf(waits, sizeof waits, "%.1f", stalls / machine_min);
        // Jitter is added from 0 up to `jitter_ms`, so it is shown as a spread of half that: 4
        // prints as +-2.
        std::snprintf(rtt, sizeof rtt, "%d ms +-%d", c.rtt_ms, c.jitter_ms / 2);
        std::snprintf(in, sizeof in, "%.1f KB/min",
                      static_cast<double>(relay.ways[1].bytes) / machine_min / 1000);
        std::snprintf(out, sizeof out, "%.1f KB/min",
                      static_cast<double>(relay.ways[0].bytes) / machine_min / 1000);
        std::snprintf(slow, sizeof slow, "%.2f", wall_ms / (machine_min * 60'000));
        std::printf("%-18s %-14s %-16s %-16s %-12s %-14s %s\n", rtt, delay.c_str(), in, out, slow,
                    waits, trace == read_all(dir + "/guest.trace") ? "same" : "DIFFER");
    }
    return 0;
}
