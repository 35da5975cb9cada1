// The backup a document makes beside its file as it opens, written by a process the system
// kills in the middle of the copy.

#include "DocumentTestSupport.h"
#include "platform/core/tests/support/KilledWhileWriting.h"

#include <sys/resource.h>

namespace {

using namespace documenttest;
namespace fs = std::filesystem;

class DocumentBackupKillTest : public DocumentTest {};

// A process that opens the file at path as a document with its backup, and that the system
// kills once it wrote limit bytes into any one file (SIGXFSZ), in the middle of the copy.
void OpenedByAProcessKilledDuringTheBackup(const std::string& path, rlim_t limit)
{
    killedWhileWriting(
        [&path] {
            MCOpusDoc doc;
            doc.CreateBackupFile(path);
        },
        limit);
}

// Killed part way through the copy, the writer leaves the backup that was there (a copy of the
// file, from an earlier open) or none; never part of one. The next open removes what the
// killed copy left and makes the backup whole.
TEST_F(DocumentBackupKillTest, ABackupCutShortLeavesTheOldBackupOrNone)
{
    SaveIntPreference("Settings\\Save", "CreateBackup", 1);
    const std::string path = File("song.kvd");
    {
        MCOpusDoc doc;
        FillPiece(doc, 8, 400);
        doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
        ASSERT_EQ(doc.DoSave(path, 1), 1);
    }
    const std::vector<uint8_t> file = readFile(path);
    ASSERT_GT(file.size(), 40000u);
    const std::string backup = File("~song.kvd");
    for (const bool oldBackup : {false, true}) {
        if (oldBackup)
            writeFile(backup, file);
        OpenedByAProcessKilledDuringTheBackup(path, file.size() / 2);
        if (oldBackup)
            EXPECT_EQ(readFile(backup), file) << "the old backup, whole";
        else
            EXPECT_FALSE(fs::exists(backup)) << "no backup rather than part of one";
        EXPECT_EQ(readFile(path), file);

        MCOpusDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(path), 1);
        EXPECT_EQ(readFile(backup), file);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"song.kvd", "~song.kvd"}));
    }
}

}  // namespace
