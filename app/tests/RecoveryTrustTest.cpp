// What a recovery copy's description may make the program do. A description is a claim anyone
// can write: it counts only where the program puts its copies (its folder, or beside the
// document it names as that document's "~" file), and names that document only while the
// document's file is as described. A copy another running instance writes is that instance's,
// and neither instance deletes or writes over what the other saved. Opening a copy leaves a
// "~" file of the user's where it is.

#include "app/program/CMainApp.h"
#include "app/tests/AppTestSupport.h"
#include "app/tests/LeftCopy.h"

#include "interface/document/MCCopyDescription.h"
#include "interface/document/MCFileHold.h"
#include "interface/document/MCRecovery.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/Profile.h"
#include "platform/storage/Storage.h"
#include "platform/storage/StorageError.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using documenttest::readFile;
using plat::UserPrompt;

class RecoveryTrustTest : public apptest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        SaveIntPreference("Settings\\Save", "CreateBackup", 1);
        fs::create_directories(MCRecovery::Folder());
        MCOpusDoc::SetSaveDialog([this](std::string& name, int&, int) {
            ++m_dialogs;
            if (m_saveAs.empty())
                return false;
            name = m_saveAs;
            return true;
        });
    }

    void TearDown() override
    {
        MCOpusDoc::SetSaveDialog({});
        FrameTest::TearDown();
    }

    std::string InFolder(const std::string& name) const { return (fs::path(MCRecovery::Folder()) / name).string(); }

    // A piece of staves staves saved at path, carrying description as auto-save writes it.
    static void SaveDescribed(const std::string& path, int staves, const MCCopyDescription& description)
    {
        WriteNativePiece(path, staves, 4);
        WriteCopy(path, plat::Storage::open(path)->readStream("Contents"), description.Text());
    }

    // A description of a copy of original by a program that ended, naming original's identity
    // as identity has it.
    static MCCopyDescription Describing(const std::string& original, std::optional<plat::FileIdentity> identity)
    {
        MCCopyDescription description = MCCopyDescription::Now(fs::path(original).filename().string(), original, identity);
        description.pid = EndedProcess();
        return description;
    }

    static std::string Text(const std::string& path)
    {
        const std::vector<uint8_t> bytes = readFile(path);
        return std::string(bytes.begin(), bytes.end());
    }

    static void AddStaff(MCOpusDoc& doc)
    {
        auto* add = new CCAddTrack;
        add->AddMidiTrack(0, 1);
        add->SetSynchronous(1);
        add->Apply(doc.GetBaseEvent());
        doc.SetModifiedFlag(1);
    }

    int m_dialogs = 0;
    std::string m_saveAs;
};

// A described file opened by hand and saved with a plain Save. Only a copy where the program
// puts copies, whose document's file is as described or gone, is that document; anything else
// is an untitled "copy of" it whose first save asks for a name, and the file named in the
// description is not written. The opened file stays until that save is whole: a file outside
// the program's places for good, a copy in them (the document's backup) once it is saved.
TEST_F(RecoveryTrustTest, ADescriptionNamesItsDocumentOnlyWhereTheProgramPutsCopies)
{
    struct Case {
        const char* what;
        // Where the file lies, and what its description names.
        std::function<std::string()> copy;
        std::function<std::string()> original;
        // What the description says of the original: nothing, or its identity as it is.
        bool identity;
        // What happens to the original after the copy was written: changed, or removed.
        bool changedSince;
        bool removedSince;
        // Whether the copy is the document, and whether it lies where the program puts copies.
        bool trusted;
        bool programsPlace;
    };
    const Case cases[] = {
        {"received, naming the user's notes without an identity", [this] { return File("inbox/~song.kvd"); },
         [this] { return File("notes.txt"); }, false, false, false, false, false},
        {"received, naming the user's notes as they are", [this] { return File("inbox/~song.kvd"); },
         [this] { return File("notes.txt"); }, true, false, false, false, false},
        {"beside another file than the one named", [this] { return File("~song.kvd"); },
         [this] { return File("notes.txt"); }, true, false, false, false, false},
        {"in the folder, naming the notes without an identity", [this] { return InFolder("~song.kvd"); },
         [this] { return File("notes.txt"); }, false, false, false, false, true},
        {"in the folder, naming notes changed since", [this] { return InFolder("~song.kvd"); },
         [this] { return File("notes.txt"); }, true, true, false, false, true},
        {"beside the notes, which changed since", [this] { return File("~notes.txt"); },
         [this] { return File("notes.txt"); }, true, true, false, false, true},
        {"in the folder, naming the notes as they are", [this] { return InFolder("~song.kvd"); },
         [this] { return File("notes.txt"); }, true, false, false, true, true},
        {"beside the notes, as they are", [this] { return File("~notes.txt"); }, [this] { return File("notes.txt"); },
         true, false, false, true, true},
        {"in the folder, naming a file that is gone", [this] { return InFolder("~song.kvd"); },
         [this] { return File("notes.txt"); }, false, false, true, true, true},
    };
    fs::create_directories(File("inbox"));
    m_saveAs = File("saved.kvd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string copy = c.copy();
        const std::string original = c.original();
        std::ofstream(original, std::ios::trunc) << "my notes\n";
        SaveDescribed(copy, 3, Describing(original, c.identity ? plat::FileIdentity::of(original) : std::nullopt));
        if (c.changedSince)
            std::ofstream(original, std::ios::app) << "and more\n";
        if (c.removedSince)
            fs::remove(original);
        const std::string notes = c.removedSince ? std::string() : Text(original);
        const std::vector<uint8_t> work = readFile(copy);
        m_dialogs = 0;
        m_prompts.Clear();

        MCOpusDoc* doc = m_template->OpenDocumentFile(copy);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(Staves(*doc), 3);
        if (c.trusted) {
            EXPECT_EQ(doc->GetPathName(), original);
            EXPECT_EQ(doc->GetBackupPath(), copy);
            // The document is the named file's; its save goes there, without a name asked for.
            ASSERT_EQ(doc->OnFileSave(), 1);
            EXPECT_EQ(m_dialogs, 0);
            EXPECT_EQ(StavesOfFile(original), 3);
            MCCopyDescription left;
            EXPECT_NE(MCCopyDescription::Read(copy, left), MCCopyDescription::Found::described)
                << "saved, the copy holds nothing more (beside its file, the new backup takes its name)";
            EXPECT_EQ(m_template->CloseDocument(doc), 1);
            fs::remove(original);
            fs::remove(File("~notes.txt"));
            continue;
        }
        EXPECT_TRUE(doc->GetPathName().empty());
        EXPECT_EQ(doc->GetTitle(), "copy of notes.txt");
        EXPECT_EQ(doc->GetBackupPath(), c.programsPlace ? copy : std::string());

        // The name is asked for; put off, nothing is written, and the file stays.
        m_saveAs.clear();
        EXPECT_EQ(doc->OnFileSave(), 0);
        EXPECT_EQ(m_dialogs, 1);
        EXPECT_EQ(readFile(copy), work);
        m_saveAs = File("saved.kvd");
        ASSERT_EQ(doc->OnFileSave(), 1);
        EXPECT_EQ(m_dialogs, 2);
        EXPECT_EQ(StavesOfFile(File("saved.kvd")), 3);
        if (c.removedSince) {
            EXPECT_FALSE(fs::exists(original));
        } else {
            EXPECT_EQ(Text(original), notes);
        }
        EXPECT_EQ(m_template->CloseDocument(doc), 1);
        if (c.programsPlace) {
            EXPECT_FALSE(fs::exists(copy)) << "saved, the program's copy holds nothing more";
        } else {
            EXPECT_EQ(readFile(copy), work) << "not the program's file";
        }
        EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts()[0];
        fs::remove(copy);
        fs::remove(File("saved.kvd"));
        fs::remove(File("~saved.kvd"));
    }
}

// The start finds copies in the folder, beside the files opened lately and where the index
// says. A described file outside the program's places is not moved, offered or deleted, even
// one that holds just what the file it names holds; the index forgets it.
TEST_F(RecoveryTrustTest, TheStartTouchesNoDescribedFileOutsideTheProgramsPlaces)
{
    WriteNativePiece(File("song.kvd"), 1, 4);
    WriteNativePiece(File("piece.kvd"), 2, 4);
    fs::create_directories(File("elsewhere"));
    // Unsaved work, as far as its description says, of song.kvd, outside the program's places.
    const std::string work = File("elsewhere/~song.kvd");
    SaveDescribed(work, 3, Describing(File("song.kvd"), plat::FileIdentity::of(File("song.kvd"))));
    // What piece.kvd holds, which a copy of piece.kvd that holds nothing new would be removed for.
    const std::string same = File("elsewhere/~piece.kvd");
    fs::copy_file(File("piece.kvd"), same);
    WriteCopy(same, plat::Storage::open(same)->readStream("Contents"),
              Describing(File("piece.kvd"), plat::FileIdentity::of(File("piece.kvd"))).Text());
    // Beside a file opened lately, a described "~" file that names another document.
    const std::string beside = File("~piece.kvd");
    SaveDescribed(beside, 3, Describing(File("song.kvd"), plat::FileIdentity::of(File("song.kvd"))));
    ASSERT_TRUE(plat::Profile::instance().setString("Settings\\Recovery", "Copies", work + "\n" + same + "\n" + beside + "\n"));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> before;
    for (const std::string& path : {work, same, beside, File("song.kvd"), File("piece.kvd")})
        before.emplace_back(path, readFile(path));

    // No would delete whatever was offered.
    m_prompts.Answer(UserPrompt::Answer::no);
    EXPECT_TRUE(MCRecovery::Offer(*m_template, {File("song.kvd"), File("piece.kvd")}).empty());
    EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts()[0];
    for (const auto& [path, bytes] : before)
        EXPECT_EQ(readFile(path), bytes) << path;
    EXPECT_TRUE(fs::is_empty(MCRecovery::Folder())) << "nothing was moved into the folder";
    EXPECT_EQ(plat::Profile::instance().getString("Settings\\Recovery", "Copies"), std::nullopt);

    // Opening the document beside it makes no backup over the other document's claim.
    MCOpusDoc* doc = m_template->OpenDocumentFile(File("piece.kvd"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->GetBackupPath().empty());
    EXPECT_EQ(m_template->CloseDocument(doc), 1);
    EXPECT_EQ(readFile(beside), before[2].second);
}

// Instance A has song.kvd open and changed; its copy ~song.kvd is live. Instance B (this
// template) opens that copy by hand: it is an untitled "copy of" song, and B's auto-save and
// closing leave A's copy alone. B's user saves into the copy all the same; A's next auto-save
// and A's No to "Save changes?" then neither write over nor delete what B saved, and A's work
// is kept elsewhere.
TEST_F(RecoveryTrustTest, ACopyAnotherInstanceWritesIsNotTakenOver)
{
    for (const bool autoSaveFirst : {true, false}) {
        SCOPED_TRACE(autoSaveFirst ? "A's next auto-save, then No" : "A's No to Save changes?");
        WriteNativePiece(File("song.kvd"), 1, 4);
        const std::string live = File("~song.kvd");
        std::vector<uint8_t> saved;
        {
            // A, its document outside B's template, as in a process of its own.
            MCOpusDoc a;
            ASSERT_EQ(a.OnOpenDocument(File("song.kvd")), 1);
            AddStaff(a);
            ASSERT_EQ(MCRecovery::SaveCopy(a, true), MCRecovery::Saved::written);
            ASSERT_EQ(a.GetBackupPath(), live);
            const int aStaves = Staves(a);

            m_prompts.Clear();
            MCOpusDoc* b = m_template->OpenDocumentFile(live);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->GetTitle(), "copy of song");
            EXPECT_TRUE(b->GetPathName().empty());
            EXPECT_TRUE(b->GetBackupPath().empty()) << "A writes that file, not B";
            EXPECT_EQ(Staves(*b), aStaves);

            // B's user picks the copy's name for B's save.
            AddStaff(*b);
            AddStaff(*b);
            m_saveAs = live;
            ASSERT_EQ(b->OnFileSave(), 1);
            saved = readFile(live);
            ASSERT_EQ(StavesOfFile(live), aStaves + 2);

            if (autoSaveFirst) {
                ASSERT_EQ(MCRecovery::SaveCopy(a, true), MCRecovery::Saved::written);
                EXPECT_EQ(readFile(live), saved);
                EXPECT_EQ(fs::path(a.GetBackupPath()).parent_path(), fs::path(MCRecovery::Folder()));
                EXPECT_EQ(StavesOfFile(a.GetBackupPath()), aStaves) << "A's work is kept all the same";
            }
            m_prompts.Answer(UserPrompt::Answer::no);
            a.OnFileClose();
            EXPECT_EQ(m_template->CloseDocument(b), 1);
        }
        // A's document is gone, and what it wrote with it.
        EXPECT_EQ(readFile(live), saved);
        EXPECT_TRUE(fs::is_empty(MCRecovery::Folder()));
        fs::remove(live);
    }
}

// The user's own "~song.kvd", byte for byte song.kvd, stays as it is, the same file, when a
// recovery copy of song.kvd opens (offered at the start or opened by hand) and when that
// document closes: the recovered document's backup is its copy.
TEST_F(RecoveryTrustTest, OpeningACopyLeavesTheUsersOwnTildeFileAlone)
{
    for (const bool byHand : {false, true}) {
        SCOPED_TRACE(byHand ? "opened by hand" : "offered at the start");
        WriteNativePiece(File("song.kvd"), 1, 4);
        const std::string mine = File("~song.kvd");
        fs::copy_file(File("song.kvd"), mine, fs::copy_options::overwrite_existing);
        const std::optional<plat::FileIdentity> before = plat::FileIdentity::of(mine);
        const std::vector<uint8_t> bytes = readFile(mine);
        const std::string copy = InFolder("~song.kvd");
        SaveDescribed(copy, 3, Describing(File("song.kvd"), plat::FileIdentity::of(File("song.kvd"))));

        MCOpusDoc* doc = nullptr;
        if (byHand) {
            doc = m_template->OpenDocumentFile(copy);
        } else {
            m_prompts.Answer(UserPrompt::Answer::yes);
            const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template, {File("song.kvd")});
            ASSERT_EQ(opened.size(), 1u);
            doc = opened[0];
        }
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetPathName(), File("song.kvd"));
        EXPECT_EQ(doc->GetBackupPath(), copy);
        EXPECT_THROW(plat::Storage::open(File("song.kvd")), plat::StorageError) << "held by its document";
        EXPECT_EQ(plat::FileIdentity::of(mine), before);
        m_prompts.Answer(UserPrompt::Answer::no);
        EXPECT_EQ(m_template->CloseDocument(doc), 1);
        EXPECT_EQ(plat::FileIdentity::of(mine), before);
        EXPECT_EQ(readFile(mine), bytes);
        EXPECT_FALSE(fs::exists(copy)) << "the user said No";
    }
}

}  // namespace
