// The backup a document makes beside its file as it opens and saves, written by a process the
// system kills in the middle of the copy.

#include "DocumentTestSupport.h"
#include "notabase/commands/CCAddTrack.h"
#include "platform/core/tests/support/KilledWhileWriting.h"

#include <sys/resource.h>

namespace {

using namespace documenttest;
namespace fs = std::filesystem;

class DocumentBackupKillTest : public DocumentTest {
protected:
    // With backups on, a piece of eight staves saved as the program's own document, some 40 kB.
    void SaveSong(const std::string& path)
    {
        SaveIntPreference("Settings\\Save", "CreateBackup", 1);
        MCOpusDoc doc;
        FillPiece(doc, 8, 400);
        doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
        ASSERT_EQ(doc.DoSave(path, 1), 1);
    }
};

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
    const std::string path = File("song.kvd");
    ASSERT_NO_FATAL_FAILURE(SaveSong(path));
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

// A change the user makes to an opened piece: two more staves.
void AddStaves(MCOpusDoc& doc)
{
    auto* add = new CCAddTrack;
    add->AddMidiTrack(0, 2);
    add->SetSynchronous(1);
    add->Apply(doc.GetBaseEvent());
}

// A save replaces the document's backup with a copy of what it saved: killed at any byte of
// that copy, the writer leaves the backup it had (here the copy of the file as it was opened)
// whole, beside the saved file; a save under another name leaves the new name's backup out.
TEST_F(DocumentBackupKillTest, ASaveKilledDuringItsBackupLeavesTheBackupItHad)
{
    const std::string path = File("song.kvd");
    ASSERT_NO_FATAL_FAILURE(SaveSong(path));
    const std::vector<uint8_t> opened = readFile(path);
    // What the changed piece saves as, written the same way elsewhere, and what the write
    // tells its probe last, as it ends.
    std::vector<uint8_t> saved;
    uint64_t ended = 0;
    {
        const std::string measure = File("measure.kvd");
        writeFile(measure, opened);
        MCOpusDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(measure), 1);
        AddStaves(doc);
        const plat::Storage::WriteProbe before = MCOpusDoc::SetWriteProbe([&ended](uint64_t written) { ended = written; });
        ASSERT_EQ(doc.DoSave(measure, 1), 1);
        MCOpusDoc::SetWriteProbe(before);
        saved = readFile(measure);
        doc.OnCloseDocument();
    }
    for (const char* name : {"measure.kvd", "~measure.kvd"})
        fs::remove(File(name));
    ASSERT_GT(saved.size(), opened.size());

    for (const std::string target : {"song.kvd", "other.kvd"}) {
        for (const uint64_t killedAt : {uint64_t(1), uint64_t(saved.size() / 2), uint64_t(saved.size() - 1)}) {
            SCOPED_TRACE(target + " killed at byte " + std::to_string(killedAt));
            writeFile(path, opened);
            fs::remove(File("~song.kvd"));
            fs::remove(File("other.kvd"));
            killedWhileWriting(
                [&] {
                    MCOpusDoc doc;
                    if (doc.OnOpenDocument(path) != 1)
                        return;
                    AddStaves(doc);
                    // Once the saved file is whole, no file may grow past the byte.
                    MCOpusDoc::SetWriteProbe([&](uint64_t written) {
                        if (written == ended) {
                            const rlimit size{killedAt, killedAt};
                            ::setrlimit(RLIMIT_FSIZE, &size);
                        }
                    });
                    doc.DoSave(File(target), 1);
                },
                RLIM_INFINITY);
            EXPECT_EQ(readFile(File(target)), saved) << "saved whole before the backup";
            EXPECT_EQ(readFile(File("~song.kvd")), opened) << "the backup it had, whole";
            EXPECT_FALSE(fs::exists(File("~other.kvd")));
        }
    }
}

}  // namespace
