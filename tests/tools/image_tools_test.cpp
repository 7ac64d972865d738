// The content tools: exact round trips through the game's own loaders, and
// clear refusals of input the game could not show as meant.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats/image_formats.h"
#include "formats/image_quantise.h"
#include "host/png/png.h"
#include "pc98/sjis.h"
#include "support/terminal_text.h"

namespace {

namespace fs = std::filesystem;

// Found from the running test binary, not from the working directory: a test at B/tests/t looks in
// B/tests/../tools. The path is absolute, so it still holds after a "cd" in a command.
fs::path tools_dir() {
    return fs::read_symlink("/proc/self/exe").parent_path() / ".." / "tools";
}

// The file's bytes as they are. One that cannot be opened gives "", the same as an empty file.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ToolRun {
    // The exit status, or -1 when the command did not exit normally.
    int status;
    std::string err;
};

// A tool's run and what it must end with: its status, and a phrase of its
// standard error, every line of which a terminal can be shown as it stands.
struct ToolCase {
    const char* tool;
    // Goes into a shell command as it stands, so a case can quote a name or add a redirection such
    // as "< FILE".
    std::string args;
    int status;
    // "" is found in any output, so such a case checks only the status and that the lines are fit
    // for a terminal.
    const char* says;
};

// Gives each test a folder named after the process and the test, so that test programs running
// side by side do not share files.
class Tools : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("zoq_tools_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // One tool stands for them all here. A skip in SetUp keeps the test's body from running,
        // but TearDown still comes and removes the folder made above.
        if (!fs::exists(tools_dir() / "zoq-png2pc")) GTEST_SKIP() << "tools not built";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) { return (dir / name).string(); }

    // Runs a tool through the shell, drops its standard output and returns its standard error.
    // Each run writes the same stderr.txt, so the text is copied into the result before the next
    // run replaces it.
    ToolRun run_tool(const std::string& tool, const std::string& args) {
        std::string err = at("stderr.txt");
        std::string cmd = (tools_dir() / tool).string() + " " + args + " >/dev/null 2>" + err;
        // std::system gives a wait status, not the exit status: on Linux a tool that ends with 1
        // comes back as 256, hence the macros below.
        int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(err)};
    }

    // Runs the cases in the order given, so one may read what an earlier one wrote. The checks do
    // not stop the loop: a failing case is reported and the rest still run.
    void expect_runs(std::span<const ToolCase> cases) {
        for (const ToolCase& c : cases) {
            SCOPED_TRACE(std::string(c.tool) + " " + c.args);
            ToolRun r = run_tool(c.tool, c.args);
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            // Taken line by line because first_raw_control counts the line feed itself as a
            // control: given the whole output, it would stop at the first line's end.
            std::istringstream lines(r.err);
            for (std::string line; std::getline(lines, line);)
                EXPECT_EQ(support::first_raw_control(line), std::string::npos) << line;
        }
    }

    // A 640 x 400 picture using all 16 colours of a 4-bit palette.
    std::string sixteen_colour_png(const std::string& name) {
        std::vector<host::Rgba> pal;
        // Three levels from 0 to 15 for each colour: i = 3 gives red 3, green 21 % 16 = 5 and blue
        // 12. Since 7 and 16 share no factor, green takes each level once as well.
        for (int i = 0; i < 16; i++)
            pal.push_back({host::from_level(static_cast<uint8_t>(i)),
                           host::from_level(static_cast<uint8_t>((i * 7) % 16)),
                           host::from_level(static_cast<uint8_t>(15 - i)), 255});
        std::vector<uint8_t> idx(640 * 400);
        // A pattern with few runs of one colour, so that a shifted or swapped pixel shows: x = 10,
        // y = 2 gives 3 + 0 + 20 = 23, colour 7.
        for (int y = 0; y < 400; y++)
            for (int x = 0; x < 640; x++)
                idx[static_cast<size_t>(y * 640 + x)] =
                    static_cast<uint8_t>((x / 3 + y / 5 + x * y) % 16);
        std::string error;
        EXPECT_TRUE(host::write_png_indexed(at(name), 640, 400, idx, pal, error)) << error;
        return at(name);
    }
};

// Returns a value, so it cannot use ASSERT, which needs a void function. After a failed read the
// test goes on with whatever img holds.
host::PngImage read(const std::string& path) {
    host::PngImage img;
    std::string error;
    EXPECT_TRUE(host::read_png_file(path, img, error)) << error;
    return img;
}

// Compares the colour numbers as well as the colours: a tool that reordered the palette would
// still give the same picture to the eye, but fail on the index.
TEST_F(Tools, PictureRoundTripKeepsEveryPixelAndColourNumber) {
    std::string png = sixteen_colour_png("in.png");
    ASSERT_EQ(run_tool("zoq-png2pc", png + " " + at("p.pc")).status, 0);
    // The size is the same whatever the picture shows; the exact check catches a header or pixel
    // data of the wrong length.
    EXPECT_EQ(fs::file_size(at("p.pc")), host::PICTURE_FILE_BYTES);
    ASSERT_EQ(run_tool("zoq-pc2png", at("p.pc") + " " + at("out.png")).status, 0);
    host::PngImage a = read(png), b = read(at("out.png"));
    ASSERT_TRUE(b.indexed);
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.rgba, b.rgba);
}

TEST_F(Tools, RgbPictureOfSixteenColoursNeedsNoQuantising) {
    std::vector<host::Rgba> px(640 * 400);
    for (size_t i = 0; i < px.size(); i++) {
        // One level for each row, starting again after 16: pixel 11000 is in row 17 and gets level
        // 1.
        uint8_t v = host::from_level(static_cast<uint8_t>(i / 640 % 16));
        // 255 - v has to be the 8-bit form of a level too, or blue could not come back exactly
        // below.
        px[i] = {v, 0, static_cast<uint8_t>(255 - v), 255};
    }
    // No colour numbers are given, only RGBA, so map_exact must find the sixteen colours by
    // itself.
    host::PngImage img;
    img.width = 640;
    img.height = 400;
    img.rgba = px;
    std::vector<uint8_t> index;
    Palette16 pal;
    std::string error;
    ASSERT_TRUE(host::map_exact(img, index, pal, error)) << error;
    host::Picture pic{index, pal};
    std::vector<uint8_t> bytes = host::encode_picture(pic);
    ASSERT_TRUE(host::write_file(at("rgb.pc"), bytes.data(), bytes.size(), error));
    host::Picture back;
    ASSERT_TRUE(host::read_picture(at("rgb.pc"), back, error)) << error;
    // A step of 997 checks 257 of the 256000 pixels. It is no multiple of the width of 640, so the
    // samples move across the columns as well as down the rows.
    for (size_t i = 0; i < px.size(); i += 997) {
        const auto& e = back.palette.rgb[back.pixels[i]];
        EXPECT_EQ(host::from_level(e[0]), px[i].r) << i;
        EXPECT_EQ(host::from_level(e[2]), px[i].b) << i;
    }
}

TEST_F(Tools, ManyColoursAreRefusedUnlessQuantised) {
    host::PngImage img;
    img.width = 640;
    img.height = 400;
    // Red runs from 0 to 255 across and green from 0 to 255 down. Both take all 256 values, which
    // makes 65536 colours, far past the 16 a palette holds.
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            img.rgba.push_back({static_cast<uint8_t>(x * 255 / 639),
                                static_cast<uint8_t>(y * 255 / 399), 128, 255});
    std::vector<uint8_t> index;
    Palette16 pal;
    std::string error;
    EXPECT_FALSE(host::map_exact(img, index, pal, error));
    EXPECT_NE(error.find("at most 16"), std::string::npos) << error;
    // Both ways reuse index and pal, so quantise must replace what the pass before left in them.
    for (bool dither : {false, true}) {
        host::quantise(img, dither, index, pal);
        ASSERT_EQ(index.size(), img.rgba.size());
        std::set<uint8_t> used(index.begin(), index.end());
        // More than half of the palette has to be in use: a result with a few colours would be
        // valid, but a poor picture.
        EXPECT_GT(used.size(), 8u);
        // Mean error stays small: the palette covers the picture.
        long sum = 0;
        // Samples every 101st pixel and compares red alone, after widening the palette's 4-bit
        // level to 8 bits. The mean may be off by less than 40 of 255.
        for (size_t i = 0; i < index.size(); i += 101)
            sum += std::abs(host::from_level(pal.rgb[index[i]][0]) - img.rgba[i].r);
        EXPECT_LT(sum / static_cast<long>(index.size() / 101), 40);
    }
}

// Each input is wrong in one chosen way, and the phrase looked for is about that fault, so a tool
// that failed for another reason does not pass.
TEST_F(Tools, BadInputGivesAClearErrorAndNonZeroStatus) {
    std::string error;
    std::vector<host::Rgba> pal = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    ASSERT_TRUE(host::write_png_indexed(at("small.png"), 100, 50, std::vector<uint8_t>(5000, 1),
                                        pal, error));
    // One file for three faults: a sheet's signature with no sprites behind it, which is also
    // neither a PNG nor a picture.
    std::string junk = "EP" + std::string(200, '0');
    ASSERT_TRUE(host::write_file(at("sheet.pc"), junk.data(), junk.size(), error));
    // 2 bytes of signature, 48 of palette and 1000 of pixels: the 1050 bytes the message must
    // name.
    std::string short_pc = "PC" + std::string(48, '0') + std::string(1000, '\0');
    ASSERT_TRUE(host::write_file(at("short.pc"), short_pc.data(), short_pc.size(), error));
    // Here the length is right, as 640 x 400 pixels at 4 bits each are 128000 bytes, so the check
    // gets as far as the palette. The capital F is the last of its 48 characters, number 47
    // counted from 0.
    std::string upper_pc = "PC" + std::string(47, '0') + "F" + std::string(128000, '\0');
    ASSERT_TRUE(host::write_file(at("upper.pc"), upper_pc.data(), upper_pc.size(), error));

    // Status 1 means the input was refused, 2 that the command line was wrong, 0 that help was
    // asked for.
    const ToolCase cases[] = {
        {"zoq-png2pc", at("small.png") + " " + at("o.pc"), 1, "100 x 50"},
        {"zoq-png2pc", at("missing.png") + " " + at("o.pc"), 1, "No such file or directory"},
        {"zoq-png2pc", at("sheet.pc") + " " + at("o.pc"), 1, "not a PNG"},
        {"zoq-pc2png", at("sheet.pc") + " " + at("o.png"), 1, "signature"},
        {"zoq-pc2png", at("short.pc") + " " + at("o.png"), 1, "1050 bytes"},
        {"zoq-pc2png", at("upper.pc") + " " + at("o.png"), 1, "palette character 47"},
        {"zoq-ep2png", at("short.pc") + " " + at("o.png"), 1, "signature"},
        {"zoq-ep2png", at("sheet.pc") + " " + at("o.png"), 1, "no sprites"},
        {"zoq-png2ep", at("small.png") + " " + at("o.ep"), 1, "32 x 32"},
        {"zoq-png2pc", "--bogus a b", 2, "unknown option"},
        {"zoq-png2ep", "", 2, "usage"},
        {"zoq-pc2png", "--help", 0, ""},
        {"zoq-ep2png", "--help", 0, ""},
    };
    expect_runs(cases);
}

// The converters name files and options as typed: what could steer the
// terminal or hide in the name shows escaped.
TEST_F(Tools, MessagesShowNamesEscaped) {
    // ESC ] 0 ; up to BEL is the sequence that sets a terminal window's title. Printed raw, the
    // name would act on the terminal instead of being shown.
    const std::string title = "\x1b]0;owned\x07";
    std::string error;
    // This file exists and has the right signature, so its name is shown in a message about the
    // content, not in one from the system about a missing file.
    ASSERT_TRUE(host::write_file(at("s\xe2\x80\xae.ep"), "EP", 2, error));
    // A good sheet, so that the palette's name is the only thing that can fail in its case.
    const std::string sheet = (fs::path(ZOQ_SOURCE_DIR) / "assets/zoq.ep").string();
    // The single quotes keep the shell from acting on the semicolon, the tab and the like. Control
    // characters show as \x and two digits, so U+009B, two bytes in UTF-8, becomes \x9b; hidden
    // and reordering ones show as U+ and their number.
    const ToolCase cases[] = {
        {"zoq-pc2png", "'" + at("p" + title + ".pc") + "' " + at("o.png"), 1,
         "p\\x1b]0;owned\\x07.pc: No such file or directory"},
        {"zoq-png2pc", "'--" + title + "' a b", 2,
         "zoq-png2pc: unknown option --\\x1b]0;owned\\x07\n"},
        {"zoq-ep2png", at("s\xe2\x80\xae.ep") + " " + at("o.png"), 1,
         "sU+202E.ep: the sheet holds no sprites"},
        {"zoq-ep2png", "--palette '\xc2\x9b\t.pc' " + sheet + " " + at("o.png"), 1,
         "zoq-ep2png: \\x9b\\x09.pc: No such file or directory\n"},
        {"zoq-png2ep", "'\xef\xbb\xbfin\xe2\x80\x8b.png' " + at("o.ep"), 1,
         "zoq-png2ep: U+FEFFinU+200B.png: No such file or directory\n"},
        {"zoq-png2ep", "--palette", 2, "missing value for --palette"},
    };
    expect_runs(cases);
}

// Two 64 x 64 sprites in 2 x 2 squares, with transparent and colour-0 parts.
TEST_F(Tools, SpriteStripRoundTripsThroughTheGamesBuilder) {
    std::vector<host::Rgba> pal;
    for (int i = 0; i < 16; i++)
        pal.push_back({host::from_level(static_cast<uint8_t>(i)), 0, 0, 255});
    // Number 16, past the sixteen colours, is the fully transparent one.
    pal.push_back({0, 0, 0, 0});
    std::vector<uint8_t> idx(128 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++) {
            // Halving both coordinates gives all four pixels of a square one colour: x = 6 or 7
            // with y = 10 or 11 gives cx 3 and cy 5, colour 8 % 15 + 1 = 9. The top 8 rows are
            // transparent, every fifth column of squares is colour 0, and the rest take 1 to 15.
            int cx = x / 2, cy = y / 2;
            idx[static_cast<size_t>(y * 128 + x)] =
                static_cast<uint8_t>(cy < 4        ? 16
                                     : cx % 5 == 0 ? 0
                                                   : (cx + cy) % 15 + 1);
        }
    std::string error;
    ASSERT_TRUE(host::write_png_indexed(at("strip.png"), 128, 64, idx, pal, error));
    ASSERT_EQ(run_tool("zoq-png2ep", at("strip.png") + " " + at("s.ep")).status, 0);
    ASSERT_EQ(run_tool("zoq-ep2png", at("s.ep") + " " + at("back.png")).status, 0);
    host::PngImage back = read(at("back.png"));
    ASSERT_EQ(back.width, 128);
    ASSERT_EQ(back.height, 64);
    // Colour numbers are compared, and only where a pixel is opaque: a clear one has lost whether
    // it was 16 or 0. The colours themselves are not compared.
    for (size_t i = 0; i < idx.size(); i++) {
        bool clear = idx[i] == 16 || idx[i] == 0; // colour 0 shows through too
        ASSERT_EQ(back.rgba[i].a == 0, clear) << i;
        if (!clear) {
            ASSERT_EQ(back.index[i], idx[i]) << i;
        }
    }

    // Pixel 5 of the top row shares its square with pixel 4 and two below, all still transparent.
    // One pixel out of step must get the whole strip refused, not rounded.
    idx[5] = 3; // half a 2 x 2 square
    ASSERT_TRUE(host::write_png_indexed(at("ragged.png"), 128, 64, idx, pal, error));
    ToolRun r = run_tool("zoq-png2ep", at("ragged.png") + " " + at("r.ep"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not one colour"), std::string::npos) << r.err;
}

TEST_F(Tools, OurDataFilesAreWhatTheirSourcesMake) {
    std::string src = std::string(ZOQ_SOURCE_DIR) + "/assets/src/";
    std::string assets = std::string(ZOQ_SOURCE_DIR) + "/assets/";
    // Both pictures go to the same x.pc, so the second run also has to replace a file that is
    // already there.
    for (const char* name : {"zoq1", "zoq2"}) {
        ASSERT_EQ(run_tool("zoq-png2pc", src + name + ".png " + at("x.pc")).status, 0);
        std::ifstream a(at("x.pc"), std::ios::binary), b(assets + name + ".pc", std::ios::binary);
        std::string sa((std::istreambuf_iterator<char>(a)), {}),
            sb((std::istreambuf_iterator<char>(b)), {});
        // A plain bool keeps a mismatch from printing two binary files into the test's output.
        EXPECT_TRUE(sa == sb) << name << ".pc is older than its source";
    }
    // The sprites are converted against zoq2.pc, so a change to that picture's palette may call
    // for a new zoq.ep as well.
    ASSERT_EQ(run_tool("zoq-png2ep",
                       "--palette " + assets + "zoq2.pc " + src + "sprites.png " + at("x.ep"))
                  .status,
              0);
    std::ifstream a(at("x.ep")), b(assets + "zoq.ep");
    std::string sa((std::istreambuf_iterator<char>(a)), {}),
        sb((std::istreambuf_iterator<char>(b)), {});
    EXPECT_TRUE(sa == sb) << "zoq.ep is older than its source";
}

// The title menu as the headless host snaps it stands on our title
// picture: every pixel below the text of the menu is the picture's.
TEST_F(Tools, TitleMenuSnapshotShowsOurPicture) {
    // The game is built next to the tools' folder and may be absent when they are there, hence a
    // skip of its own.
    fs::path zoq = tools_dir() / ".." / "src" / "zoq";
    if (!fs::exists(zoq)) GTEST_SKIP() << "zoq not built";
    std::string assets = std::string(ZOQ_SOURCE_DIR) + "/assets/";
    // The stream is a temporary, closed at the end of this statement, so the script is whole on
    // disk before the game starts.
    std::ofstream(at("s.txt")) << "wait 1500\nsnap menu\n";
    // Runs inside the test's folder: s.txt and snaps are relative names, while the game and its
    // data are given by full paths.
    std::string cmd = "cd " + dir.string() + " && " + zoq.string() +
                      " --headless --start-time 0 --script s.txt --snapshots snaps --data-dir " +
                      assets + " " + assets + "sample-mini.txt >/dev/null 2>&1";
    // Tells only whether a shell could be started. That the game ran shows in the snapshot, which
    // must be there to be read below.
    ASSERT_NE(std::system(cmd.c_str()), -1) << cmd;
    host::Picture pic;
    std::string error;
    ASSERT_TRUE(host::read_picture(assets + "zoq1.pc", pic, error)) << error;
    host::PngImage snap = read(at("snaps/menu.png"));
    ASSERT_EQ(snap.width, 640);
    ASSERT_EQ(snap.height, 400);
    // Counted, then checked once: a wrong picture gives one failure with a number, not up to
    // 133120 of them.
    int differ = 0;
    // The rows from 192 down are compared; the menu's text stands above them.
    for (int y = 192; y < 400; y++)
        for (int x = 0; x < 640; x++) {
            size_t i = static_cast<size_t>(y * 640 + x);
            const auto& e = pic.palette.rgb[pic.pixels[i]];
            // The picture keeps 4-bit levels and the snapshot 8-bit ones, so the levels are
            // widened first. Alpha is part of the comparison and has to be 255.
            host::Rgba want{host::from_level(e[0]), host::from_level(e[1]), host::from_level(e[2]),
                            255};
            differ += !(snap.rgba[i] == want);
        }
    EXPECT_EQ(differ, 0);
}

// Every tool reads its input once, through the reader the game's DOS uses:
// no endless read of a device, no wait on a FIFO, no second look by name at
// a file past what DOS holds; and it never writes over what it read.
TEST_F(Tools, InputIsReadOnceAsTheGameReadsItAndNeverWrittenOver) {
    // Gets no writer at any point in the test.
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    std::string error;
    std::vector<uint8_t> black(640 * 400, 0);
    host::Picture pic{black, {}};
    // Colour 1 is white and the other palette entries stay 0; the pixels are all colour 0.
    pic.palette.rgb[1][0] = pic.palette.rgb[1][1] = pic.palette.rgb[1][2] = 15;
    std::vector<uint8_t> pc = host::encode_picture(pic);
    ASSERT_TRUE(host::write_file(at("good.pc"), pc.data(), pc.size(), error));
    // A good picture at its start, then past 16 MiB.
    std::string big(reinterpret_cast<const char*>(pc.data()), pc.size());
    // 16 << 20 is 16777216, so this is one byte over the limit. The start is a good picture: a
    // tool that read only as much as it needs would accept it.
    big.resize((16u << 20) + 1, '\0');
    ASSERT_TRUE(host::write_file(at("big.pc"), big.data(), big.size(), error));
    std::string png_in = sixteen_colour_png("in.png");
    // Kept from before the runs, to show afterwards that the refused conversion onto itself left
    // the file alone.
    std::string png_before = slurp(png_in);
    std::vector<host::Rgba> two = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    // A sheet png2ep can take, so that in its two cases the palette is what gets refused.
    ASSERT_TRUE(host::write_png_indexed(at("sprite.png"), 64, 64, std::vector<uint8_t>(64 * 64, 1),
                                        two, error));

    // /dev/stdin is judged by what stands behind it: a redirected regular file is read, /dev/zero
    // is refused. The "signature" case shows that ep2png did read its redirected file. zoq-check
    // ends with 2, not 1, for a file it cannot read. In the last two cases the output is the input
    // itself.
    const ToolCase cases[] = {
        {"zoq-pc2png", "/dev/zero " + at("o.png"), 1, "/dev/zero: Not a regular file"},
        {"zoq-pc2png", at("fifo") + " " + at("o.png"), 1, "fifo: Not a regular file"},
        {"zoq-pc2png", at("big.pc") + " " + at("o.png"), 1, "big.pc: Over 16777216 bytes"},
        {"zoq-pc2png", "/dev/stdin " + at("o.png") + " < " + at("good.pc"), 0, ""},
        {"zoq-pc2png", "/dev/stdin " + at("o.png") + " < /dev/zero", 1, "Not a regular file"},
        {"zoq-ep2png", "/dev/stdin " + at("o.png") + " < " + at("good.pc"), 1, "signature"},
        {"zoq-ep2png", "/dev/stdin " + at("o.png") + " < /dev/zero", 1, "Not a regular file"},
        {"zoq-ep2png", at("fifo") + " " + at("o.png"), 1, "fifo: Not a regular file"},
        {"zoq-png2ep", "--palette /dev/zero " + at("sprite.png") + " " + at("o.ep"), 1,
         "/dev/zero: Not a regular file"},
        {"zoq-png2ep", "--palette " + at("big.pc") + " " + at("sprite.png") + " " + at("o.ep"), 1,
         "Over 16777216 bytes"},
        {"zoq-png2pc", "/dev/zero " + at("o.pc"), 1, "/dev/zero: Not a regular file"},
        {"zoq-check", "/dev/zero", 2, "/dev/zero: Not a regular file"},
        {"zoq-check", at("fifo"), 2, "fifo: Not a regular file"},
        {"zoq-png2pc", png_in + " " + png_in, 1, "in.png: is a file this run reads"},
        {"zoq-pc2png", at("good.pc") + " " + at("good.pc"), 1, "good.pc: is a file this run reads"},
    };
    // The FIFO has no writer: a tool that opened it for a blocking read would hang here.
    expect_runs(cases);
    EXPECT_EQ(slurp(png_in), png_before);
    EXPECT_EQ(slurp(at("good.pc")), std::string(pc.begin(), pc.end()));

    // A sheet through a pipe is refused for being a pipe, not for its content.
    const std::string piped = "cat " + (fs::path(ZOQ_SOURCE_DIR) / "assets/zoq.ep").string() +
                              " | " + (tools_dir() / "zoq-ep2png").string() + " /dev/stdin " +
                              at("o.png") + " 2>" + at("pipe.txt");
    // The shell gives the status of the pipeline's last command, here zoq-ep2png, and only that
    // command's errors go to pipe.txt.
    int raw = std::system(piped.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
    EXPECT_NE(slurp(at("pipe.txt")).find("/dev/stdin: Not a regular file"), std::string::npos)
        << slurp(at("pipe.txt"));
}

// zoq-check quotes the file: what could steer a terminal shows escaped, and
// a kind of finding repeated over the file is shown a few times, then counted.
TEST_F(Tools, CheckerOutputIsReadable) {
    std::string q = "A:12,\n";
    // The literal is split because a hex escape takes every hex digit after it: joined, \xae would
    // swallow the "abc".
    q += "@:Bidi?,1,0,\xe2\x80\xae"
         "abc,b,c;\n"; // U+202E has no Shift-JIS form
    q += "@:C1?,1,0,\xc2\x9b"
         "31m,b,c;\n"; // U+009B, the 8-bit CSI
    for (int i = 0; i < 10; i++) q += "@:Q" + std::to_string(i) + ",7,0,a,b,c;\n";
    std::string error;
    const std::string name = at("q\xe2\x80\x8b.txt"); // U+200B, a zero-width space
    ASSERT_TRUE(host::write_file(name, q.data(), q.size(), error));
    std::string out = at("out.txt");
    int raw = std::system(
        ((tools_dir() / "zoq-check").string() + " " + name + " >" + out + " 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    std::string text = slurp(out);
    EXPECT_NE(text.find("U+202E"), std::string::npos) << text;
    EXPECT_NE(text.find("\\x9b"), std::string::npos) << text;
    // Joins two checks: the zero-width space in the file's own name is escaped, and the C1 record
    // is reported on its line, 3.
    EXPECT_NE(text.find("qU+200B.txt:3: "), std::string::npos) << text;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(support::first_raw_control(line), std::string::npos) << line;
    EXPECT_EQ(text.find("\xe2\x80\xae"), std::string::npos);
    EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
    // Ten records with correct choice 7: five shown, five counted.
    size_t shown = 0;
    // The index, named like the fixture's at() and hiding it in this loop, is moved one past each
    // hit; without that the same one would be found forever.
    for (size_t at = 0; (at = text.find("correct choice 7", at)) != std::string::npos; ++at)
        ++shown;
    EXPECT_EQ(shown, 5u) << text;
    EXPECT_NE(text.find(": 5 more error(s) like the one on line 4, not shown"), std::string::npos)
        << text;
    // The total counts the five errors not shown too: ten for the choices and one for each of the
    // first two records.
    EXPECT_NE(text.find("12 question(s), 12 error(s)"), std::string::npos) << text;
}

// zoq-check names the reading it took of a file that is not all ASCII, and
// warns when the other one would have been valid too, either way round.
TEST_F(Tools, CheckerSaysHowItReadTheFileAndWhetherItCouldBeTheOther) {
    const std::string file = at("q.txt");
    const std::string utf8 = file + ": note: read as UTF-8\n";
    const std::string sjis = file + ": note: read as Shift-JIS\n";
    // Notes do not count as warnings, so a file that only gets its reading named ends with this
    // line too.
    const std::string clean = file + ": 1 question(s), 0 error(s), 0 warning(s)\n";
    const std::string one_warning = file + ": 1 question(s), 0 error(s), 1 warning(s)\n";
    // Whether a title is valid both ways depends on its bytes. ネコ is E3 83 8D E3 82 B3, which
    // pairs up as Shift-JIS E383 8DE3 82B3. ねこ ends in 93, a Shift-JIS lead byte followed by the
    // line feed, so it can only be UTF-8. In 箏の弦 the last byte, B7, has no UTF-8 lead byte before
    // it. C8 BA is valid as both, but its UTF-8 character has no Shift-JIS form, so Shift-JIS is
    // taken.
    const struct {
        const char* what;
        std::string title; // the line before the header
        int status;
        std::string out;
    } cases[] = {
        {"ASCII", "Quiz", 0, clean},
        {"UTF-8", "ねこ", 0, utf8 + clean},
        {"UTF-8 that is also Shift-JIS", "ネコ", 0,
         utf8 + file +
             ": warning: read as UTF-8, though it is also valid Shift-JIS: as Shift-JIS it would "
             "hold \"繝阪さ\"; if that is what it means, save it as UTF-8\n" +
             one_warning},
        {"the same after a byte-order mark", "\xEF\xBB\xBFネコ", 0,
         file + ": note: read as UTF-8 (byte-order mark)\n" + clean},
        {"Shift-JIS that starts like UTF-8", "\xE2\xB5\x82\xCC\x8C\xB7", 0, sjis + clean}, // 箏の弦
        {"Shift-JIS that is also UTF-8", "\xC8\xBA", 0,                                    // ﾈｺ
         sjis + file +
             ": warning: read as Shift-JIS, though it is also valid UTF-8: as UTF-8 it would hold "
             "\"Ⱥ\", which has no Shift-JIS form; start it with a byte-order mark to have it read "
             "as UTF-8\n" +
             one_warning},
        {"Shift-JIS that is UTF-8 throughout", "\xE7\x8C\xAB", 0, // 迪ｫ
         utf8 + file +
             ": warning: read as UTF-8, though it is also valid Shift-JIS: as Shift-JIS it would "
             "hold \"迪ｫ\"; if that is what it means, save it as UTF-8\n" +
             one_warning},
    };
    for (const auto& c : cases) {
        // All but the title is ASCII, which reads the same either way, so the title alone decides.
        const std::string q = c.title + "\nA:1,\n@:Q?,1,0,a,b,c;\n";
        std::string error;
        ASSERT_TRUE(host::write_file(file, q.data(), q.size(), error));
        const std::string out = at("out.txt");
        int raw =
            std::system(((tools_dir() / "zoq-check").string() + " " + file + " >" + out).c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.what;
        // The whole output is compared, so a warning too many or a changed order fails as well.
        // Warnings leave the status at 0.
        EXPECT_EQ(slurp(out), c.out) << c.what;
    }
}

// After "--" the one argument is the file, whatever it is named; without
// it a name like an option is usage.
TEST_F(Tools, CheckerTakesAFileNamedLikeAnOptionAfterDoubleDash) {
    const std::string q = "A:1,\n@:Q?,7,0,a,b,c;\n"; // correct choice 7: an error on line 2
    const std::string check = (tools_dir() / "zoq-check").string();
    // In the error cases the name stands in the message just as typed, with no "./" put before it.
    struct Case {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"-- --help", 1, "--help:2: error: "},
        {"-- -h", 1, "-h:2: error: "},
        {"-- --", 1, "--:2: error: "},
        {"-- q.txt", 1, "q.txt:2: error: "},
        {"-h", 0, "usage: zoq-check [--] FILE"},
        {"--trace", 2, "usage: zoq-check [--] FILE"},
        {"--", 2, "usage: zoq-check [--] FILE"},
        {"-- q.txt q.txt", 2, "usage: zoq-check [--] FILE"},
    };
    std::string error;
    // Files of these names all exist, so where usage is expected it comes from how the arguments
    // are read, not from a file that is missing.
    for (const char* name : {"--help", "-h", "--", "--trace", "q.txt"})
        ASSERT_TRUE(host::write_file(at(name), q.data(), q.size(), error)) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The names have to be bare to begin with a dash, hence the cd. The checker's own path is
        // absolute and still holds there.
        int raw = std::system(
            ("cd " + dir.string() + " && " + check + " " + c.args + " >out.txt 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status);
        EXPECT_NE(slurp(at("out.txt")).find(c.says), std::string::npos) << slurp(at("out.txt"));
    }
}

// Every installed tool says its version, and names an option it does not
// know before its usage, whatever else is on the line.
TEST_F(Tools, EveryToolHasVersionAndNamesAnUnknownOption) {
    for (const char* tool :
         {"zoq-check", "zoq-import", "zoq-pc2png", "zoq-png2pc", "zoq-ep2png", "zoq-png2ep"}) {
        SCOPED_TRACE(tool);
        const std::string run = (tools_dir() / tool).string();
        int raw = std::system((run + " --version >" + at("out.txt") + " 2>&1").c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
        // Nothing but the name and version may be printed, on either stream. The macro is a string
        // literal, joined to its neighbours when compiled.
        EXPECT_EQ(slurp(at("out.txt")), std::string(tool) + " " ZOQ_VERSION "\n");
        // The option is tried first and between two names, since a tool that stopped at the first
        // name would take the second for a file.
        for (const std::string args : {"--frobnicate in out", "in --frobnicate out"}) {
            ToolRun r = run_tool(tool, args);
            EXPECT_EQ(r.status, 2) << args;
            // The unknown option must be the very first thing said; the usage follows it on the
            // same stream.
            EXPECT_TRUE(r.err.starts_with(std::string(tool) + ": unknown option --frobnicate\n"))
                << r.err;
            EXPECT_NE(r.err.find(std::string("usage: ") + tool), std::string::npos) << r.err;
        }
    }
}

} // namespace

// zoq-import's command line: what it changes is said and still written, an
// error writes nothing, and it never writes over what it reads.
TEST_F(Tools, ImportSaysWhatItChangesAndWritesNothingOnErrors) {
    std::string error;
    // The quoted "1,000" is one field, whose comma a question file cannot hold. In the other sheet
    // row 1 is good and row 2 names choice 4 of three.
    const std::string good = "Q,\"1,000\",b,c,2\n", bad = "Q,a,b,c,1\nR,a,b,c,4\n";
    ASSERT_TRUE(host::write_file(at("good.csv"), good.data(), good.size(), error));
    ASSERT_TRUE(host::write_file(at("bad.csv"), bad.data(), bad.size(), error));
    // Serves twice: as the content of q.txt, and as what importing good.csv must write, with the
    // comma now full-width and the right answer moved up behind the question.
    const std::string file = "zoq questions\nA:1,\n@:Q,2,0,1，000,b,c;\n";
    ASSERT_TRUE(host::write_file(at("q.txt"), file.data(), file.size(), error));
    // A second name for the same file: comparing paths would not notice that writing to link.txt
    // replaces q.txt.
    fs::create_hard_link(at("q.txt"), at("link.txt"));
    // In Shift-JIS ﾐｱ is D0 B1 and ﾐｲ is D0 B2, the very bytes of б and в in UTF-8. The other row
    // has fields beginning with =, -, @ and a quote, one for each way a field is treated below.
    const std::string kana = "ﾐｱ ﾐｲ?,ﾐｱ,ﾐｲ,ﾐｳ,1\n", formulas = "=1+1,-2,@SUM(A1),'x,1\n";
    ASSERT_TRUE(host::write_file(at("kana.csv"), kana.data(), kana.size(), error));
    ASSERT_TRUE(host::write_file(at("formulas.csv"), formulas.data(), formulas.size(), error));
    // The order matters: formulas.txt is made by one case and read by the next two, and safe.csv
    // is made by one and read by the last.
    const ToolCase cases[] = {
        {"zoq-import", "--bogus x.csv", 2, "zoq-import: unknown option --bogus"},
        {"zoq-import", "", 2, "usage: zoq-import"},
        {"zoq-import", "a.csv b.csv", 2, "usage: zoq-import"},
        {"zoq-import", "--title", 2, "missing value for --title"},
        {"zoq-import", "--help", 0, ""},
        {"zoq-import", at("missing.csv"), 2, "cannot read"},
        {"zoq-import", "/dev/zero", 2, "Not a regular file"},
        {"zoq-import", at("bad.csv") + " -o " + at("bad.txt"), 1,
         "bad.csv:2: error: correct choice '4'"},
        {"zoq-import", at("good.csv") + " -o " + at("good.txt"), 0,
         "good.csv:1: warning: choice 1: ',' written as '，'"},
        {"zoq-import", at("good.csv") + " -o " + at("good.csv"), 1, "is a file this run reads"},
        {"zoq-import", "--csv " + at("q.txt") + " -o " + at("q.csv"), 0, ""},
        {"zoq-import", "--csv --bom --header " + at("q.txt") + " -o " + at("bom.csv"), 0, ""},
        // The question file is found as the game finds it, and what it
        // finds is never written over, by any name.
        {"zoq-import", "--csv " + at("Q.TXT") + " -o " + at("q.txt"), 1,
         "q.txt: is a file this run reads"},
        {"zoq-import", "--csv " + at("Q.TXT") + " -o " + at("link.txt"), 1,
         "link.txt: is a file this run reads"},
        {"zoq-import", "--sjis " + at("kana.csv") + " -o " + at("kana.txt"), 0,
         "kana.csv:1: note: question: \"ﾐｱ ﾐｲ?\" in Shift-JIS is also the UTF-8 of \"б в?\", and "
         "the game would read the file as UTF-8; a comment line \"※ Shift-JIS\" after the title "
         "makes it read Shift-JIS"},
        {"zoq-import", at("formulas.csv") + " -o " + at("formulas.txt"), 0, ""},
        {"zoq-import", "--csv " + at("formulas.txt") + " -o " + at("formulas.back"), 0,
         "formulas.txt:3: warning: choice 2: begins with '@': a spreadsheet may run it as a "
         "formula (--csv-safe writes it with a leading \"'\")"},
        {"zoq-import", "--csv --csv-safe " + at("formulas.txt") + " -o " + at("safe.csv"), 0,
         "formulas.txt:3: note: question: written with a leading \"'\" before '=': a "
         "spreadsheet may run it as a formula"},
        {"zoq-import", "--csv-safe " + at("safe.csv") + " -o " + at("safe.txt"), 0, ""},
    };
    expect_runs(cases);
    EXPECT_EQ(slurp(at("q.txt")), file);
    // Without the added ※ line the game would take these bytes for UTF-8; the line must come after
    // the title, which stays first.
    EXPECT_EQ(
        slurp(at("kana.txt")),
        pc98::utf8_to_sjis("zoq questions\r\n※ Shift-JIS\r\nA:1,\r\n@:ﾐｱ ﾐｲ?,1,0,ﾐｱ,ﾐｲ,ﾐｳ;\r\n"));
    EXPECT_EQ(slurp(at("formulas.back")), "=1+1,-2,@SUM(A1),'x,1\r\n");
    // The field that already began with a quote gets one more. Otherwise reading it back would
    // take away a quote that belongs to the text.
    EXPECT_EQ(slurp(at("safe.csv")), "'=1+1,'-2,'@SUM(A1),''x,1\r\n");
    // Reading with --csv-safe takes off one quote for each field, which gives the question file
    // from before the detour.
    EXPECT_EQ(slurp(at("safe.txt")), slurp(at("formulas.txt")));
    // The good first row is not written either: an error anywhere leaves no output file behind.
    EXPECT_FALSE(fs::exists(at("bad.txt")));
    EXPECT_EQ(slurp(at("good.txt")), file);
    EXPECT_EQ(slurp(at("good.csv")), good);
    // The columns are in the sheet's order, with the right answer last. The full-width comma stays
    // as it is, so the field needs no quotes.
    EXPECT_EQ(slurp(at("q.csv")), "Q,1，000,b,c,2\r\n");
    EXPECT_EQ(slurp(at("bom.csv")),
              "\xEF\xBB\xBFquestion,choice 1,choice 2,choice 3,correct choice\r\n" +
                  slurp(at("q.csv")));
}
