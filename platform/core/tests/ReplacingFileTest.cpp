/*
 * Tests ReplacingFile against a fresh folder per test. The first test checks that removeStale
 * deletes only unheld regular files named with the target's temporary prefix. The second checks
 * that a write left uncommitted changes neither the folder nor the target, while commit replaces
 * the contents and reports the identity of the file now at the target. The third checks that
 * finalTarget follows chains of links as the system would and fails with ELOOP on a ring.
 */
#include "platform/core/ReplacingFile.h"
#include "platform/core/tests/support/FolderTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using plat::ReplacingFile;

class ReplacingFileTest : public FolderTest {};

// What lies beside a file under a temporary's name goes only when it is a regular file made for
// that file and no writer holds it.
TEST_F(ReplacingFileTest, OnlyTemporariesOfTheFileThatNobodyHoldsAreRemoved)
{
    const std::string target = file("song.syx");
    std::ofstream(target) << "old";
    const std::string prefix = ReplacingFile::temporaryPrefix(target);
    // The temporaries lie beside the target, in the same folder.
    ASSERT_EQ(fs::path(prefix).parent_path(), m_dir);
    const std::string otherPrefix = ReplacingFile::temporaryPrefix(file("other.syx"));
    // Distinct prefixes keep removeStale for song.syx away from other.syx's temporaries.
    ASSERT_NE(prefix, otherPrefix);

    std::ofstream(prefix + "Stale1") << "left by a killed save";
    std::ofstream(prefix + "Held01") << "being written";
    std::ofstream(otherPrefix + "Stale2") << "another file's";
    // Under the prefix, but seven characters follow it where the temporaries here have six, so it
    // must stay.
    std::ofstream(prefix + "TooLong") << "not a temporary's name";
    std::ofstream(file(".song.syx.Ab12Cd")) << "another program's";
    // A folder under the prefix stays: only regular files may go.
    fs::create_directory(prefix + "Folder");
    std::ofstream(file("victim")) << "kept";
    // A link under the prefix stays, and its target keeps its contents (checked below): removal
    // must not follow the link.
    fs::create_symlink(file("victim"), prefix + "Link01");
    // The writer of one holds it, as a writer in another process would.
    const int held = ::open((prefix + "Held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // An exclusive flock stands for a live writer; removeStale must skip a locked file.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const std::vector<std::string> before = entries();
    ReplacingFile::removeStale(target);
    // Of everything listed before, only Stale1 may be gone after the first pass.
    std::vector<std::string> expected = before;
    expected.erase(std::find(expected.begin(), expected.end(), fs::path(prefix + "Stale1").filename().string()));
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(readText(file("victim")), "kept");

    // Once its writer is gone, so is it.
    ::close(held);
    // The second pass runs after the lock is released, so Held01 now goes as well.
    ReplacingFile::removeStale(target);
    expected.erase(std::find(expected.begin(), expected.end(), fs::path(prefix + "Held01").filename().string()));
    EXPECT_EQ(entries(), expected);
}

TEST_F(ReplacingFileTest, AWriteThatIsNotCommittedLeavesNothingAndTheTargetAsItWas)
{
    const std::string target = file("song.syx");
    std::ofstream(target) << "old";
    {
        // Destroyed at the end of the block without commit, so its temporary must disappear.
        ReplacingFile replacing(target);
        replacing.writeAt(0, "new bytes", 9);
        // The temporary's file name is pinned at 31 characters.
        EXPECT_EQ(fs::path(replacing.temporaryPath()).filename().string().size(), 31u);
        EXPECT_EQ(readText(target), "old");
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"song.syx"});
    ReplacingFile replacing(target);
    replacing.writeAt(0, "new bytes", 9);
    // The identity returned must equal that of the file now at the target.
    const std::optional<plat::FileIdentity> identity = replacing.commit();
    EXPECT_EQ(readText(target), "new bytes");
    EXPECT_EQ(identity, plat::FileIdentity::of(target));
    EXPECT_EQ(entries(), std::vector<std::string>{"song.syx"});
}

TEST_F(ReplacingFileTest, TheFinalTargetIsWhereTheSystemWouldGo)
{
    fs::create_directories(m_dir / "a" / "b");
    fs::create_symlink("a/b", m_dir / "blink");
    // Each case gives the link's name, the text of the link (null when it is made elsewhere or
    // there is none), and the path finalTarget must return.
    struct Case {
        const char* link;
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", nullptr, file("plain")},
        {"relative", "a/b/x", file("a/b/x")},
        {"absolute", nullptr, file("a/x")},
        {"through", "blink/../y", file("blink/../y")},
        {"chain", "relative", file("a/b/x")},
    };
    // This link holds a full path into m_dir, so it is made before the loop rather than from the
    // table.
    fs::create_symlink(file("a/x"), m_dir / "absolute");
    for (const Case& c : cases) {
        if (c.text)
            fs::create_symlink(c.text, m_dir / c.link);
        // Cases run in order, so "chain" finds "relative" already made and resolves through it to
        // a/b/x.
        EXPECT_EQ(ReplacingFile::finalTarget(file(c.link)), c.expected) << c.link;
    }
    // The system reads ".." after the linked folder from where the link leads.
    EXPECT_EQ(fs::weakly_canonical(ReplacingFile::finalTarget(file("through"))), m_dir / "a" / "y");

    fs::create_symlink("ring2", m_dir / "ring1");
    fs::create_symlink("ring1", m_dir / "ring2");
    try {
        ReplacingFile::finalTarget(file("ring1"));
        FAIL() << "a ring of links has an end";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ELOOP);
    }
}

}  // namespace
