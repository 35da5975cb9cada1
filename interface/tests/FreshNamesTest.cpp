// New names for recovery copies in a folder that holds many already, some of them taken by
// another instance after the folder was listed.

#include "interface/document/MCFreshNames.h"
#include "platform/core/tests/support/FolderTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class FreshNamesTest : public FolderTest {
protected:
    void Make(const std::string& name) { std::ofstream(file(name)) << "the user's"; }
    // The name (not the path) Take gives, empty when none.
    std::string Take(MCFreshNames& names, const std::string& title)
    {
        std::string why;
        const std::optional<std::string> path = names.Take(title, why);
        EXPECT_TRUE(path || !why.empty());
        return path ? std::filesystem::path(*path).filename().string() : std::string();
    }
};

// Names that were there when the folder was listed, and names another instance took since, are
// passed over; each title numbers its own names, and "x.kvd" is the title x.
TEST_F(FreshNamesTest, EachNameIsNewAndTakenAtOnce)
{
    for (const char* name : {"~Song.kvd", "~Song (2).kvd", "~Song (4).kvd", "~Other (2).kvd"})
        Make(name);
    MCFreshNames names(m_dir.string());
    EXPECT_EQ(Take(names, "Song"), "~Song (3).kvd");
    // Another instance takes the next names meanwhile.
    Make("~Song (5).kvd");
    Make("~Other.kvd");
    EXPECT_EQ(Take(names, "Song.kvd"), "~Song (6).kvd");
    EXPECT_EQ(Take(names, "Other"), "~Other (3).kvd");
    EXPECT_EQ(Take(names, "Song"), "~Song (7).kvd");
    // The user's files stay as they were; each name is an empty file now.
    EXPECT_EQ(readText(m_dir / "~Song (5).kvd"), "the user's");
    EXPECT_EQ(readText(m_dir / "~Other.kvd"), "the user's");
    for (const char* name : {"~Song (3).kvd", "~Song (6).kvd", "~Other (3).kvd", "~Song (7).kvd"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(m_dir / name)) << name;
        EXPECT_EQ(readText(m_dir / name), "") << name;
    }
    // Another lister of the same folder (another instance) gives other names again.
    MCFreshNames others(m_dir.string());
    EXPECT_EQ(Take(others, "Song"), "~Song (8).kvd");
}

// A title that is empty, holds separators or is longer than a name may be still gives a name
// in the folder, made when it is not there.
TEST_F(FreshNamesTest, AnyTitleGivesANameInTheFolder)
{
    const std::string folder = (m_dir / "Autosave").string();
    MCFreshNames names(folder);
    EXPECT_EQ(Take(names, ""), "~Untitled.kvd");
    EXPECT_EQ(Take(names, "a/b\tc"), "~a b c.kvd");
    std::string accents;
    while (accents.size() < 300)
        accents += "\xc3\xa9";
    const std::string name = Take(names, accents);
    EXPECT_LE(name.size(), 130u);
    EXPECT_EQ(name, "~" + accents.substr(0, 120) + ".kvd");
    EXPECT_EQ(entries().size(), 1u);
    EXPECT_EQ(folderEntries(folder).size(), 3u);
}

// A name holds only what a user could type: whatever bytes a title holds (a NUL, control
// characters, bytes that are no UTF-8), the name is one file in the folder, ending in ".kvd".
TEST_F(FreshNamesTest, ANameHoldsOnlyWhatAUserCouldType)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("song\0x", 6), "~song x.kvd"},
        {std::string("song\0", 5), "~song.kvd"},
        {std::string("\0", 1), "~Untitled.kvd"},
        {"so\x01ng\x7f", "~so ng.kvd"},
        {"\x1b[31mred\r\n", "~[31mred.kvd"},
        {"a\xc2\x85" "b", "~a b.kvd"},
        {"caf\xe9", "~caf?.kvd"},
        {"\xed\xa0\x80", "~???.kvd"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x99\xaa", "~\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.kvd"},
    };
    MCFreshNames names(m_dir.string());
    for (const auto& [title, expected] : cases) {
        SCOPED_TRACE(expected);
        std::string why;
        const std::optional<std::string> path = names.Take(title, why);
        ASSERT_TRUE(path.has_value()) << why;
        EXPECT_EQ(path->find('\0'), std::string::npos);
        EXPECT_EQ(*path, file(expected));
        EXPECT_TRUE(std::filesystem::is_regular_file(*path));
    }
    EXPECT_EQ(entries().size(), cases.size());
}

}  // namespace
