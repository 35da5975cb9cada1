/*
 * Tests of IniFile: how its files are read, how writes keep every other byte, which texts are
 * refused, how legacy and UTF-8 text is handled, how reads follow changes made by other objects or
 * by hand, and how paths are resolved. Each test gets a fresh temporary folder from SetUp that
 * TearDown removes, so no test sees another's files. Tests build files with write(), act through
 * IniFile objects, then compare read() against exact expected bytes.
 */
#include "platform/core/IniFile.h"

#include "platform/core/Profile.h"
#include "platform/core/tests/support/FolderEntries.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace plat {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer;
        // it returns null on failure, and ASSERT_NE then ends the test before m_folder is set.
        std::string pattern = (fs::temp_directory_path() / "inifile-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }

    void TearDown() override
    {
        // The error_code overload of remove_all reports failure instead of throwing, so a folder
        // that cannot be removed never fails the test.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string file(const std::string& name = "test.ini") const { return (m_folder / name).string(); }

    static void write(const std::string& path, const std::string& bytes)
    {
        // Binary mode writes bytes such as \r and non-UTF-8 text unchanged; the temporary stream
        // is flushed and closed at the end of the statement, before IniFile opens the file.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string read(const std::string& path)
    {
        // Binary mode returns the bytes exactly, so CRLF line ends and a byte-order mark can be
        // compared.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    fs::path m_folder;
};

// Lines before the first section are ignored, matched single or double quotes around a value are
// stripped, an unmatched quote is kept, and for a repeated key or section the first one wins.
TEST_F(IniFileTest, ReadingRules)
{
    write(file(), "; the rack's settings\n"
                  "orphan=before any section\n"
                  "[Fonts]\n"
                  "Application=Arial\n"
                  "  Tags  =  \"Times New Roman\"  \n"
                  "Mode='x'\n"
                  "Half=\"open\n"
                  "Empty=\n"
                  ";Commented=1\n"
                  "no equals sign\n"
                  "Application=second one\n"
                  "[ Wave ]\n"
                  "SamplerMin=8000\n"
                  "SamplerMax=  44100junk\n"
                  "Negative=-12\n"
                  "Plus=+7\n"
                  "Junk=abc\n"
                  "Sign=-\n"
                  "Huge=99999999999\n"
                  "Tiny=-99999999999\n"
                  "Spaced=1 2\n"
                  "[wave]\n"
                  "SamplerMin=1\n");
    const IniFile ini(file());

    struct StringCase {
        const char* section;
        const char* key;
        // A default of "-" tells a missing key apart from one whose value is empty.
        const char* expected;  // with the default "-"
    };
    const StringCase strings[] = {
        {"Fonts", "Application", "Arial"},
        {"FONTS", "application", "Arial"},
        {"Fonts", "Tags", "Times New Roman"},
        {"Fonts", "Mode", "x"},
        {"Fonts", "Half", "\"open"},
        {"Fonts", "Empty", ""},
        {"Fonts", "Commented", "-"},
        {"Fonts", ";Commented", "-"},
        {"Fonts", "Missing", "-"},
        {"Fonts", "orphan", "-"},
        {"Nowhere", "Application", "-"},
        {"wave", "SamplerMin", "8000"},
        {"Wave", "SamplerMax", "44100junk"},
    };
    for (const StringCase& c : strings) {
        SCOPED_TRACE(testing::Message() << c.section << "/" << c.key);
        // Section and key match without regard to case: "wave" finds "[ Wave ]" once its padding
        // is trimmed, while the later "[wave]" section holding SamplerMin=1 is never read.
        EXPECT_EQ(ini.getString(c.section, c.key, "-"), c.expected);
    }

    struct IntCase {
        const char* key;
        int32_t expected;  // with the default 99
    };
    // getInt takes a leading sign and digits and stops at the first other character, as in
    // "44100junk" → 44100 and "1 2" → 1. Text with no digits ("abc", "-") gives 0, out-of-range
    // values clamp to INT32_MAX or INT32_MIN, and only a missing key gives the default.
    const IntCase ints[] = {
        {"SamplerMin", 8000}, {"SamplerMax", 44100},  {"Negative", -12},
        {"Plus", 7},          {"Junk", 0},            {"Sign", 0},
        {"Huge", INT32_MAX},  {"Tiny", INT32_MIN},    {"Spaced", 1},
        {"Missing", 99},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.getInt("Wave", c.key, 99), c.expected);
    }
    // An empty value counts as absent for getInt and returns the default 99, unlike "abc", which
    // returns 0.
    EXPECT_EQ(ini.getInt("Fonts", "Empty", 99), 99);

    // Sections are listed once each, in file order and in their first spelling, so the later
    // "[wave]" adds nothing; keys lists the second Application only once.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Fonts", "Wave"}));
    EXPECT_EQ(ini.keys("fonts"),
              (std::vector<std::string>{"Application", "Tags", "Mode", "Half", "Empty"}));
    EXPECT_TRUE(ini.keys("Nowhere").empty());
}

// A missing file acts as an empty one, and reading it never creates it.
TEST_F(IniFileTest, MissingFileReadsAsEmpty)
{
    const IniFile ini(file("absent.ini"));
    EXPECT_EQ(ini.getString("A", "k", "default"), "default");
    EXPECT_EQ(ini.getInt("A", "k", -5), -5);
    EXPECT_TRUE(ini.sections().empty());
    EXPECT_FALSE(fs::exists(file("absent.ini")));
}

// Each change touches only its own line; every other byte of the file stays as it was.
TEST_F(IniFileTest, WritesKeepTheRestOfTheFile)
{
    struct Case {
        const char* what;
        std::string before;
        std::function<bool(IniFile&)> change;
        std::string after;
    };
    // The expected bytes show where new lines go: a new key after the section's last key, ahead of
    // trailing comments and blanks; a new section after one blank line; line ends in the file's
    // own style (CRLF in, CRLF out); and a final line end added when the file lacks one. Removal
    // drops every case-insensitive duplicate in the named section, or every section of that name.
    // Removing something missing still returns true.
    const Case cases[] = {
        {"value replaced, comments, blanks and line ends kept",
         "; settings\r\n[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n",
         [](IniFile& f) { return f.setInt("A", "x", 5); },
         "; settings\r\n[A]\r\nx=5\r\n\r\n; about B\r\n[B]\r\ny=2\r\n"},
        {"the key's spelling and spacing kept",
         "[Fonts]\nMODE  =  'old' \n",
         [](IniFile& f) { return f.setString("fonts", "mode", "new"); },
         "[Fonts]\nMODE  =  new\n"},
        {"new key after the section's last key, before its trailing blank and comment",
         "[A]\nx=1\n; note\n\n; about B\n[B]\ny=2\n",
         [](IniFile& f) { return f.setString("A", "z", "3"); },
         "[A]\nx=1\nz=3\n; note\n\n; about B\n[B]\ny=2\n"},
        {"new key in a section without keys",
         "[A]\n[B]\ny=2\n",
         [](IniFile& f) { return f.setString("a", "k", "v"); },
         "[A]\nk=v\n[B]\ny=2\n"},
        {"new key at the end of a file without a final line end",
         "[A]\r\nx=1",
         [](IniFile& f) { return f.setString("A", "k", "v"); },
         "[A]\r\nx=1\r\nk=v\r\n"},
        {"new section at the end, in the file's line ending",
         "[A]\r\nx=1\r\n",
         [](IniFile& f) { return f.setString("New", "k", "v"); },
         "[A]\r\nx=1\r\n\r\n[New]\r\nk=v\r\n"},
        {"new section after a file without a final line end",
         "[A]\nx=1",
         [](IniFile& f) { return f.setString("New", "k", "v"); },
         "[A]\nx=1\n\n[New]\nk=v\n"},
        {"new section after a trailing blank line",
         "[A]\nx=1\n\n",
         [](IniFile& f) { return f.setString("New", "k", "v"); },
         "[A]\nx=1\n\n[New]\nk=v\n"},
        {"new file",
         "",
         [](IniFile& f) { return f.setInt("Wave", "SamplerMax", 48000); },
         "[Wave]\nSamplerMax=48000\n"},
        {"only the first of duplicate keys changes",
         "[A]\nx=1\nX=2\n",
         [](IniFile& f) { return f.setString("A", "x", "9"); },
         "[A]\nx=9\nX=2\n"},
        {"key removed with its duplicates, only in the section read",
         "[A]\nx=1\ny=2\nX=3\n[B]\nx=4\n",
         [](IniFile& f) { return f.removeKey("a", "X"); },
         "[A]\ny=2\n[B]\nx=4\n"},
        {"section removed with all its lines, duplicates too",
         "; top\n[A]\nx=1\n; inside A\n[B]\ny=2\n[a]\nz=3\n",
         [](IniFile& f) { return f.removeSection("a"); },
         "; top\n[B]\ny=2\n"},
        {"removing what is missing changes nothing",
         "[A]\nx=1\n",
         [](IniFile& f) { return f.removeKey("A", "y") && f.removeKey("Z", "x") && f.removeSection("Z"); },
         "[A]\nx=1\n"},
        {"byte-order mark kept and skipped",
         "\xEF\xBB\xBF[A]\nx=1\n",
         [](IniFile& f) { return f.getInt("A", "x", 0) == 1 && f.setInt("A", "x", 2); },
         "\xEF\xBB\xBF[A]\nx=2\n"},
        {"an unchanged value leaves the file alone",
         "[A]\nx = 1 \n",
         [](IniFile& f) { return f.setString("A", "x", "1"); },
         "[A]\nx = 1 \n"},
    };
    // Each case starts from no file at all, or from exactly its before bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = file();
        fs::remove(path);
        if (!c.before.empty())
            write(path, c.before);
        IniFile ini(path);
        // change returns false as soon as any of its calls fails, so one EXPECT covers every call
        // in the case.
        EXPECT_TRUE(c.change(ini));
        EXPECT_EQ(read(path), c.after);
    }
    // Only test.ini may remain after all the cases, so no write may leave a temporary file beside
    // it.
    EXPECT_EQ(folderEntries(m_folder), std::vector<std::string>{"test.ini"}) << "a temporary file was left";
}

// Names and values that would break the file's lines are refused, and the file is untouched.
TEST_F(IniFileTest, RefusesTextsThatWouldCorruptTheFile)
{
    const std::string before = "[A]\nx=1\n";
    write(file(), before);
    IniFile ini(file());
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each case would corrupt the file: a line break or \r in any text, ']' in a section, an empty
    // or space-led name, '=' in a key, a key starting with '[' or ';', or a value that is not
    // valid UTF-8.
    const Case cases[] = {
        {"A", "x", "1\n[Evil]\nk=v"}, {"A", "x", "1\r"},   {"A\n[B", "x", "1"}, {"A]x", "k", "1"},
        {"", "x", "1"},               {" A", "x", "1"},    {"A", "", "1"},      {"A", "k=v", "1"},
        {"A", " x", "1"},             {"A", "[x", "1"},    {"A", ";x", "1"},    {"A", "x\ny", "1"},
        {"A", "x", "bad \xFF utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "/" << c.key << "/" << c.value);
        EXPECT_FALSE(ini.setString(c.section, c.key, c.value));
    }
    // After all thirteen refusals the file still holds its original bytes.
    EXPECT_EQ(read(file()), before);
}

TEST_F(IniFileTest, LegacyAndUtf8Texts)
{
    // An old file in Windows-1252: its texts read as UTF-8, and it stays in that encoding.
    write(file("old.ini"), "[Fonts]\nFace=Caf\xE9\nSign=\x80\x81\n");
    IniFile old(file("old.ini"));
    // Bytes that are not valid UTF-8 are read as Windows-1252: 0xE9 reads as é, 0x80 as €, and
    // 0x81, which Windows-1252 leaves undefined, as U+0081.
    EXPECT_EQ(old.getString("Fonts", "Face", ""), "Caf\u00E9");
    EXPECT_EQ(old.getString("Fonts", "Sign", ""), "\u20AC\u0081");
    ASSERT_TRUE(old.setString("Fonts", "Name", "M\u00FCller \u20AC"));
    ASSERT_TRUE(old.setString("Fonts", "Note", "\u266A"));  // no Windows-1252 byte: UTF-8
    // Windows-1252 bytes that would also read as UTF-8 ("Ã©") are written as UTF-8.
    ASSERT_TRUE(old.setString("Fonts", "Tricky", "\u00C3\u00A9"));
    // In this file Name is stored in Windows-1252 (ü → 0xFC, € → 0x80), while Note, holding ♪, and
    // Tricky are stored as UTF-8.
    EXPECT_EQ(read(file("old.ini")), "[Fonts]\nFace=Caf\xE9\nSign=\x80\x81\nName=M\xFCller \x80\n"
                                     "Note=\xE2\x99\xAA\nTricky=\xC3\x83\xC2\xA9\n");
    const IniFile again(file("old.ini"));
    EXPECT_EQ(again.getString("Fonts", "Name", ""), "M\u00FCller \u20AC");
    EXPECT_EQ(again.getString("Fonts", "Note", ""), "\u266A");
    EXPECT_EQ(again.getString("Fonts", "Tricky", ""), "\u00C3\u00A9");
    EXPECT_EQ(again.getString("Fonts", "Face", ""), "Caf\u00E9");

    // A file already in UTF-8 gets UTF-8; a Windows-1252 section name still matches.
    write(file("new.ini"), "[Gr\u00FC\u00DFe]\nA=\u00E9\n");
    IniFile modern(file("new.ini"));
    ASSERT_TRUE(modern.setString("Gr\u00FC\u00DFe", "B", "\u00FC"));
    EXPECT_EQ(read(file("new.ini")), "[Gr\u00FC\u00DFe]\nA=\u00E9\nB=\u00FC\n");
    // The section name is written in Windows-1252 bytes, yet the UTF-8 spelling still finds it.
    write(file("mixed.ini"), "[Gr\xFC\xDF" "e]\nA=1\n");
    EXPECT_EQ(IniFile(file("mixed.ini")).getInt("Gr\u00FC\u00DFe", "A", 0), 1);
}

// Every read sees the file as it is now, so objects on one file do not undo each other.
TEST_F(IniFileTest, ObjectsOnOneFileSeeEachOther)
{
    // Neither object reads the file when constructed: second sees first's write, and first's later
    // write keeps second's key y.
    IniFile first(file());
    IniFile second(file());
    EXPECT_EQ(second.getString("A", "x", "-"), "-");
    ASSERT_TRUE(first.setString("A", "x", "1"));
    EXPECT_EQ(second.getString("A", "x", "-"), "1");
    ASSERT_TRUE(second.setString("A", "y", "2"));
    ASSERT_TRUE(first.setString("B", "z", "3"));
    // The new section B follows a blank line, and A holds both keys, so neither write undid the
    // other.
    EXPECT_EQ(read(file()), "[A]\nx=1\ny=2\n\n[B]\nz=3\n");

    write(file(), "[A]\nx=edited by hand\n");
    EXPECT_EQ(first.getString("A", "x", "-"), "edited by hand");
    EXPECT_EQ(first.getString("B", "z", "-"), "-");
    fs::remove(file());
    // Once the file is removed, every read gives the default again.
    EXPECT_EQ(first.getString("A", "x", "-"), "-");
}

// A section read (its keys listed and their values read), then changed in every way, by this
// object, by another one and by hand: each read afterwards sees the file as it is now.
TEST_F(IniFileTest, ReadsFollowEveryChangeOfASectionRead)
{
    // The later "[voices]" holds key 3, which is never listed because the first section of that
    // name wins.
    write(file(), "[Voices]\n1=Piano\n2=Organ\n[Other]\nx=1\n[voices]\n3=Hidden\n");
    IniFile ini(file());
    IniFile other(file());
    using Keys = std::vector<std::string>;
    struct Step {
        const char* what;
        std::function<void()> change;
        Keys keys;
        const char* two;
        const char* four;
    };
    // Each step lists the keys of the first Voices section and the values of keys 2 and 4 expected
    // afterwards; in the hand-made steps a section put first, or a key repeated, must not change
    // which lines answer.
    const Step steps[] = {
        {"as written", [] {}, {"1", "2"}, "Organ", "-"},
        {"a value changed", [&] { EXPECT_TRUE(ini.setString("VOICES", "2", "Strings")); }, {"1", "2"}, "Strings", "-"},
        {"a key added", [&] { EXPECT_TRUE(ini.setString("voices", "4", "Bass")); }, {"1", "2", "4"}, "Strings",
         "Bass"},
        {"a key removed by another object", [&] { EXPECT_TRUE(other.removeKey("Voices", "1")); }, {"2", "4"},
         "Strings", "Bass"},
        {"a section put before it by hand", [&] { write(file(), "[First]\n2=Wrong\n4=Wrong\n" + read(file())); },
         {"2", "4"}, "Strings", "Bass"},
        {"a key written twice by hand", [&] { write(file(), "[Voices]\n2=Harp\n4=Tuba\n2=Later\n"); }, {"2", "4"},
         "Harp", "Tuba"},
        {"the section removed", [&] { EXPECT_TRUE(ini.removeSection("Voices")); }, {}, "-", "-"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // These reads come before each change, including one for the missing key 5, so an answer
        // kept from before the change would show in the checks that follow.
        ini.keys("Voices");
        ini.getString("Voices", "2", "-");
        ini.getString("Voices", "5", "-");
        step.change();
        EXPECT_EQ(ini.keys("voices"), step.keys);
        EXPECT_EQ(ini.getString("Voices", "2", "-"), step.two);
        EXPECT_EQ(ini.getString("VOICES", "4", "-"), step.four);
        // A fresh object reads the file only after the change, so it gives the answer the reused
        // object must also give.
        const IniFile fresh(file());
        EXPECT_EQ(fresh.keys("Voices"), step.keys);
        EXPECT_EQ(fresh.getString("voices", "4", "-"), step.four);
    }
}

// Objects made one after another on a file read it as it is now, even when other bytes
// replaced it without changing its size or, to the grain of the file system's clock, its
// time.
TEST_F(IniFileTest, EachNewObjectReadsTheFileAsItIsNow)
{
    // The three names have equal length, so each rewrite keeps the file size the same and happens
    // within moments of the last.
    for (const char* name : {"Harp", "Lute", "Oboe"}) {
        SCOPED_TRACE(name);
        write(file(), std::string("[Voices]\n2=") + name + "\n");
        EXPECT_EQ(IniFile(file()).getString("Voices", "2", "-"), name);
        EXPECT_EQ(IniFile(file()).keys("Voices"), std::vector<std::string>{"2"});
    }
}

// Two threads writing through their own objects lose none of each other's keys.
TEST_F(IniFileTest, ConcurrentWritersLoseNothing)
{
    // Both threads write 40 keys each through their own object; finding all 80 afterwards means
    // neither thread's rewrite dropped the other's keys.
    constexpr int kKeys = 40;
    auto writer = [this](const std::string& section) {
        IniFile ini(file());
        for (int i = 0; i < kKeys; ++i)
            EXPECT_TRUE(ini.setInt(section, "k" + std::to_string(i), i));
    };
    std::thread device(writer, "Device");
    writer("Main");
    device.join();
    const IniFile ini(file());
    for (const char* section : {"Main", "Device"}) {
        EXPECT_EQ(ini.keys(section).size(), static_cast<size_t>(kKeys)) << section;
        EXPECT_EQ(ini.getInt(section, "k" + std::to_string(kKeys - 1), -1), kKeys - 1) << section;
    }
}

// The write goes through link.ini into real.ini; the link stays a link, the target keeps mode
// 0640, and no other file is left in the folder.
TEST_F(IniFileTest, ReplacementKeepsModeAndWritesThroughLinks)
{
    write(file("real.ini"), "[A]\nx=1\n");
    ASSERT_EQ(::chmod(file("real.ini").c_str(), 0640), 0);
    fs::create_symlink(file("real.ini"), file("link.ini"));
    IniFile ini(file("link.ini"));
    ASSERT_TRUE(ini.setInt("A", "x", 2));
    EXPECT_TRUE(fs::is_symlink(file("link.ini")));
    EXPECT_EQ(read(file("real.ini")), "[A]\nx=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(file("real.ini").c_str(), &st), 0);
    // The 07777 mask keeps the permission bits plus setuid, setgid and sticky, dropping the
    // file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folderEntries(m_folder), (std::vector<std::string>{"link.ini", "real.ini"}));
}

// A file too large to be a profile file is neither read nor written over.
TEST_F(IniFileTest, OversizedFileIsLeftAlone)
{
    const std::string start = "[A]\nx=1\n";
    struct Case {
        const char* what;
        std::string tail;
    };
    // Each tail alone reaches a limit, and the eight bytes and two lines of start push the file
    // past it.
    const Case cases[] = {
        {"too many bytes", std::string(IniFile::kMaxFileSize, 'x')},
        {"too many lines", std::string(IniFile::kMaxLines, '\n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string content = start + c.tail;
        write(file(), content);
        IniFile ini(file());
        EXPECT_EQ(ini.getInt("A", "x", -1), -1);
        EXPECT_TRUE(ini.sections().empty());
        EXPECT_FALSE(ini.setInt("A", "x", 2));
        EXPECT_FALSE(ini.removeSection("A"));
        // A plain == comparison keeps a failure from printing the whole multi-megabyte content.
        EXPECT_TRUE(read(file()) == content);
    }

    // Nor does a write make a file too large to read back.
    write(file(), "[A]\n");
    IniFile ini(file());
    // A value of kMaxFileSize bytes would take the file past the limit, so the write is refused
    // and "[A]\n" stays.
    EXPECT_FALSE(ini.setString("A", "x", std::string(IniFile::kMaxFileSize, 'v')));
    EXPECT_EQ(read(file()), "[A]\n");
}

TEST_F(IniFileTest, WriteIntoMissingFolderFails)
{
    // The write fails, and no missing folder along the path is created.
    IniFile ini(file("no/such/folder/x.ini"));
    EXPECT_FALSE(ini.setInt("A", "x", 1));
    EXPECT_FALSE(fs::exists(m_folder / "no"));
}

// The rack's libraries spell one file in two cases; both reach the file that exists.
TEST_F(IniFileTest, FileNamesMatchWithoutRegardToCase)
{
    write(file("plinthrc.ini"), "[Fonts]\nApplication=Arial\n");
    IniFile ini(file("PLINTHRC.INI"));
    // path() reports the spelling that exists on disk, and the write goes into that file rather
    // than making a second one.
    EXPECT_EQ(ini.path(), file("plinthrc.ini"));
    EXPECT_EQ(ini.getString("Fonts", "Application", ""), "Arial");
    ASSERT_TRUE(ini.setString("Fonts", "Tags", "Courier"));
    EXPECT_EQ(folderEntries(m_folder), std::vector<std::string>{"plinthrc.ini"});

    // Backslashes in a path are folder separators.
    fs::create_directory(m_folder / "sub");
    write(file("sub/x.ini"), "[A]\nx=7\n");
    // Besides the backslashes, the file name, section and key are all given in another case than
    // on disk.
    EXPECT_EQ(IniFile(m_folder.string() + "\\sub\\X.INI").getInt("a", "X", 0), 7);
}

TEST_F(IniFileTest, BareNameLiesInTheUserFolder)
{
    // setFolder changes state shared beyond this test; a bare name resolves to the Tarnwick folder
    // under it, keeping the name's own case when no such file exists yet.
    Profile::setFolder(m_folder.string());
    IniFile ini("PLINTHRC.INI");
    EXPECT_EQ(ini.path(), (m_folder / "Tarnwick" / "PLINTHRC.INI").string());
    // Neither the Tarnwick folder nor the file exists before this write, and the read below finds
    // both in place afterwards.
    ASSERT_TRUE(ini.setString("Wave", "SamplerVariable", "1"));
    EXPECT_EQ(read((m_folder / "Tarnwick" / "PLINTHRC.INI").string()), "[Wave]\nSamplerVariable=1\n");
}

}  // namespace
}  // namespace plat
