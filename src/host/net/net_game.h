// The two-player game over a connection, on a machine: the handshake, then
// the lockstep on the machine's clock (its own wake-up slot). A host hands
// it its side's key changes and applies the merged timeline's; it needs
// nothing of the host but those two and a way to end the run.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/net/lockstep.h"
#include "host/net/tcp.h"
#include "host/net/wire.h"
#include "pc98/machine.h"

namespace net {

// Exit statuses of a network game that did not end by itself.
constexpr int STATUS_PEER_GONE = 6;   // could not start, or the other side left or was cut off
constexpr int STATUS_OUT_OF_STEP = 7; // the two machines' digests differed

// Silent this long, the other side is taken as gone.
constexpr uint64_t SILENCE_NS = 5'000'000'000;
constexpr int PINGS = 5;
// More messages than this in a second of wall time that move nothing on.
constexpr int IDLE_MESSAGES_PER_SECOND = 1000;
// Spectators a host takes, and the key changes it keeps to show one the
// game so far.
constexpr size_t WATCHERS_MAX = 4;
constexpr size_t HISTORY_MAX = 1u << 20;
// A wait for the other side this long is a stall; this many within the
// window raise the delay by a frame (the host decides, at most every
// RAISE_EVERY_NS).
constexpr uint64_t STALL_NS = 30'000'000;
constexpr size_t STALLS_TO_RAISE = 3;
constexpr uint64_t STALL_WINDOW_NS = 10'000'000'000;
constexpr uint64_t RAISE_EVERY_NS = 2'000'000'000;
constexpr uint64_t RAISE_AHEAD_NS = 1'000'000'000; // machine time

struct NetOptions {
    Role role = Role::host;
    Endpoint endpoint;
    std::optional<uint64_t> delay_ns;    // --net-delay
    uint64_t corrupt_at_ns = UINT64_MAX; // tests: one byte of state changed here
    uint64_t kill_at_ns = UINT64_MAX;    // tests: this side dies here, as if it crashed
    uint64_t lag_ns = 0;                 // tests: this side stands this long each machine second
    // The host's wait for a guest who left to come back (0: the game ends;
    // UINT64_MAX: until the player ends it).
    uint64_t rejoin_wait_ns = 0;
    // The way to the other player when it is not TCP (the page's data
    // channel, open already): no endpoint then.
    std::function<std::unique_ptr<Transport>()> transport;
    // A host's spectators when they do not come by TCP (the page's watch
    // links): polled while the game is on, the way to one that has come or
    // nullptr.
    std::function<std::unique_ptr<Transport>()> watcher;
};

// What differs between two hellos, as a message's end ("" when nothing).
std::string hello_differences(const Hello& ours, const Hello& theirs);

class NetGame {
  public:
    // What the game tells its user (whole lines), and how it ends the run:
    // stop never returns (it throws the machine's switch-off).
    std::function<void(const std::string&)> say;
    std::function<void(pc98::Machine&, int status, const std::string& why)> stop;
    // A change of the merged timeline that comes due now.
    std::function<void(pc98::Machine&, const KeyChange&)> apply;
    // Whether the user asked the run to end (a signal), polled while waiting.
    std::function<int()> interrupted;
    // A live host's wait for the other side's inputs: when set, the
    // connection is polled without waiting and this is called in between,
    // briefly (a window takes its input meanwhile); `waiting` is what to
    // show once the wait is long enough to be seen ("" before). turn_came()
    // comes when the wait that showed it ends.
    std::function<void(pc98::Machine&, const std::string& waiting)> wait_turn;
    std::function<void(pc98::Machine&)> turn_came;
    // The machine's wake-up slot of the lockstep, past the runner's (0), the
    // paced core's (1) and the key timeline's (2).
    pc98::WakeSlot slot = 3;

    // Connects (host: waits for a guest), exchanges hellos and agrees the
    // delay. ours.start_time_ns becomes the host's when the guest gave none.
    // False with a message said.
    bool connect(const NetOptions& o, Hello& ours);
    uint64_t delay_ns() const { return delay_ns_; }
    Player player() const { return lockstep_->self(); }
    bool watching() const { return options_.role == Role::spectator; }
    // The player ended the wait for a guest who left (ESC).
    bool ended_by_player() const { return give_up_; }

    void start(pc98::Machine& m);
    // A key of this side at the machine's now: false when it is not this
    // player's (nothing is sent).
    bool local_key(pc98::Machine& m, bool down, uint8_t scan);
    void wake(pc98::Machine& m);
    // While this side's machine stands still (a pause), the two sides go on
    // hearing from each other: a pause is no silence. Never ends the run.
    void keep_alive();
    // While the machine stands still on this side (paused): the other
    // side's messages taken and the connection kept alive.
    void idle(pc98::Machine& m) { pump(m, 0); }
    // The program ended on this side: says goodbye and waits a little for
    // the other's, so that its last digests are compared.
    void finish(pc98::Machine& m, Reason why);

    uint64_t bytes_in() const { return conn_.bytes_in(); }
    uint64_t bytes_out() const { return conn_.bytes_out(); }

  private:
    struct Watcher {
        Connection conn;
        Order order;
    };
    NetOptions options_;
    Hello ours_;
    std::optional<Listener> listener_; // the host's, open for spectators
    std::vector<Watcher> watchers_;
    std::vector<KeyChange> history_; // the merged timeline so far, for a spectator
    uint64_t watch_complete_ = 0;
    std::optional<Message> pending_hello_;
    Connection conn_;
    std::optional<Order> order_;
    std::optional<Lockstep> lockstep_;
    uint64_t delay_ns_ = 0;
    uint64_t sent_complete_ = 0;
    bool sent_any_complete_ = false; // an advance counts from a full completion
    uint32_t next_second_ = 1;
    bool peer_ended_ = false;
    bool corrupted_ = false;
    uint64_t idle_window_ = 0;
    int idle_count_ = 0;
    uint64_t last_sent_wall_ = 0;
    bool rejoining_ = false;      // the host waits for its guest to come back
    bool give_up_ = false;        // ... and its player ended the wait (ESC)
    uint64_t rejoin_floor_ = 0;   // the guest's keys go after this when it is back
    std::deque<uint64_t> stalls_; // wall times of the recent stalls
    uint64_t last_raise_wall_ = 0;

    bool takes_watchers() const { return listener_ || options_.watcher; }
    std::string peer_name() const;
    std::string out_of_step(const Mismatch& bad) const;
    bool handshake(Hello& ours, std::string& why);
    bool welcome_watcher(Connection&& c, const Hello& theirs);
    void accept_watchers();
    void tell_watchers(const Message& m);
    std::optional<Message> receive(int timeout_ms, std::string& why);
    void send(pc98::Machine* m, const Message& msg);
    void pump(pc98::Machine& m, int timeout_ms);
    void take(pc98::Machine& m, const Message& msg);
    [[noreturn]] void end(pc98::Machine& m, int status, const std::string& why);
    // The other side left: the host may wait for it to come back (and
    // returns once it has), else the run ends.
    void gone(pc98::Machine& m, const std::string& how);
    void wait_rejoin(pc98::Machine& m);
    bool take_back(Connection&& c);
    [[noreturn]] void cut_off(pc98::Machine& m, const std::string& why);
    void send_complete(pc98::Machine& m, bool waiting = false);
    void stalled(pc98::Machine& m);
    void arm(pc98::Machine& m);
};

} // namespace net
