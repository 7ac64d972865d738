// Two headless processes on 127.0.0.1 play the two-player game over the
// network, each pressing only its own player's keys: both traces and
// records are one, and the record replays to the same trace; a changed
// byte of state is caught within a second, and a peer that dies leaves the
// other paused with its record.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "e2e_helpers.h"
#include "host/net/tcp.h"

namespace {

// ZOQ_SOURCE_DIR is a string literal macro, so one operand has to be made a std::string before +
// can join the two.
const std::string ASSETS = std::string(ZOQ_SOURCE_DIR) + "/assets";
const std::string FIVE = std::string(ZOQ_SOURCE_DIR) + "/tests/fixtures/games/five.txt";
// Real time in milliseconds, not machine time, and the limit of one wait on one child. A test that
// waits for two or three children in turn can take that many times as long.
constexpr int RUN_MS = 60'000;

// Player 1 starts the two-player game, answers questions 1 and 3 right with
// Z (lines 1, then 3: Z is line 1), leaves the results and the program.
const std::string HOST_SCRIPT = "until Ｅnd Programe\nsettle\npress DOWN\nwait 50\npress RETURN\n"
                                "until ／(  1)\nuntil 残り\nsettle\npress Z\n"
                                "until ／(  3)\nuntil 残り\npress Z\n"
                                "until ～ 結果 ～\nsettle\npress RETURN\n"
                                "until Ｅnd Programe\nsettle\npress ESC\n";
// Player 2 answers question 2 with its X (keypad 2) and question 5 with C,
// and sees the results.
const std::string GUEST_SCRIPT = "until ／(  2)\nuntil 残り\npress X\nuntil ／(  5)\nuntil 残り\n"
                                 "press C\nuntil ～ 結果 ～\n";

// One process and the files it writes, all named from dir and name: two sides in one dir need
// different names. The readers open the file anew at each call, so a loop can poll err() while the
// child still runs.
struct Side {
    std::string dir, name;
    support::Child child;
    std::string err() const { return read_text(dir + "/" + name + ".err"); }
    std::string trace() const { return read_text(dir + "/" + name + ".trace"); }
    std::string record() const { return read_text(dir + "/" + name + ".rec"); }
};

// Writes the script, starts the program and returns at once without waiting for it. The caller has
// to wait for the child or kill it.
Side start_side(const std::string& dir, const std::string& name,
                const std::vector<std::string>& net, const std::string& script,
                std::vector<std::string> extra = {}) {
    Side s{dir, name, {}};
    // The script must be on disk before the child starts, since its path is on the command line.
    write_text(dir + "/" + name + ".txt", script);
    std::vector<std::string> argv{ZOQ_BINARY,   "--headless",
                                  "--data-dir", ASSETS,
                                  "--script",   dir + "/" + name + ".txt",
                                  "--trace",    dir + "/" + name + ".trace",
                                  "--record",   dir + "/" + name + ".rec"};
    argv.insert(argv.end(), net.begin(), net.end());
    // These go in last before the question file, so a case may end them with "--" and a question
    // file of its own, which then stands ahead of FIVE.
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(FIVE);
    support::Spawn how;
    how.dir = dir;
    how.out = dir + "/" + name + ".out";
    how.err = dir + "/" + name + ".err";
    s.child = support::spawn(argv, how);
    return s;
}

// The port the host printed it waits on.
uint16_t host_port(const Side& host) {
    // The host is started on port 0, where the system picks a free port, so its standard error is
    // the one place to learn the number.
    const std::string key = "waiting for player 2 on port ";
    // Polls for at most 200 x 25 ms, about 5 s.
    for (int i = 0; i < 200; ++i) {
        const std::string err = host.err();
        if (size_t at = err.find(key); at != std::string::npos)
            return static_cast<uint16_t>(std::stoi(err.substr(at + key.size())));
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // No socket listens on port 0, so 0 tells the caller that the line never came.
    return 0;
}

struct Game {
    Side host, guest;
    // -1 stands for a side that did not end in time, as an exit status is never negative.
    int host_status = -1, guest_status = -1;
};

// Runs one whole game and returns when both sides have ended. The host goes first because the
// guest's command line needs the port it prints. host_extra and guest_extra add options to one
// side only, which is how a test makes the two differ.
Game play(const std::string& dir, std::vector<std::string> host_extra,
          std::vector<std::string> guest_extra, const std::string& guest_script = GUEST_SCRIPT) {
    Game g;
    g.host = start_side(dir, "host", {"--start-time", "1000000", "--host", "127.0.0.1:0"},
                        HOST_SCRIPT, host_extra);
    const uint16_t port = host_port(g.host);
    // ASSERT_NE cannot stand here: it returns without a value, and this function returns a Game.
    // After a failure the code goes on, and the statuses fail as well.
    EXPECT_NE(port, 0) << g.host.err();
    g.guest = start_side(dir, "guest", {"--join", "127.0.0.1:" + std::to_string(port)},
                         guest_script, guest_extra);
    // Waits for one child and kills it when the time is up, so that no process outlives the test.
    // The status is then -1, not that of the kill.
    auto done = [](support::Child& c) {
        auto st = support::wait_exit(c, RUN_MS);
        if (!st) support::kill_child(c);
        return st.value_or(-1);
    };
    // Both already run side by side, so the order of the waits does not change the game.
    g.guest_status = done(g.guest.child);
    g.host_status = done(g.host.child);
    return g;
}

TEST(NetGame, BothSidesAndTheRecordsReplayAreOneGame) {
    // The empty string leaves the option out, so the host settles the delay itself; "120" sets it
    // by hand. *delay is the first character, which is the closing zero, thus false, for the empty
    // string.
    for (const char* delay : {"", "120"}) {
        SCOPED_TRACE(*delay ? std::string("--net-delay ") + delay : "the delay measured");
        // A folder for each pass, or the second would write over the files of the first.
        const std::string dir = work_dir() + "/" + (*delay ? delay : "measured");
        std::filesystem::create_directories(dir);
        std::vector<std::string> extra;
        if (*delay) extra = {"--net-delay", delay};
        Game g = play(dir, extra, {});
        // Both scripts waited for the results (an until that fails is status 3).
        ASSERT_EQ(g.host_status, 0) << g.host.err();
        ASSERT_EQ(g.guest_status, 0) << g.guest.err();
        // The delay is a whole number of frames: 120 ms asked for becomes 7 frames, printed as 124
        // ms, so a frame is about 17.7 ms (124 / 7) and a single one prints as 18 ms.
        EXPECT_NE(g.host.err().find("input delay " +
                                    std::string(*delay ? "124 ms (7 frames)" : "18 ms (1 frame)")),
                  std::string::npos)
            << g.host.err();
        const std::string trace = g.host.trace();
        EXPECT_EQ(g.guest.trace(), trace);
        EXPECT_EQ(g.guest.record(), g.host.record());
        // Both players' keys, player 2's as its keypad keys.
        const std::string record = g.host.record();
        // Z is the host's answer. The guest's script pressed X and C, which stand in the record as
        // KP2 and KP3.
        EXPECT_NE(record.find("down Z"), std::string::npos);
        EXPECT_NE(record.find("down KP2"), std::string::npos);
        EXPECT_NE(record.find("down KP3"), std::string::npos);
        EXPECT_NE(trace.find("exit 0"), std::string::npos);
        const std::string again = dir + "/replay.trace";
        // A record is itself a script, so it goes in through --script with no network option. No
        // --start-time is given either: the record carries its own start-time line.
        RunResult replay = run_zoq({"--headless", "--data-dir", ASSETS, "--script",
                                    dir + "/host.rec", "--trace", again, FIVE},
                                   dir);
        EXPECT_EQ(replay.status, 0) << replay.err;
        EXPECT_EQ(read_text(again), trace);
    }
}

TEST(NetGame, ASpectatorSeesTheSameGame) {
    const std::string dir = work_dir();
    Side host =
        start_side(dir, "host", {"--start-time", "1000000", "--host", "127.0.0.1:0"}, HOST_SCRIPT);
    const uint16_t port = host_port(host);
    ASSERT_NE(port, 0) << host.err();
    const std::string at = "127.0.0.1:" + std::to_string(port);
    // The spectator comes first and waits for the start with the host; its
    // script presses nothing.
    Side watcher = start_side(dir, "watcher", {"--watch", at}, "until ～ 結果 ～\n");
    // The guest must not join before the host has counted the spectator, or the game could start
    // without it. The wait is at most 200 x 25 ms, about 5 s.
    for (int i = 0; i < 200 && host.err().find("a spectator watches") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_NE(host.err().find("zoq: a spectator watches (1 in all)"), std::string::npos)
        << host.err();
    Side guest = start_side(dir, "guest", {"--join", at}, GUEST_SCRIPT);
    // Pointers, because wait_exit and kill_child have to work on the children themselves and not
    // on copies.
    for (support::Child* c : {&guest.child, &host.child, &watcher.child}) {
        auto st = support::wait_exit(*c, RUN_MS);
        if (!st) support::kill_child(*c);
        EXPECT_EQ(st.value_or(-1), 0) << host.err() << watcher.err();
    }
    EXPECT_NE(watcher.err().find("zoq: watching the game, input delay"), std::string::npos);
    EXPECT_EQ(watcher.trace(), host.trace());
    EXPECT_EQ(watcher.record(), host.record());
    EXPECT_EQ(guest.trace(), host.trace());
    // A spectator's script that presses a key ends its run.
    const std::string dir2 = dir + "/pressing";
    // The second game gets its own folder, so its host and watcher do not write over the files
    // compared above.
    std::filesystem::create_directories(dir2);
    Side host2 =
        start_side(dir2, "host", {"--start-time", "1000000", "--host", "127.0.0.1:0"}, HOST_SCRIPT);
    const uint16_t port2 = host_port(host2);
    Side bad = start_side(dir2, "watcher", {"--watch", "127.0.0.1:" + std::to_string(port2)},
                          "press RETURN\n");
    for (int i = 0; i < 200 && host2.err().find("a spectator watches") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    Side guest2 =
        start_side(dir2, "guest", {"--join", "127.0.0.1:" + std::to_string(port2)}, GUEST_SCRIPT);
    for (support::Child* c : {&guest2.child, &host2.child, &bad.child}) {
        auto st = support::wait_exit(*c, RUN_MS);
        if (!st) support::kill_child(*c);
        // Only the spectator fails, with status 2. The two players still end with 0: a spectator
        // that goes does not stop the game.
        EXPECT_EQ(st.value_or(-1), c == &bad.child ? 2 : 0) << bad.err();
    }
    EXPECT_NE(bad.err().find("a spectator presses none"), std::string::npos) << bad.err();
    EXPECT_NE(host2.err().find("zoq: a spectator left"), std::string::npos) << host2.err();
}

TEST(NetGame, AChangedByteOfOneSidesStateStopsBothWithinASecond) {
    const std::string dir = work_dir();
    Game g = play(dir, {}, {"--net-test-corrupt", "3000"});
    // Status 7 is for machines out of step; a peer that is lost or refused gives 6 in the tests
    // below.
    EXPECT_EQ(g.host_status, 7) << g.host.err();
    EXPECT_EQ(g.guest_status, 7) << g.guest.err();
    // The two texts are joined, so the message counts whichever side said it. The 3000 given to
    // the guest is the second 3 named there.
    const std::string both = g.host.err() + g.guest.err();
    EXPECT_NE(both.find("zoq: the two machines went out of step in second 3 of machine time"),
              std::string::npos)
        << both;
    // Each side keeps its record.
    EXPECT_NE(g.host.record().find("start-time 1000000"), std::string::npos);
    EXPECT_NE(g.guest.record().find("start-time 1000000"), std::string::npos);
}

TEST(NetGame, APeerKilledMidQuestionLeavesTheOtherPausedWithItsRecord) {
    const std::string dir = work_dir();
    // Question 2 is on screen at some 2.3 s of machine time.
    Game g = play(dir, {}, {"--net-test-kill", "2400"});
    // A child ended by a signal is reported as 128 plus its number, as a shell does: SIGKILL is 9,
    // so 137. A guest that ended by itself would not pass.
    EXPECT_EQ(g.guest_status, 128 + SIGKILL);
    EXPECT_EQ(g.host_status, 6) << g.host.err();
    EXPECT_NE(g.host.err().find("zoq: player 2 has left (the connection "), std::string::npos)
        << g.host.err();
    // The 2400 ms of the kill show as 0:00:02, the fraction cut off.
    EXPECT_NE(g.host.err().find("at 0:00:02 of machine time; the game is paused, its record kept"),
              std::string::npos)
        << g.host.err();
    const std::string record = g.host.record();
    // The guest answered question 2 before it died, and the host's record must hold that key
    // although the guest wrote nothing more.
    EXPECT_NE(record.find("down KP2"), std::string::npos) << record;
    EXPECT_NE(read_text(dir + "/host.out").find("／(  2)"), std::string::npos);
}

// The guest dies in question 2 and starts again: the host, waiting for it,
// shows it the game so far; it replays it at machine speed and both play on
// to the verdict with one record and one trace.
TEST(NetGame, AGuestKilledComesBackAndTheGameGoesOnToOneRecord) {
    const std::string dir = work_dir();
    Game first;
    // play() does not fit here, as it starts one guest and waits for both sides to end; this host
    // has to outlive its first guest.
    first.host = start_side(dir, "host", {"--start-time", "1000000", "--host", "127.0.0.1:0"},
                            HOST_SCRIPT, {"--net-rejoin-wait", "30"});
    const uint16_t port = host_port(first.host);
    ASSERT_NE(port, 0) << first.host.err();
    const std::string at = "127.0.0.1:" + std::to_string(port);
    // Named "gone" and not "guest", so the files of the killed process stay apart from those of
    // the one that comes back.
    Side gone = start_side(dir, "gone", {"--join", at}, GUEST_SCRIPT, {"--net-test-kill", "2400"});
    // wait_exit gives an optional, and an empty one equals no number, so a wait that runs out
    // fails here too.
    EXPECT_EQ(support::wait_exit(gone.child, RUN_MS), 128 + SIGKILL);
    // The second guest starts only once the host has said that it waits again, for which it has at
    // most 400 x 25 ms, about 10 s.
    for (int i = 0; i < 400 && first.host.err().find("to come back") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_NE(first.host.err().find("zoq: player 2 has left (the connection "), std::string::npos)
        << first.host.err();
    // The port must be the same as before, since the returning guest joins at the address kept in
    // at.
    EXPECT_NE(first.host.err().find("zoq: waiting up to 30 s for player 2 to come back on port " +
                                    std::to_string(port)),
              std::string::npos)
        << first.host.err();
    // Back: the rest of its part, question 2's key already in the game.
    Side back = start_side(dir, "guest", {"--join", at},
                           "until ／(  5)\nuntil 残り\npress C\nuntil ～ 結果 ～\n");
    EXPECT_EQ(support::wait_exit(back.child, RUN_MS), 0) << back.err();
    auto host_status = support::wait_exit(first.host.child, RUN_MS);
    if (!host_status) support::kill_child(first.host.child);
    EXPECT_EQ(host_status.value_or(-1), 0) << first.host.err();
    EXPECT_NE(first.host.err().find("zoq: player 2 is back: the game goes on"), std::string::npos)
        << first.host.err();
    const std::string record = first.host.record();
    // The returning guest joined late and pressed only C, yet its record must be the whole one,
    // byte for byte: it was given the earlier keys as well.
    EXPECT_EQ(back.record(), record);
    EXPECT_EQ(back.trace(), first.host.trace());
    // KP2 came from the killed guest, KP3 from the one that came back and Z from the host, so the
    // record spans the break.
    for (const char* key : {"down KP2", "down KP3", "down Z"})
        EXPECT_NE(record.find(key), std::string::npos) << key << record;
    const std::string again = dir + "/replay.trace";
    RunResult replay = run_zoq(
        {"--headless", "--data-dir", ASSETS, "--script", dir + "/host.rec", "--trace", again, FIVE},
        dir);
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(read_text(again), first.host.trace());
}

// Without --net-rejoin-wait a headless host ends the game when the guest
// goes; with it, a guest that does not come back ends it after the wait.
TEST(NetGame, AHostWaitsForAGuestNoLongerThanItSaid) {
    const std::string dir = work_dir();
    Side host = start_side(dir, "host", {"--start-time", "1000000", "--host", "127.0.0.1:0"},
                           HOST_SCRIPT, {"--net-rejoin-wait", "1"});
    const uint16_t port = host_port(host);
    ASSERT_NE(port, 0) << host.err();
    Side gone = start_side(dir, "gone", {"--join", "127.0.0.1:" + std::to_string(port)},
                           GUEST_SCRIPT, {"--net-test-kill", "2400"});
    EXPECT_EQ(support::wait_exit(gone.child, RUN_MS), 128 + SIGKILL);
    // Much shorter than RUN_MS: a host told to wait 1 s has to be done well within 15 s, and one
    // that waits on without end fails here.
    auto st = support::wait_exit(host.child, 15'000);
    if (!st) support::kill_child(host.child);
    EXPECT_EQ(st.value_or(-1), 6);
    EXPECT_NE(host.err().find("zoq: player 2 did not come back in 1 s; the game ends, its record "
                              "kept"),
              std::string::npos)
        << host.err();
    EXPECT_NE(host.record().find("down KP2"), std::string::npos);
}

// A slow guest (it stands 80 ms each machine second) stalls the host again
// and again: the host raises the delay, both sides switch at the machine
// time it names, and the game is still one.
TEST(NetGame, RepeatedStallsRaiseTheDelayOnBothSidesAtOneTime) {
    const std::string dir = work_dir();
    // 80 ms is more than four frames of about 18 ms, so the one-frame delay measured on this
    // machine cannot hide the guest's pauses.
    Game g = play(dir, {}, {"--net-test-lag", "80"});
    ASSERT_EQ(g.host_status, 0) << g.host.err();
    ASSERT_EQ(g.guest_status, 0) << g.guest.err();
    // Collects every line about a raise, in order, so the two sides can be compared as one string.
    // The search goes on from at + 1, or it would find the same place for ever.
    auto raises = [](const std::string& err) {
        std::string out;
        for (size_t at = err.find("zoq: input delay raised to "); at != std::string::npos;
             at = err.find("zoq: input delay raised to ", at + 1))
            out += err.substr(at, err.find('\n', at) - at + 1);
        return out;
    };
    const std::string said = raises(g.host.err());
    // 35 ms is two frames, one more than the 18 ms the game starts with.
    EXPECT_NE(said.find("zoq: input delay raised to 35 ms from 0:00:0"), std::string::npos)
        << g.host.err();
    // The lines also name the machine time of the switch, so equal text means the same raises at
    // the same times on both sides.
    EXPECT_EQ(raises(g.guest.err()), said) << g.guest.err();
    EXPECT_EQ(g.guest.trace(), g.host.trace());
    EXPECT_EQ(g.guest.record(), g.host.record());
    const std::string again = dir + "/replay.trace";
    RunResult replay = run_zoq(
        {"--headless", "--data-dir", ASSETS, "--script", dir + "/host.rec", "--trace", again, FIVE},
        dir);
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(read_text(again), g.host.trace());
}

TEST(NetGame, DifferentGamesAreRefusedNamingWhatDiffers) {
    struct Case {
        const char* what;
        // Given to the guest alone; the host keeps the defaults and its start time of 1000000.
        std::vector<std::string> guest_extra;
        // Part of the host's message, in which "here" is the host's own value and "there" the
        // guest's.
        const char* why;
    };
    const Case cases[] = {
        {"another language", {"--lang", "en"}, "language ja here, en there"},
        {"another machine class", {"--machine", "8mhz"}, "machine class 10mhz here, 8mhz there"},
        {"another start time", {"--start-time", "1000001"}, "start time 1000000.000000000 here"},
        // The options end; the guest's question file is another one.
        {"another question file",
         {"--", std::string(ZOQ_SOURCE_DIR) + "/tests/fixtures/games/sixty.txt"},
         "question file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is named after the option without its dashes: "--lang" gives "lang". For "--"
        // nothing is left, and the case runs in the work folder itself.
        const std::string dir = work_dir() + "/" + c.guest_extra[0].substr(2);
        std::filesystem::create_directories(dir);
        Game g = play(dir, {}, c.guest_extra);
        EXPECT_EQ(g.host_status, 6);
        EXPECT_EQ(g.guest_status, 6);
        EXPECT_NE(g.host.err().find(c.why), std::string::npos) << g.host.err();
        EXPECT_NE(g.guest.err().find("the games differ"), std::string::npos) << g.guest.err();
        // The refusal comes before the game starts, so the host has not made its trace.
        EXPECT_FALSE(std::filesystem::exists(dir + "/host.trace"));
    }
}

TEST(NetGame, AScriptPressingTheOtherPlayersKeyEndsItsRun) {
    const std::string dir = work_dir();
    // The guest's script ends after this one key, long before the results, and the game must still
    // run to its end for the host.
    Game g = play(dir, {}, {}, "until ／(  1)\nuntil 残り\npress KP1\n"); // fine: player 2's
    EXPECT_EQ(g.host_status, 0) << g.host.err();
    const std::string dir2 = dir + "/bad";
    std::filesystem::create_directories(dir2);
    Game bad = play(dir2, {}, {}, "until ／(  1)\npress F1\n");
    EXPECT_EQ(bad.guest_status, 2) << bad.guest.err();
    EXPECT_NE(bad.guest.err().find("the script presses F1, which is not a key of player 2"),
              std::string::npos)
        << bad.guest.err();
    // The guest says goodbye before it ends, so the host reports "left the game" and not a broken
    // connection, though the status is the same 6.
    EXPECT_EQ(bad.host_status, 6);
    EXPECT_NE(bad.host.err().find("player 2 has left (left the game)"), std::string::npos)
        << bad.host.err();
}

} // namespace

namespace {

// The test as the guest: a hello that matches, the pings answered, then
// what the case sends; the host must cut it off (or find it gone) and say why.
std::string fnv1a(const std::string& bytes) {
    // FNV-1a in 64 bits: each byte is mixed in with xor, then multiplied, and overflow wraps as
    // unsigned arithmetic does. It has to agree with the host's own hash of the question file, or
    // the hello is refused.
    uint64_t h = 0xCBF29CE484222325ull;
    // unsigned char matters: as a signed char, a byte of 0x80 or more would set all the upper bits
    // of h as well.
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001B3ull;
    return std::to_string(h);
}

TEST(NetGame, AHostilePeerIsCutOffWithAMessage) {
    // The hello must carry the version of the program under test, so it is asked for it. The first
    // four characters are skipped and the line end left out: in "zoq 1.2\n" the newline is at 7,
    // and 7 - 4 = 3 characters give "1.2".
    const std::string version = [] {
        RunResult r = run_zoq({"--version"}, ".");
        return r.out.substr(4, r.out.find('\n') - 4);
    }();
    struct Case {
        const char* what;
        std::vector<net::Message> then; // after the start
        std::vector<uint8_t> raw;       // bytes after those
        const char* says;
    };
    // The numbers in the messages follow from the bytes sent: 0x29 is 41, and 00 10 00 00 read
    // lowest byte first is 0x1000, or 4096. The key at 150'000'000 comes after all inputs up to
    // 200'000'000 were called complete. The last case sends nothing, so only its silence can end
    // it.
    const Case cases[] = {
        {"player 1's key",
         {net::Key{100'000'000, 0x29, true}},
         {},
         "was cut off: a key change of scan code 41, not player 2's"},
        {"an oversized message",
         {},
         {0x00, 0x10, 0x00, 0x00},
         "was cut off: a message of 4096 bytes, more than 96"},
        {"a second hello", {net::Hello{}}, {}, "was cut off: a second hello"},
        {"keys back in time",
         {net::Complete{200'000'000}, net::Key{150'000'000, 0x4A, true}},
         {},
         "at or before the inputs said complete"},
        {"a flood of pings",
         std::vector<net::Message>(1500, net::Ping{1, 2}),
         {},
         "a flood of messages"},
        {"nothing more, for 5 s", {}, {}, "player 2 has left (silent for 5 s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance from the start of the array is the case's index, so the folders are 0, 1, 2
        // and so on.
        const std::string dir = work_dir() + "/" + std::to_string(&c - cases);
        std::filesystem::create_directories(dir);
        Side host = start_side(dir, "host", {"--start-time", "1000000", "--host", "127.0.0.1:0"},
                               HOST_SCRIPT);
        const uint16_t port = host_port(host);
        ASSERT_NE(port, 0) << host.err();
        std::string why;
        auto conn = net::connect_to({"127.0.0.1", port}, 5000, why);
        ASSERT_TRUE(conn) << why;
        net::Hello hello;
        hello.role = net::Role::guest;
        hello.question_hash = std::stoull(fnv1a(read_text(FIVE)));
        hello.program_version = version;
        conn->send(hello);
        bool started = false;
        // Ends at the start message, after 200 rounds, or as soon as pump reports false; the
        // ASSERT below tells the first from the others.
        for (int i = 0; i < 200 && !started && conn->pump(50);)
            while (auto m = conn->next()) {
                // The pong has to return the ping's own seq and stamp.
                if (const auto* p = std::get_if<net::Ping>(&*m))
                    conn->send(net::Pong{p->seq, p->stamp});
                if (std::holds_alternative<net::Start>(*m)) started = true;
            }
        ASSERT_TRUE(started) << host.err();
        for (const net::Message& m : c.then) conn->send(m);
        if (!c.raw.empty()) {
            std::vector<uint8_t> bytes = c.raw;
            // Zeros follow the four length bytes, so the host gets more than a bare length but far
            // less than the 4096 bytes it announces.
            bytes.resize(64, 0);
            // Straight to the socket: the connection would refuse to frame it.
            conn->send_raw(bytes);
        }
        // Read on (the host's goodbye) without answering anything.
        for (int i = 0; i < 160 && conn->pump(50);)
            while (conn->next()) {
            }
        auto st = support::wait_exit(host.child, 15'000);
        if (!st) support::kill_child(host.child);
        // However the peer misbehaves, the host ends in order with the status for a lost player,
        // neither by a signal nor by hanging.
        EXPECT_EQ(st.value_or(-1), 6);
        EXPECT_NE(host.err().find(c.says), std::string::npos) << host.err();
        // True only for the silent case. The newline in the text matters: without it the earlier
        // "waiting for player 2 on port" line would match too.
        if (c.then.empty() && c.raw.empty()) {
            EXPECT_NE(host.err().find("zoq: waiting for player 2\n"), std::string::npos);
        }
        // Its record is kept.
        EXPECT_NE(host.record().find("start-time 1000000"), std::string::npos);
    }
}

} // namespace
