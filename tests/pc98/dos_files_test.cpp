// Files through DOS: text and binary streams, handles, the data folders and
// names matched as DOS matched them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "machine_test.h"
#include "platform.h"

namespace {

using namespace machine_test;

TEST_F(MachineTest, TextStreamsFollowDosTextMode) {
    std::string path = file("t.txt", "ab\r\nc\rd\x1A"
                                     "ef");
    pc::FILE* f = pc::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string got;
    for (int c; (c = pc::fgetc(f)) != EOF;) got += static_cast<char>(c);
    EXPECT_EQ(got, "ab\nc\rd");
    EXPECT_EQ(pc::fgetc(f), EOF);
    // The stream counts the bytes it hands out (what zoq-check goes by):
    // CR LF as one, none at the end, on across a move back.
    EXPECT_EQ(f->stream_bytes, 6u);
    pc::fpos_t start = 0;
    ASSERT_EQ(pc::fsetpos(f, &start), 0);
    char buf[8] = "zzzzzzz";
    EXPECT_EQ(pc::fgets(buf, 3, f), buf);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(pc::fgets(buf, 8, f), buf);
    EXPECT_STREQ(buf, "\n");
    pc::fpos_t mark;
    pc::fgetpos(f, &mark);
    EXPECT_EQ(pc::fgetc(f), 'c');
    pc::fsetpos(f, &mark);
    EXPECT_EQ(pc::fgetc(f), 'c');
    EXPECT_EQ(f->stream_bytes, 11u);
    pc::fclose(f);

    f = pc::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 2; ++i) pc::fgetc(f);
    EXPECT_EQ(pc::fgetc(f), '\r');
    pc::fclose(f);
}

TEST_F(MachineTest, FgetsAtTheEndLeavesTheBufferAlone) {
    pc::FILE* f = pc::fopen(file("e.txt", "x").c_str(), "r");
    char buf[4] = {'a', 'b', 'c', 0};
    EXPECT_EQ(pc::fgets(buf, 4, f), buf);
    EXPECT_EQ(pc::fgets(buf + 1, 3, f), nullptr);
    EXPECT_STREQ(buf, "x");
    pc::fclose(f);
}

TEST_F(MachineTest, HandleReadsLandInPlanesAndShareTheStreamPosition) {
    std::string path = file("p.pc", std::string("PC") + std::string(10, '\x11') + "\x22\x33");
    pc::FILE* f = pc::fopen(path.c_str(), "r");
    pc::fgetc(f);
    pc::fgetc(f);
    EXPECT_EQ(pc::dos_read(pc::fileno(f), SEG_PLANE_RED, 0x7FFE, 4), 4);
    EXPECT_EQ(m->gfx.planes[0][1][0x7FFE], 0x11);
    EXPECT_EQ(m->gfx.planes[0][1][0x7FFF], 0x11);
    EXPECT_EQ(m->gfx.planes[0][2][0], 0x11); // on into the next window, as linear memory does
    EXPECT_EQ(pc::dos_read(pc::fileno(f), SEG_PLANE_BLUE, 0, 100), 8);
    EXPECT_EQ(plane(0, 7), 0x33);
    EXPECT_EQ(pc::dos_read(pc::fileno(f), SEG_PLANE_BLUE, 0, 100), 0);
    EXPECT_EQ(f->stream_bytes, 2u) << "what the handle reads is not the stream's";
    pc::fclose(f);
    EXPECT_EQ(pc::dos_read(5, SEG_PLANE_BLUE, 0, 1), 0); // closed
}

// A handle's read lands as the same bytes written one by one would: the
// offset wrapping in its segment, the address at the top of memory, on from
// a plane into memory, through the charger; and the picture shown counts as
// changed exactly when one of those writes would have changed it.
TEST_F(MachineTest, HandleReadsLandAsByteWritesWould) {
    struct Case {
        const char* what;
        uint16_t seg, off;
        uint8_t charger, access_page;
        bool twice; // the same bytes again: nothing changes
    };
    const Case cases[] = {
        {"wraps in its segment", 0x1000, 0xFFE0, GRCG_OFF, 0, false},
        {"wraps at the top of memory", 0xFFFF, 0x0000, GRCG_OFF, 0, false},
        {"from a plane into memory", SEG_PLANE_GREEN, 0x7FF0, GRCG_OFF, 0, false},
        {"into the page not shown", SEG_PLANE_BLUE, 0x100, GRCG_OFF, 1, false},
        {"the same bytes again", SEG_PLANE_RED, 0x100, GRCG_OFF, 0, true},
        {"through the charger", SEG_PLANE_BLUE, 0x200, GRCG_RMW, 0, false},
    };
    std::string bytes;
    for (int i = 0; i < 0x40; ++i) bytes += static_cast<char>(i * 7 + 1);
    const std::string path = file("b.bin", bytes);
    struct State {
        std::vector<uint8_t> memory;
        Graphics gfx;
        bool changed;
    };
    auto run = [&](const Case& c, bool by_bytes) {
        boot();
        pc::outp(PORT_ACCESS_PAGE, c.access_page);
        pc::outp(GRCG_MODE, c.charger);
        for (int t : {0x0F, 0xF0, 0x3C, 0xFF}) pc::outp(GRCG_TILE, static_cast<uint8_t>(t));
        uint64_t before = 0;
        for (int pass = 0; pass < (c.twice ? 2 : 1); ++pass) {
            before = m->visible_changes;
            if (by_bytes) {
                for (size_t i = 0; i < bytes.size(); ++i)
                    pc::pokeb(c.seg, static_cast<uint16_t>(c.off + i),
                              static_cast<uint8_t>(bytes[i]));
            } else {
                const int16_t h = pc::dos_open(path.c_str());
                EXPECT_EQ(pc::dos_read(h, c.seg, c.off, 0x40), 0x40);
                pc::dos_close(h);
            }
        }
        return State{std::vector<uint8_t>(m->memory.get(), m->memory.get() + MEMORY_BYTES), m->gfx,
                     m->visible_changes != before};
    };
    for (const Case& c : cases) {
        const State read = run(c, false), written = run(c, true);
        EXPECT_TRUE(read.memory == written.memory) << c.what;
        EXPECT_TRUE(read.gfx.planes == written.gfx.planes) << c.what;
        EXPECT_EQ(read.changed, written.changed) << c.what;
    }
}

TEST_F(MachineTest, OnlyRegularFilesOpenAndHandlesRunOut) {
    EXPECT_EQ(pc::fopen(dir.string().c_str(), "r"), nullptr);
    EXPECT_EQ(pc::fopen((dir / "missing").string().c_str(), "r"), nullptr);
    EXPECT_EQ(pc::fopen("", "r"), nullptr);
    std::string path = file("x", "x");
    EXPECT_EQ(pc::fopen(path.c_str(), "w"), nullptr);
    std::vector<int16_t> open;
    for (int i = 0; i < 40; ++i) {
        int16_t h = pc::dos_open(path.c_str());
        if (h < 0) break;
        open.push_back(h);
    }
    EXPECT_EQ(open.size(), static_cast<size_t>(DOS_MAX_HANDLES - DOS_FIRST_HANDLE));
    for (int16_t h : open) pc::dos_close(h);
    EXPECT_GE(pc::dos_open(path.c_str()), DOS_FIRST_HANDLE);
}

TEST_F(MachineTest, DataFilesAreFoundInTheDataFoldersByTheirNamesOnly) {
    for (const char* d : {"first", "second", "second/zoq2.pc"})
        std::filesystem::create_directories(dir / d);
    file("first/zoq.ep", "1");
    file("second/zoq.ep", "2");
    file("second/ZOQ1.PC", "3");
    file("second/other", "x");
    config.data_dirs = {(dir / "first").string(), "", (dir / "second").string()};
    config.data_names = {"zoq.ep", "zoq1.pc", "zoq2.pc", "zoq3.pc"};
    boot();
    struct Case {
        const char* name;
        int first_byte; // EOF: does not open
    } cases[] = {{"zoq.ep", '1'},  {"zoq1.pc", '3'}, {"zoq2.pc", EOF},
                 {"zoq3.pc", EOF}, {"zoq3.pc", EOF}, {"other", EOF}};
    for (const Case& c : cases) {
        pc::FILE* f = pc::fopen(c.name, "r");
        EXPECT_EQ(f ? pc::fgetc(f) : EOF, c.first_byte) << c.name;
        if (f) pc::fclose(f);
    }
    // Said once per file, naming every folder looked in; a folder is no file.
    ASSERT_EQ(host.errors.size(), 2u);
    EXPECT_EQ(host.errors[0],
              "zoq: data file zoq2.pc is unusable (" + (dir / "second/zoq2.pc").string() +
                  ": Is a directory; looked in the current folder, " + (dir / "first").string() +
                  ", " + (dir / "second").string() + "); going on without it\n");
    EXPECT_NE(host.errors[1].find("data file zoq3.pc is missing"), std::string::npos);
    EXPECT_EQ(m->dos.failed_open, "other: No such file or directory");
}

// DOS found ZOQ1.PC when asked for zoq1.pc: names match without regard to
// the case of A-Z, part by part, and the exact name wins.
TEST_F(MachineTest, NamesMatchAsOnDosExactNameFirst) {
    std::filesystem::create_directories(dir / "Sub");
    file("UPPER.TXT", "u");
    file("exact.txt", "e");
    file("EXACT.TXT", "E");
    file("Sub/Inner.Txt", "i");
    file("\xC3\xA9.txt", "x"); // é: only A-Z fold, as on the machine
    std::filesystem::create_directories(dir / "folder");
    struct Case {
        const char* name;
        int first_byte;
        const char* why; // in failed_open when it does not open
    } cases[] = {
        {"upper.txt", 'u', ""},
        {"UPPER.TXT", 'u', ""},
        {"Upper.Txt", 'u', ""},
        {"exact.txt", 'e', ""},
        {"EXACT.TXT", 'E', ""},
        {"Exact.txt", 'E', ""},
        {"sub/inner.txt", 'i', ""},
        {"SUB/INNER.TXT", 'i', ""},
        {"\xC3\x89.txt", EOF, "No such file or directory"},
        {"UPPER.TXT/x", EOF, "Not a directory"},
        {"nothing.txt", EOF, "No such file or directory"},
        {"FOLDER", EOF, "Is a directory"},
    };
    for (const Case& c : cases) {
        m->dos.failed_open.clear();
        std::string path = (dir / c.name).string();
        pc::FILE* f = pc::fopen(path.c_str(), "r");
        EXPECT_EQ(f ? pc::fgetc(f) : EOF, c.first_byte) << c.name;
        if (f) pc::fclose(f);
        EXPECT_EQ(m->dos.failed_open, *c.why ? path + ": " + c.why : "") << c.name;
    }
}

// A folder's names are listed once while it stands still, and anew when a
// file comes or goes: the run's own outputs are found by any case of their
// names, a removed file is no longer matched.
TEST_F(MachineTest, NamesMatchTheFolderAsItIsNow) {
    const std::filesystem::path old = dir / "old";
    std::filesystem::create_directories(old);
    file("old/Q.TXT", "q");
    const auto settle = [&] {
        std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() -
                                                  std::chrono::minutes(1));
    };
    settle();
    const std::string folder = old.string() + "/";
    EXPECT_EQ(dos_host_path(folder + "q.txt"), folder + "Q.TXT");
    EXPECT_EQ(dos_host_path(folder + "r.txt"), folder + "r.txt"); // none, as given
    file("old/R.TXT", "r");
    EXPECT_EQ(dos_host_path(folder + "r.txt"), folder + "R.TXT");
    settle();
    EXPECT_EQ(dos_host_path(folder + "r.txt"), folder + "R.TXT");
    std::filesystem::remove(old / "R.TXT");
    settle();
    EXPECT_EQ(dos_host_path(folder + "r.txt"), folder + "r.txt");
    EXPECT_EQ(dos_host_path(folder + "Q.txt"), folder + "Q.TXT");
}

TEST_F(MachineTest, Utf8TextFilesReachTheProgramAsShiftJis) {
    std::string path = file("q.txt", "\xEF\xBB\xBF"
                                     "A:1,\n@:日本?,1,0,ｱ,b,c;\n@:😀,1;\n");
    pc::FILE* f = pc::fopen(path.c_str(), "r");
    std::string got;
    for (int c; (c = pc::fgetc(f)) != EOF;) got += static_cast<char>(c);
    pc::fclose(f);
    EXPECT_EQ(got, "A:1,\n@:\x93\xFA\x96\x7B?,1,0,\xB1,b,c;\n@:\x81\xAC,1;\n");
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("q.txt:3:"), std::string::npos);
    pc::fclose(pc::fopen(path.c_str(), "r")); // warned once a run
    EXPECT_EQ(host.errors.size(), 1u);

    std::string sjis = file("s.txt", "@:\x93\xFA\x96\x7B,1;");
    f = pc::fopen(sjis.c_str(), "r");
    EXPECT_EQ(pc::fgetc(f), '@');
    pc::fgetc(f);
    EXPECT_EQ(pc::fgetc(f), 0x93);
    pc::fclose(f);
}

// Every open of a file reads one copy of its bytes, read once a run while
// the file stays as it was; a file changed since is read anew, and an open
// made before keeps what it read.
TEST_F(MachineTest, OpensOfAFileShareOneReadUntilTheFileChanges) {
    const std::string path = file("a.bin", "abc");
    const int16_t h1 = pc::dos_open(path.c_str()), h2 = pc::dos_open(path.c_str());
    ASSERT_GE(h1, 0);
    ASSERT_GE(h2, 0);
    const auto first = dos_file(*m, h1)->bytes;
    EXPECT_EQ(dos_file(*m, h2)->bytes, first);
    pc::dos_close(h2);
    pc::dos_close(h1);
    const int16_t h3 = pc::dos_open(path.c_str());
    EXPECT_EQ(dos_file(*m, h3)->bytes, first); // closed, still the one read

    const auto written = std::filesystem::last_write_time(path);
    file("a.bin", "xyz");
    std::filesystem::last_write_time(path, written + std::chrono::seconds(1));
    const int16_t h4 = pc::dos_open(path.c_str());
    ASSERT_GE(h4, 0);
    EXPECT_EQ(std::string(dos_file(*m, h4)->data().begin(), dos_file(*m, h4)->data().end()), "xyz");
    EXPECT_EQ(std::string(dos_file(*m, h3)->data().begin(), dos_file(*m, h3)->data().end()), "abc");
    pc::dos_close(h3);
    pc::dos_close(h4);
    std::filesystem::remove(path);
    EXPECT_LT(pc::dos_open(path.c_str()), 0);

    // A UTF-8 text file: its text opens share one conversion, a binary open
    // reads the file's own bytes.
    const std::string utf8 = file("u.txt", "@:日本,1;\n");
    pc::FILE* t1 = pc::fopen(utf8.c_str(), "r");
    pc::FILE* t2 = pc::fopen(utf8.c_str(), "r");
    pc::FILE* b = pc::fopen(utf8.c_str(), "rb");
    ASSERT_TRUE(t1 && t2 && b);
    EXPECT_EQ(t1->bytes, t2->bytes);
    EXPECT_EQ(std::string(t1->data().begin(), t1->data().end()), "@:\x93\xFA\x96\x7B,1;\n");
    EXPECT_EQ(std::string(b->data().begin(), b->data().end()), "@:日本,1;\n");
    for (pc::FILE* f : {t1, t2, b}) pc::fclose(f);
}

} // namespace
