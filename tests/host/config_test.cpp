/*
 * Checks the settings text and the file that holds it: reading lines into Options, rewriting one
 * line of the text, and saving a setting to disk. The plain tests pass strings to apply_config and
 * with_setting and compare the result, so they touch no file. The ConfigFile tests point
 * XDG_CONFIG_HOME at a folder of their own and go through load_config, default_config_path and
 * save_setting. They change the environment of the whole process, so SetUp has to save it and
 * TearDown has to put it back. Most tests are tables of cases run in a loop, each case starting
 * from new Options.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/setup/config.h"
#include "pc98/scancodes.h"

namespace {

using host::Options;

// Gives the bytes as stored, carriage returns and byte-order marks included, since the saving test
// compares whole files. A file that cannot be opened reads as an empty string, the same as an
// empty file.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The name has to be one that the lookup knows, because its result is dereferenced without a test.
uint8_t scan(const char* name) {
    return *pc98::scan_code_by_name(name);
}

// Pads count from 1, as in the setting names, while the array counts from 0: pad 2 reads pads[1].
host::KeyList pad_key(const Options& o, int pad, host::PadButton b) {
    return o.bindings.pads[pad - 1][static_cast<int>(b)];
}

TEST(Config, GoodLinesSetWhatTheySay) {
    struct Case {
        std::string text;
        // Sees the Options after the whole text is applied, so a text that sets a name twice shows
        // which line wins: mute = true and then mute = no must leave mute false.
        std::function<bool(const Options&)> holds;
    } cases[] = {
        {"scale = 3", [](const Options& o) { return o.scale == 3; }},
        {"  scale=8  # the biggest", [](const Options& o) { return o.scale == 8; }},
        {"fullscreen = yes", [](const Options& o) { return o.fullscreen; }},
        {"aspect = on\r", [](const Options& o) { return o.aspect; }},
        {"mute = true\nmute = no", [](const Options& o) { return !o.mute; }},
        {"volume = 0", [](const Options& o) { return o.volume == 0; }},
        {"volume = 100", [](const Options& o) { return o.volume == 100; }},
        {"pause = off", [](const Options& o) { return !o.pause; }},
        {"lang = en", [](const Options& o) { return o.language == "en"; }},
        // A byte-order mark is blank, as the page takes it.
        {"\xef\xbb\xbfvolume = 70\n", [](const Options& o) { return o.volume == 70; }},
        {"\xef\xbb\xbf# mine\n\xef\xbb\xbf volume = 70 \xef\xbb\xbf",
         [](const Options& o) { return o.volume == 70; }},
        {"lang = en\nlang = ja", [](const Options& o) { return o.language == "ja"; }},
        {"# nothing\n\n   \t\n", [](const Options& o) { return o.scale == 0 && o.volume == 50; }},
        {"key.y = Z",
         [](const Options& o) {
             const auto& k = o.bindings.keys;
             // The line number is kept with the binding and counts from 1.
             return k.size() == 1 && k[0].key == "y" && k[0].targets.count == 1 &&
                    k[0].targets.scan[0] == scan("Z") && k[0].line == 1;
         }},
        {"\nkey.Keypad 1 = KP1 Z",
         [](const Options& o) {
             const auto& k = o.bindings.keys;
             return k.size() == 1 && k[0].key == "Keypad 1" && k[0].targets.count == 2 &&
                    k[0].targets.scan[1] == scan("Z") && k[0].line == 2;
         }},
        {"key.= = X",
         [](const Options& o) {
             // The key here is the equals sign itself, so splitting the line at its first "="
             // would leave the name empty.
             return o.bindings.keys.size() == 1 && o.bindings.keys[0].key == "=";
         }},
        {"key.z = none",
         [](const Options& o) {
             // A key set to none still has its entry, with no targets in it; it is not the same as
             // a key that the text never names.
             return o.bindings.keys.size() == 1 && o.bindings.keys[0].targets.count == 0;
         }},
        {"pad1.y = RETURN",
         [](const Options& o) {
             const host::KeyList k = pad_key(o, 1, host::PadButton::y);
             return k.count == 1 && k.scan[0] == scan("RETURN");
         }},
        {"pad2.x = none",
         [](const Options& o) { return pad_key(o, 2, host::PadButton::x).count == 0; }},
    };
    for (const Case& c : cases) {
        Options o;
        const auto errors = host::apply_config(c.text, o);
        // The message after << is evaluated only when the check fails, so errors[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(errors.empty()) << c.text << ": " << errors[0].message;
        EXPECT_TRUE(c.holds(o)) << c.text;
    }
}

TEST(Config, BadLinesAreReportedByLineAndTheRestStillCounts) {
    struct Case {
        std::string line;
        // Looked for anywhere in the message, so a case can name just the range or the escaped
        // value that matters to it.
        std::string says; // part of the message
    } cases[] = {
        {"scael = 2", "unknown setting 'scael'"},
        {"scale 2", "expected NAME = VALUE"},
        {"scale =", "no value for 'scale'"},
        {"scale = 0", "bad value '0' for scale (1..8)"},
        {"scale = 9", "(1..8)"},
        {"scale = 2x", "bad value '2x'"},
        {"volume = -1", "(0..100)"},
        {"volume = 101", "(0..100)"},
        {"fullscreen = maybe", "(yes or no)"},
        {"lang = english", "no language 'english'"},
        {"key. = Z", "needs a key name"},
        {"key.y = Q1", "no PC-98 key named 'Q1'"},
        {"key.y = Z X C", "at most two"},
        {"key.y = none Z", "'none' stands alone"},
        {"pad3.a = Z", "unknown setting 'pad3.a'"},
        {"pad1.trigger = Z", "unknown setting 'pad1.trigger'"},
        {"pad1 = Z", "unknown setting 'pad1'"},
        {"pad1.a = KP", "no PC-98 key named 'KP'"},
        // What the file holds reaches the terminal escaped.
        {"scale = \x1b[2J", "bad value '\\x1b[2J'"},
        {"n\xff\xfe = 1", "unknown setting 'n\\xff\\xfe'"},
        {"key.y = \x1b]0;title\x07", "no PC-98 key named '\\x1b]0;title\\x07'"},
        {"pad1.a = Z \xe2\x80\xae\xe2\x80\x8bX", "no PC-98 key named 'U+202EU+200BX'"},
        {"scale = 2\t\xef\xbb\xbf"
         "3",
         "bad value '2\\x09U+FEFF3'"},
    };
    for (const Case& c : cases) {
        Options o;
        const auto errors = host::apply_config("volume = 7\n" + c.line + "\nscale = 4\n", o);
        // Has to be fatal: the checks below index errors[0]. It also demands exactly one message
        // for one bad line.
        ASSERT_EQ(errors.size(), 1u) << c.line;
        EXPECT_EQ(errors[0].line, 2) << c.line;
        EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].message;
        EXPECT_EQ(o.volume, 7) << c.line;
        EXPECT_EQ(o.scale, 4) << c.line;
    }
}

TEST(Config, TheCommandLineWins) {
    Options o;
    o.scale = 1;
    o.pause = false;
    o.mute = false;
    // Holds options as they are spelled on the command line, so --no-pause must shield the setting
    // named pause. --lang is listed while the language is left empty, which lets the test see that
    // lang = en was dropped and not merely equal.
    o.given = {"--scale", "--no-pause", "--mute", "--lang"};
    const auto errors = host::apply_config(
        "scale = 3\npause = yes\nmute = yes\nvolume = 20\nlang = en\nmute = maybe\n", o);
    EXPECT_EQ(o.scale, 1);
    EXPECT_FALSE(o.pause);
    EXPECT_FALSE(o.mute);
    // volume is not among the given options, so the text still sets it.
    EXPECT_EQ(o.volume, 20);
    EXPECT_EQ(o.language, "");
    // A value the option overrides is still checked.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 6);
}

TEST(Config, PadsPlayAsTheTwoPlayersKeys) {
    const host::PadMap m = host::default_pad_map();
    struct Case {
        int pad;
        host::PadButton button;
        const char* key; // nullptr: presses nothing
    } cases[] = {
        {1, host::PadButton::x, "Z"},          {1, host::PadButton::a, "X"},
        {1, host::PadButton::b, "C"},          {2, host::PadButton::x, "KP1"},
        {2, host::PadButton::a, "KP2"},        {2, host::PadButton::b, "KP3"},
        {1, host::PadButton::dpup, "UP"},      {2, host::PadButton::dpdown, "DOWN"},
        {1, host::PadButton::dpleft, "LEFT"},  {2, host::PadButton::dpright, "RIGHT"},
        {1, host::PadButton::start, "RETURN"}, {2, host::PadButton::back, "ESC"},
        {1, host::PadButton::y, nullptr},      {2, host::PadButton::guide, nullptr},
    };
    for (const Case& c : cases) {
        // The button's number indexes both the pad's row and PAD_BUTTON_NAMES, so the enum and the
        // name table have to keep the same order.
        const host::KeyList k = m[c.pad - 1][static_cast<int>(c.button)];
        SCOPED_TRACE(std::to_string(c.pad) + " " +
                     std::string(host::PAD_BUTTON_NAMES[static_cast<int>(c.button)]));
        if (!c.key) {
            EXPECT_EQ(k.count, 0);
            // Goes on before scan() is reached, which must not be given the null name.
            continue;
        }
        ASSERT_EQ(k.count, 1);
        EXPECT_EQ(k.scan[0], scan(c.key));
    }
}

// Gives each test a folder of its own as the configuration home, so the settings of whoever runs
// the tests are neither read nor rewritten.
class ConfigFile : public testing::Test {
  protected:
    std::filesystem::path dir;
    std::string saved_xdg, saved_home;
    bool had_xdg = false, had_home = false;

    void SetUp() override {
        // The test's name is part of the path, which keeps two tests of this fixture out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() /
              ("zoq-config-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "zoq");
        // The value is copied into a string before setenv runs, since the pointer from getenv may
        // not outlive a change to the environment. The flag tells a variable that was unset from
        // one that was set but empty.
        if (const char* x = std::getenv("XDG_CONFIG_HOME")) had_xdg = true, saved_xdg = x;
        if (const char* h = std::getenv("HOME")) had_home = true, saved_home = h;
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    void TearDown() override {
        // A variable that was not there is removed again, not set to an empty string. HOME is
        // restored too because one of the tests changes it.
        if (had_xdg)
            setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        if (had_home)
            setenv("HOME", saved_home.c_str(), 1);
        else
            unsetenv("HOME");
        // Removes symbolic links themselves and not what they point to, so a link to a system file
        // left by the saving test does that file no harm.
        std::filesystem::remove_all(dir);
    }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the next call reads it. The zoq folder must exist already; SetUp makes it.
    void write(const std::string& text) { std::ofstream(dir / "zoq" / "zoq.conf") << text; }

    // load_config and what it said.
    bool load(Options& o, std::string& err) {
        // The capture is ended before returning, so load can be called several times in one test;
        // err then holds the output of the last call alone.
        testing::internal::CaptureStderr();
        const bool ok = host::load_config(o);
        err = testing::internal::GetCapturedStderr();
        return ok;
    }
};

TEST_F(ConfigFile, WhereTheFileIsLookedFor) {
    EXPECT_EQ(host::default_config_path(), (dir / "zoq" / "zoq.conf").string());
    // A relative path does not count, so the lookup falls back to .config under HOME; with both
    // variables gone the path is empty.
    setenv("XDG_CONFIG_HOME", "relative/dir", 1); // to be ignored
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(host::default_config_path(), "/home/someone/.config/zoq/zoq.conf");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ(host::default_config_path(), "");
}

TEST_F(ConfigFile, TheDefaultFileIsReadForTheWindowOnly) {
    write("scale = 3\nbogus = 1\n");
    std::string err;
    Options window;
    // An unknown setting is reported with path and line, yet loading succeeds and the good line
    // before it counts.
    EXPECT_TRUE(load(window, err));
    EXPECT_EQ(window.scale, 3);
    EXPECT_EQ(err, "zoq: " + (dir / "zoq" / "zoq.conf").string() + ":2: unknown setting 'bogus'\n");

    // The same file is on disk, so a scale still at its default of 0 shows that it was not
    // applied.
    Options headless;
    headless.headless = true;
    EXPECT_TRUE(load(headless, err));
    EXPECT_EQ(headless.scale, 0);

    Options none;
    none.no_config = true;
    EXPECT_TRUE(load(none, err));
    EXPECT_EQ(none.scale, 0);

    Options named; // headless with a file asked for by name
    named.headless = true;
    named.config = (dir / "zoq" / "zoq.conf").string();
    EXPECT_TRUE(load(named, err));
    EXPECT_EQ(named.scale, 3);
}

TEST_F(ConfigFile, AMissingDefaultIsSilentAMissingNamedFileIsAnError) {
    std::string err;
    Options quiet;
    EXPECT_TRUE(load(quiet, err));
    EXPECT_EQ(err, "");

    Options named;
    named.config = (dir / "nowhere.conf").string();
    EXPECT_FALSE(load(named, err));
    EXPECT_NE(err.find("nowhere.conf: No such file or directory"), std::string::npos) << err;

    // A default that is there but cannot be read is said, and the run goes on.
    std::filesystem::create_directories(dir / "zoq" / "zoq.conf");
    // A folder now stands where the file should be: the path exists, but it cannot be read as
    // text.
    Options folder;
    EXPECT_TRUE(load(folder, err));
    EXPECT_NE(err.find("cannot read the settings in " + (dir / "zoq" / "zoq.conf").string()),
              std::string::npos)
        << err;
}

// The window's volume keys rewrite one line and keep the rest of the file
// to the byte: comments, order, spacing, other settings, a missing newline.
TEST(Config, WithSettingRewritesOneLineAndKeepsEveryOtherByte) {
    // When a name appears twice the last line is rewritten, the one that wins on reading: of
    // volume 5 and 7, the 7 becomes 0. Comments and longer names such as volumes do not match, so
    // a new line is added. In the long case the line has 12 + 1012 = 1024 bytes, and 60 in place
    // of 5 would make it 1025.
    struct Case {
        std::string text, name, value, want;
    } cases[] = {
        {"", "volume", "60", "volume = 60\n"},
        {"# mine\r\nvolume=50 # loud\r\nscale = 2\r\n", "volume", "60",
         "# mine\r\nvolume=60 # loud\r\nscale = 2\r\n"},
        {"scale = 2", "mute", "yes", "scale = 2\nmute = yes\n"},
        {"  volume   =   5\t\nvolume = 7\n", "volume", "0", "  volume   =   5\t\nvolume = 0\n"},
        {"# volume = 5\nvolumes = 5\n", "volume", "10", "# volume = 5\nvolumes = 5\nvolume = 10\n"},
        {"mute =\nlang = en", "mute", "no", "mute = no\nlang = en"},
        {"volume = # later\n", "volume", "40", "volume = 40 # later\n"},
        {"volume = loud\n", "volume", "40", "volume = 40\n"},
        // A byte-order mark before the line: the line is still the one read.
        {"\xef\xbb\xbfvolume = 50\nscale = 2\n", "volume", "40",
         "\xef\xbb\xbfvolume = 40\nscale = 2\n"},
        {"\xef\xbb\xbf", "volume", "40", "\xef\xbb\xbfvolume = 40\n"},
        // A line the value would make too long to read stays, and one follows.
        {"volume = 5 #" + std::string(1012, 'x'), "volume", "60",
         "volume = 5 #" + std::string(1012, 'x') + "\nvolume = 60\n"},
        // A line added ends as the others do.
        {"\xef\xbb\xbf# mine\r\nmute = no", "volume", "40",
         "\xef\xbb\xbf# mine\r\nmute = no\r\nvolume = 40\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string got = host::with_setting(c.text, c.name, c.value);
        EXPECT_EQ(got, c.want);
    }
}

// F8–F10 save into the file the run read: its one line replaced again and
// again, its permissions (and owner) as they were, through a link the user
// made to a file of their own, and nowhere else.
TEST_F(ConfigFile, SavingASettingKeepsTheFileAndFollowsOnlyTheUsersOwnLinks) {
    namespace fs = std::filesystem;
    const fs::path conf = dir / "zoq" / "zoq.conf", dotfiles = dir / "dotfiles" / "zoq.conf";
    fs::create_directories(dotfiles.parent_path());
    const uid_t me = ::geteuid();
    // A file of another user: one made and given away where that can be
    // done (root), else one of the system's.
    const fs::path theirs = me == 0 ? dir / "theirs.conf" : fs::path("/etc/passwd");
    // The mode is set by chmod after writing, so the umask of the process cannot take bits away
    // from it.
    auto put = [](const fs::path& p, const std::string& text, mode_t mode) {
        std::ofstream(p, std::ios::binary) << text;
        ::chmod(p.c_str(), mode);
    };
    // Follows links, so it gives the mode of the file in the end; 0 stands for a path that cannot
    // be examined.
    auto mode_of = [](const fs::path& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    const std::string bom = "\xef\xbb\xbf";
    struct Case {
        std::string what;
        // Run inside the loop, after the folders are emptied, because the cases build different
        // things at the same path.
        std::function<void()> make;
        fs::path where; // what is to hold the text afterwards
        std::string after;
        mode_t mode = 0;
        std::string says; // in the note of a followed link, or in the reason
        bool saved = true;
    } cases[] = {
        {"a file only its owner reads", [&] { put(conf, "volume = 50\n", 0600); }, conf,
         "volume = 40\n", 0600, ""},
        {"a byte-order mark and comments", [&] { put(conf, bom + "volume = 50\n# x\n", 0640); },
         conf, bom + "volume = 40\n# x\n", 0640, ""},
        {"a volume line among others, spaced its own way",
         [&] { put(conf, "# mine\r\n\tvolume\t=\t50\t# loud\r\nscale = 2\r\n", 0644); }, conf,
         "# mine\r\n\tvolume\t=\t40\t# loud\r\nscale = 2\r\n", 0644, ""},
        {"a link to the user's own file (a dotfiles folder)",
         [&] {
             put(dotfiles, bom + "# kept\nvolume = 50\n", 0600);
             // A relative target is resolved from the folder of the link, here zoq, so it leads to
             // the dotfiles folder beside it.
             fs::create_symlink("../dotfiles/zoq.conf", conf);
         },
         dotfiles, bom + "# kept\nvolume = 40\n", 0600,
         conf.string() + " is a symbolic link: the settings are saved in " +
             fs::canonical(dotfiles.parent_path()).string() + "/zoq.conf"},
        {"a link to a link to the user's own file",
         [&] {
             put(dotfiles, "volume = 50\n", 0600);
             fs::create_symlink(dotfiles, dir / "zoq" / "via");
             fs::create_symlink("via", conf);
         },
         dotfiles, "volume = 40\n", 0600,
         "the settings are saved in " + fs::canonical(dotfiles.parent_path()).string() +
             "/zoq.conf"},
        {"a dangling link", [&] { fs::create_symlink(dotfiles, conf); }, dotfiles, "", 0,
         "is a symbolic link to " + dotfiles.string() + ", which does not exist (not followed)",
         false},
        {"a link to a folder", [&] { fs::create_symlink(dotfiles.parent_path(), conf); }, conf, "",
         0, "which is not a regular file (not followed)", false},
        {"a link to a file of another user",
         [&] {
             if (me == 0) {
                 // Anyone may write to this file, so a refusal has to come from its owner and not
                 // from its permissions. The link to it is made by the user running the test.
                 put(theirs, "volume = 50\n", 0666);
                 ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
             }
             fs::create_symlink(theirs, conf);
         },
         theirs, "", 0, "a file of another user (not followed)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "zoq");
        fs::remove_all(dotfiles);
        fs::create_directories(dir / "zoq");
        c.make();
        // Taken after make and before saving, to prove later that a refused save changed nothing.
        // A dangling link or a link to a folder gives an empty string.
        const std::string was = fs::is_regular_file(c.where) ? read_all(c.where) : "";
        Options o;
        std::string why, note;
        // Saves twice so that the second save has to work on the first one's result: 50 becomes
        // 60, then 40, still on one line. If the first fails the second is not tried, and why
        // keeps the first reason.
        const bool ok = host::save_setting(o, "volume", "60", why, &note) &&
                        host::save_setting(o, "volume", "40", why, &note);
        EXPECT_EQ(ok, c.saved) << why;
        if (!c.saved) {
            // rfind from position 0 tests for a prefix: the reason must begin with the path of the
            // settings file.
            EXPECT_EQ(why.rfind(conf.string() + ": ", 0), 0u) << why;
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
            EXPECT_EQ(fs::is_regular_file(c.where) ? read_all(c.where) : "", was);
            EXPECT_TRUE(fs::is_symlink(conf));
            // None of the refused cases makes this file, so if it exists, saving created it
            // through the dangling link.
            EXPECT_FALSE(fs::exists(dotfiles));
            continue;
        }
        EXPECT_EQ(read_all(c.where), c.after);
        EXPECT_EQ(mode_of(c.where), c.mode);
        EXPECT_NE(note.find(c.says), std::string::npos) << note;
        // A note is due exactly when the text went somewhere other than the settings path itself.
        // For plain files c.says is empty, which the search above always finds.
        EXPECT_EQ(note.empty(), c.where == conf) << note;
        if (c.where != conf) {
            // The link must survive: putting a new file in its place would cut the settings off
            // from the user's own copy.
            EXPECT_TRUE(fs::is_symlink(conf));
        }
        // Nothing left beside it.
        for (const auto& e : fs::directory_iterator(c.where.parent_path()))
            EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << e.path();
    }

    // What follows gives files away with chown, which takes root.
    if (me != 0) return;
    // Root saving a user's file leaves it the user's; and a link made by
    // another user is not followed, even to root's own file.
    fs::remove_all(dir / "zoq");
    fs::create_directories(dir / "zoq");
    put(conf, "volume = 50\n", 0600);
    ASSERT_EQ(::chown(conf.c_str(), 65534, 65534), 0);
    Options o;
    std::string why;
    EXPECT_TRUE(host::save_setting(o, "volume", "40", why)) << why;
    struct stat st;
    ASSERT_EQ(::stat(conf.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The path has to be free, since create_symlink fails on an existing name.
    fs::remove(conf);
    put(dotfiles, "volume = 50\n", 0600);
    fs::create_symlink(dotfiles, conf);
    // lchown changes the owner of the link itself; chown would follow it and give away the target,
    // which has to stay root's for this check.
    ASSERT_EQ(::lchown(conf.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(host::save_setting(o, "volume", "40", why));
    EXPECT_NE(why.find("is a symbolic link made by another user (not followed)"), std::string::npos)
        << why;
    EXPECT_EQ(read_all(dotfiles), "volume = 50\n");
}

} // namespace
