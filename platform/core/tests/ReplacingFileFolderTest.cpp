// What a writer that never ended leaves in a folder, and a copy cut short by the system.

#include "platform/core/ReplacingFile.h"
#include "platform/core/TemporaryRecord.h"
#include "platform/core/tests/support/FolderTest.h"
#include "platform/core/tests/support/KilledWhileWriting.h"
#include "platform/core/tests/support/ScopedProfileFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using plat::ReplacingFile;

class ReplacingFileFolderTest : public FolderTest {
protected:
    // The records of temporaries, in the settings folder.
    std::vector<std::string> records() const { return folderEntries(plat::TemporaryRecord::folder()); }

    ScopedProfileFolder m_settings;
};

// In a folder, only the temporaries of any file that no writer holds go: one made for a file
// that was never made among them; the names that only look like a temporary's stay.
TEST_F(ReplacingFileFolderTest, TheUnheldTemporariesOfAnyFileGoAndLookAlikesStay)
{
    std::ofstream(file("song.kvd")) << "the user's";
    const std::string never = ReplacingFile::temporaryPrefix(file("never made.kvd"));
    const std::string song = ReplacingFile::temporaryPrefix(file("song.kvd"));
    std::ofstream(never + "Stale1") << "left by a killed save";
    std::ofstream(song + "Stale2") << "left by a killed save";
    std::ofstream(song + "Held01") << "being written";
    const std::string hash = fs::path(never).filename().string().substr(8, 16);
    const std::vector<std::string> lookAlikes = {
        ".quavix-" + hash + "-Ab12C",                   // too short
        ".quavix-" + hash + "-Ab12Cde",                 // too long
        ".quavix-" + hash + "-Ab.2Cd",                  // not a letter or digit
        ".quavix-" + std::string(16, 'A') + "-Ab12Cd",  // upper-case digits
        ".quavix-" + std::string(15, 'a') + "g-Ab12Cd", // no hex digit
        ".quavix-" + hash + "_Ab12Cd",                  // no dash
        "quavix-" + hash + "-Ab12Cdx",                  // no dot
        ".Quavix-" + hash + "-Ab12Cd",
        ".quavix-notes.txt",
    };
    for (const std::string& name : lookAlikes)
        std::ofstream(file(name)) << "the user's";
    fs::create_directory(never + "Folder");
    std::ofstream(file("victim")) << "kept";
    fs::create_symlink(file("victim"), never + "Link01");
    // Its writer, as a writer in another process would, holds one.
    const int held = ::open((song + "Held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    std::vector<std::string> expected = entries();
    for (const std::string& gone : {never + "Stale1", song + "Stale2"})
        expected.erase(std::find(expected.begin(), expected.end(), fs::path(gone).filename().string()));
    ReplacingFile::removeStaleIn(m_dir.string());
    EXPECT_EQ(entries(), expected);
    for (const std::string& name : lookAlikes)
        EXPECT_EQ(readText(file(name)), "the user's") << name;
    EXPECT_EQ(readText(file("victim")), "kept");

    // Through a link to the file, its folder is the one cleaned; once its writer is gone, so is it.
    fs::create_directory(m_dir / "elsewhere");
    fs::create_symlink(file("song.kvd"), m_dir / "elsewhere" / "link.kvd");
    ::close(held);
    ReplacingFile::removeStaleBeside((m_dir / "elsewhere" / "link.kvd").string());
    expected.erase(std::find(expected.begin(), expected.end(), fs::path(song + "Held01").filename().string()));
    expected.insert(std::lower_bound(expected.begin(), expected.end(), "elsewhere"), "elsewhere");
    EXPECT_EQ(entries(), expected);
}

// A copy killed part way leaves the file it was to replace as it was, or nothing under the
// name; a whole one holds the source's bytes and permissions.
TEST_F(ReplacingFileFolderTest, ACopyCutShortLeavesTheOldFileOrNone)
{
    const std::string source = file("song.kvd");
    {
        std::ofstream out(source, std::ios::binary);
        for (int i = 0; i < 300000; ++i)
            out << static_cast<char>('a' + i % 26);
    }
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    const std::string whole = readText(source);
    struct Case {
        const char* target;
        const char* before;
    };
    const Case cases[] = {{"~song.kvd", nullptr}, {"~old.kvd", "the old copy"}};
    for (const Case& c : cases) {
        const std::string target = file(c.target);
        if (c.before)
            std::ofstream(target) << c.before;
        killedWhileWriting([&] { ReplacingFile::copy(source, target); }, 100000);
        if (c.before)
            EXPECT_EQ(readText(target), c.before) << c.target;
        else
            EXPECT_FALSE(fs::exists(target)) << c.target;
        ReplacingFile::copy(source, target);
        EXPECT_EQ(readText(target), whole) << c.target;
        EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write) << c.target;
    }
    // The copies made anew removed what the killed ones left.
    EXPECT_EQ(entries(), (std::vector<std::string>{"song.kvd", "~old.kvd", "~song.kvd"}));
}

// A writer killed in the middle, in a folder nothing else points to, is found by its record: its
// temporary goes and so does the record. A live writer's temporary and record stay, and a
// record naming anything but a temporary removes nothing; what is no record stays.
TEST_F(ReplacingFileFolderTest, ARecordFindsWhatAKilledWriterLeftWhereverItWrote)
{
    const fs::path music = m_dir / "music";
    fs::create_directory(music);
    const std::string path = (music / "new piece.kvd").string();
    const std::string block(8192, 'x');
    killedWhileWriting(
        [&] {
            ReplacingFile file(path);
            file.writeAt(0, block.data(), block.size());
        },
        4096);
    const std::vector<std::string> left = folderEntries(music);
    ASSERT_EQ(left.size(), 1u) << "the killed writer's temporary";
    ASSERT_EQ(records().size(), 1u) << "and its record";

    const std::vector<std::string> killedRecord = records();
    ReplacingFile live((music / "live.kvd").string());
    live.writeAt(0, "being written", 13);
    std::vector<std::string> liveRecord = records();
    std::erase(liveRecord, killedRecord[0]);
    ASSERT_EQ(liveRecord.size(), 1u);
    // Records of no temporary: a user's file, a path without its folder, a temporary's name
    // that a writer holds; and a file that is no record.
    std::ofstream(music / "user.kvd") << "the user's";
    const std::string user = fs::path(ReplacingFile::temporaryPrefix(path)).filename().string() + "User01";
    std::ofstream(music / user) << "the user's, under a temporary's name";
    const int held = ::open((music / user).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const fs::path recordFolder = plat::TemporaryRecord::folder();
    std::ofstream(recordFolder / "record-000000000001") << (music / "user.kvd").string() << "\n";
    std::ofstream(recordFolder / "record-000000000002") << "music/" << user << "\n";
    std::ofstream(recordFolder / "record-000000000003") << (music / user).string() << "\n";
    std::ofstream(recordFolder / "notes.txt") << (music / "user.kvd").string() << "\n";

    ReplacingFile::removeStaleRecorded();
    std::vector<std::string> kept = {fs::path(live.temporaryPath()).filename().string(), user, "user.kvd"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folderEntries(music), kept);
    EXPECT_EQ(readText(music / "user.kvd"), "the user's");
    EXPECT_EQ(records(), (std::vector<std::string>{"notes.txt", liveRecord[0]})) << "the live writer's, and no record";
    ::close(held);

    live.commit();
    EXPECT_EQ(readText(music / "live.kvd"), "being written");
    EXPECT_EQ(records(), (std::vector<std::string>{"notes.txt"}));
    {
        // One that goes without replacing anything takes its record with it.
        ReplacingFile unfinished(path);
        EXPECT_EQ(records().size(), 2u);
    }
    EXPECT_EQ(records(), (std::vector<std::string>{"notes.txt"}));
}

}  // namespace
