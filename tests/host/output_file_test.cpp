// The one writer of every output, in each of its modes, against what may
// stand under the name: nothing, an older file, a file the run reads, a
// planted link, a folder, a device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/io/output_file.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact. A name that cannot be opened yields an empty string, the same
// as an empty file, so existence has to be checked separately.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

enum class Before { nothing, older, input, link_to_file, dangling_link, folder };

// Each row gets a folder built anew and one open; where that succeeds, a write and a commit must
// leave exactly "new" under the name.
TEST(OutputFile, EachModeAgainstWhatStandsUnderTheName) {
    // The process id keeps test processes running at the same time out of each other's folders.
    const fs::path dir = fs::path(testing::TempDir()) / ("zoq-out-" + std::to_string(getpid()));
    struct Case {
        host::OutputMode mode;
        Before before;
        bool opens;
        const char* why; // when it does not
    } cases[] = {
        {host::OutputMode::replace, Before::nothing, true, ""},
        {host::OutputMode::replace, Before::older, true, ""},
        {host::OutputMode::replace, Before::input, false, "is a file this run reads"},
        {host::OutputMode::replace, Before::link_to_file, false, "is a symbolic link"},
        {host::OutputMode::replace, Before::dangling_link, false, "is a symbolic link"},
        {host::OutputMode::replace, Before::folder, false, "Is a directory"},
        {host::OutputMode::live, Before::older, true, ""},
        {host::OutputMode::live, Before::input, false, "is a file this run reads"},
        {host::OutputMode::live, Before::link_to_file, false, "is a symbolic link"},
        {host::OutputMode::live, Before::dangling_link, false, "is a symbolic link"},
        {host::OutputMode::fresh, Before::nothing, true, ""},
        {host::OutputMode::fresh, Before::older, false, "File exists"},
        {host::OutputMode::fresh, Before::dangling_link, false, "File exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + "/" +
                     std::to_string(static_cast<int>(c.before)));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path out = dir / "out.txt", victim = dir / "victim.txt";
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the writer is opened. The older and input cases rely on the same.
        std::ofstream(victim) << "victim";
        host::FileIds inputs;
        switch (c.before) {
        case Before::nothing: break;
        case Before::older: std::ofstream(out) << "older"; break;
        case Before::input:
            std::ofstream(out) << "read";
            inputs.add(out.string());
            break;
        case Before::link_to_file: fs::create_symlink(victim, out); break;
        // The target does not exist. A writer that followed the link would create made.txt, which
        // is looked for after each row.
        case Before::dangling_link: fs::create_symlink(dir / "made.txt", out); break;
        case Before::folder: fs::create_directories(out); break;
        }
        host::OutputFile f;
        std::string why;
        ASSERT_EQ(f.open(out.string(), c.mode, inputs, why), c.opens) << why;
        if (!c.opens) {
            // Only a part of the message is matched, so the writer may put more around it.
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        } else {
            f.write("new");
            // Only replace and fresh are held to this: with nothing there before, the name must
            // still be absent after the write; with an older file, it must still exist.
            if (c.mode != host::OutputMode::live) {
                // Until the commit the name still holds what it held.
                EXPECT_EQ(fs::exists(out), c.before != Before::nothing);
            }
            ASSERT_TRUE(f.commit(why)) << why;
            EXPECT_EQ(slurp(out), "new");
        }
        EXPECT_EQ(slurp(victim), "victim");
        EXPECT_FALSE(fs::exists(dir / "made.txt"));
        // f is still alive here, so a name with ".part-" must be gone once the commit or the
        // refused open returns, not just after the destructor.
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos);
    }
    fs::remove_all(dir);
}

TEST(OutputFile, DiscardedOrFailedTheOlderFileStays) {
    const fs::path dir = fs::path(testing::TempDir()) / ("zoq-out2-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path out = dir / "out.txt";
    std::ofstream(out) << "older";
    host::FileIds none;
    std::string why;
    {
        host::OutputFile f; // dropped without a commit, as by an error
        ASSERT_TRUE(f.open(out.string(), host::OutputMode::replace, none, why)) << why;
        f.write(std::string(200000, 'x'));
    }
    // The inner block has ended, so f's destructor has run. It must drop the 200000 bytes instead
    // of putting them in place.
    EXPECT_EQ(slurp(out), "older");
    host::OutputFile full;
    // On Linux, writes to /dev/full fail with ENOSPC. The open itself succeeds, so the failure has
    // to come out of commit, with the system's own text.
    ASSERT_TRUE(full.open("/dev/full", host::OutputMode::replace, none, why)) << why;
    full.write(std::string(200000, 'x'));
    EXPECT_FALSE(full.commit(why));
    EXPECT_EQ(why, std::strerror(ENOSPC));
    // The one entry is out.txt: neither writer left a file of its own beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
    fs::remove_all(dir);
}

// Placed early, as a record that must outlive a killed run: the new file
// replaces the older at once, what follows goes into it, and a run that
// ends without a commit leaves it; a FIFO planted meanwhile is not written.
TEST(OutputFile, PlacedItReplacesTheOlderAtOnceAndGoesOnThere) {
    const fs::path dir = fs::path(testing::TempDir()) / ("zoq-out3-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path out = dir / "game.txt";
    std::ofstream(out) << "older";
    host::FileIds none;
    std::string why;
    {
        host::OutputFile f;
        ASSERT_TRUE(f.open(out.string(), host::OutputMode::replace, none, why)) << why;
        f.write("first\n");
        EXPECT_EQ(slurp(out), "older");
        ASSERT_TRUE(f.place(why)) << why;
        EXPECT_EQ(slurp(out), "first\n");
        f.write("next\n");
        // Without the flush the second line could still sit in a buffer, and reading the file by
        // name would miss it.
        ASSERT_TRUE(f.flush());
        EXPECT_EQ(slurp(out), "first\nnext\n");
    }
    EXPECT_EQ(slurp(out), "first\nnext\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);

    host::OutputFile g;
    ASSERT_TRUE(g.open(out.string(), host::OutputMode::replace, none, why)) << why;
    // g was opened while a regular file stood here. The name then becomes a FIFO, so place has to
    // look again and not rely on what open found; a plain blocking open of a FIFO for writing
    // would hang without a reader.
    fs::remove(out);
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    EXPECT_FALSE(g.place(why));
    g.discard();
    EXPECT_TRUE(fs::is_fifo(out));
    fs::remove_all(dir);
}

} // namespace
