// Recovery copies: auto-save keeps a copy of every changed document and forgets it once the
// document is saved or closed; copies that a program which ended left behind are offered at
// the next start, opened, discarded or kept as the user answers. Only copies the program wrote
// are ever moved, offered or deleted, and a copy with work in it is never written over.

#include "app/tests/AppTestSupport.h"

#include "interface/document/DocumentStrings.h"
#include "interface/midifile/MCMidiFormats.h"
#include "interface/document/MCFileHold.h"
#include "interface/document/MCRecovery.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "platform/core/Profile.h"
#include "platform/core/Strings.h"
#include "platform/storage/StorageError.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using documenttest::readFile;
using plat::UserPrompt;

constexpr const char* kRecovery = "Settings\\Recovery";

class RecoveryTest : public apptest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        SaveIntPreference("Settings\\Save", "CreateBackup", 1);
    }

    void TearDown() override
    {
        MCOpusDoc::SetWriteProbe({});
        MCOpusDoc::SetSaveDialog({});
        FrameTest::TearDown();
    }

    // A native document of staves staves saved at path.
    void SavePieceAt(const std::string& path, int staves)
    {
        MCOpusDoc piece;
        FillPiece(piece, staves, 4);
        piece.GetHeader()->SetFormat(MCOpusHeader::formatNative);
        EXPECT_TRUE(piece.OnSaveDocument(path));
        piece.OnCloseDocument();
    }
    void SavePiece(const std::string& name, int staves) { SavePieceAt(File(name), staves); }

    // A saved document of staves staves, open and changed since by a staff more.
    MCOpusDoc* ChangedFile(const std::string& name, int staves)
    {
        SavePiece(name, staves);
        MCOpusDoc* doc = m_template->OpenDocumentFile(File(name));
        if (doc) {
            auto* add = new CCAddTrack;
            add->AddMidiTrack(0, 1);
            add->SetSynchronous(1);
            add->Apply(doc->GetBaseEvent());
            doc->SetModifiedFlag(1);
        }
        return doc;
    }

    // What a program that ends without closing doc leaves: the copy auto-save wrote and its
    // record, the process that held it gone. The copy's path.
    std::string Crash(MCOpusDoc* doc)
    {
        EXPECT_EQ(MCRecovery::SaveCopy(*doc, true), MCRecovery::Saved::written);
        const std::string copy = doc->GetBackupPath();
        // The document lets go of the copy as an ended process does, and leaves it there.
        doc->SetBackupPath({});
        doc->SetModifiedFlag(0);
        m_template->CloseDocument(doc);
        plat::ui::test::deliverPosted();
        SetWriters("0");
        return copy;
    }
    void EndWithoutClosing()
    {
        for (MCOpusDoc* doc : m_template->GetDocuments())
            Crash(doc);
    }

    static std::string Records() { return plat::Profile::instance().getString(kRecovery, "Copies").value_or(""); }
    static void SetRecords(const std::string& records)
    {
        ASSERT_TRUE(plat::Profile::instance().setString(kRecovery, "Copies", records));
    }
    // Every record names writer as the process that wrote its copy.
    static void SetWriters(const std::string& writer)
    {
        std::istringstream lines(Records());
        std::string records;
        for (std::string line; std::getline(lines, line);)
            records += writer + line.substr(line.find('\t')) + "\n";
        SetRecords(records);
    }

    static int Staves(MCOpusDoc& doc)
    {
        return doc.GetBaseEvent()->GetConductor()->GetConductorStaff()->GetMaxStaffNumber();
    }
    int StavesOfFile(const std::string& path)
    {
        MCOpusDoc doc;
        if (!doc.OnOpenDocumentCopy(path))
            return -1;
        const int staves = Staves(doc);
        doc.OnCloseDocument();
        return staves;
    }

    static std::vector<fs::path> CopiesInFolder()
    {
        std::vector<fs::path> found;
        std::error_code error;
        for (fs::directory_iterator it(MCRecovery::Folder(), error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file())
                found.push_back(it->path());
        }
        return found;
    }

    // The prompts whose text holds part.
    size_t PromptsWith(const std::string& part) const
    {
        return static_cast<size_t>(std::count_if(m_prompts.Texts().begin(), m_prompts.Texts().end(),
                                                 [&part](const std::string& text) { return text.find(part) != std::string::npos; }));
    }
};

TEST_F(RecoveryTest, AutoSavedCopiesGoWhenTheirDocumentsAreSavedOrClosed)
{
    MCOpusDoc* titled = ChangedFile("song.kvd", 2);
    ASSERT_NE(titled, nullptr);
    MCOpusDoc* untitled = NewDocument();
    untitled->SetModifiedFlag(1);

    // Without copies for untitled documents, only the titled one's backup takes the copy.
    EXPECT_EQ(MCRecovery::SaveCopy(*untitled, false), MCRecovery::Saved::nothing);
    EXPECT_EQ(MCRecovery::SaveCopy(*titled, false), MCRecovery::Saved::written);
    EXPECT_EQ(titled->GetBackupPath(), File("~song.kvd"));
    EXPECT_EQ(MCRecovery::SaveCopy(*untitled, true), MCRecovery::Saved::written);
    const std::string untitledCopy = untitled->GetBackupPath();
    EXPECT_EQ(fs::path(untitledCopy).parent_path(), fs::path(MCRecovery::Folder()));
    EXPECT_TRUE(fs::exists(untitledCopy));
    // A copy of the running program is not left behind, whatever its record says.
    EXPECT_TRUE(MCRecovery::Left().empty());
    SetWriters("0");
    EXPECT_TRUE(MCRecovery::Left().empty()) << "the documents still hold their copies";

    // Saving takes the copy's work into the file; closing without saving drops it.
    ASSERT_EQ(titled->OnFileSave(), 1);
    m_prompts.Answer(UserPrompt::Answer::no);
    EXPECT_EQ(m_template->CloseDocument(untitled), 1);
    EXPECT_FALSE(fs::exists(untitledCopy));
    EXPECT_EQ(m_template->CloseDocument(titled), 1);
    EXPECT_FALSE(fs::exists(File("~song.kvd")));
    EXPECT_EQ(plat::Profile::instance().getString(kRecovery, "Copies"), std::nullopt);
}

// A MIDI file's save that fails keeps what auto-save last wrote of the work: the document lets
// go of its file to write it, and holding it again must not make a new backup over the copy.
TEST_F(RecoveryTest, AFailedMidiSaveKeepsTheAutoSavedCopy)
{
    MCMidiFormats::Install();
    MCOpusDoc* doc = ChangedFile("song.kvd", 2);
    ASSERT_NE(doc, nullptr);
    doc->GetHeader()->SetFormat(MCOpusHeader::formatMidi1);
    ASSERT_EQ(MCRecovery::SaveCopy(*doc, false), MCRecovery::Saved::written);
    const std::string copy = doc->GetBackupPath();
    const std::vector<uint8_t> work = readFile(copy);

    MCOpusDoc::SetWriteProbe([](uint64_t) {
        throw plat::StorageError(plat::StorageError::Cause::writeFailed, "", "no space", ENOSPC);
    });
    m_prompts.Answer(UserPrompt::Answer::no);
    EXPECT_EQ(doc->OnFileSave(), 0);
    MCOpusDoc::SetWriteProbe({});
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetBackupPath(), copy);
    EXPECT_EQ(readFile(copy), work);
}

TEST_F(RecoveryTest, CopiesLeftBehindAreOfferedKeptAndOpened)
{
    MCOpusDoc* changed = ChangedFile("song.kvd", 3);
    ASSERT_NE(changed, nullptr);
    const int staves = Staves(*changed);
    ASSERT_GT(staves, Staves(*NewDocument()));
    for (MCOpusDoc* doc : m_template->GetDocuments())
        doc->SetModifiedFlag(1);
    EndWithoutClosing();
    ASSERT_TRUE(fs::exists(File("~song.kvd")));

    // Cancel keeps them for later, out of the way of the document's next backup.
    m_prompts.Answer(UserPrompt::Answer::cancel);
    EXPECT_TRUE(MCRecovery::Offer(*m_template).empty());
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    const std::string& text = m_prompts.Texts()[0];
    EXPECT_NE(text.find("song.kvd (" + File("song.kvd") + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("Untitled1 (never saved)"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(File("~song.kvd")));
    EXPECT_EQ(CopiesInFolder().size(), 2u);
    MCOpusDoc* again = m_template->OpenDocumentFile(File("song.kvd"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(m_template->CloseDocument(again), 1);
    EXPECT_EQ(CopiesInFolder().size(), 2u);

    // Yes opens them as changed documents under their old titles.
    m_prompts.Clear();
    m_prompts.Answer(UserPrompt::Answer::yes);
    const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template);
    ASSERT_EQ(opened.size(), 2u);
    std::vector<std::string> titles;
    for (MCOpusDoc* doc : opened) {
        titles.push_back(doc->GetTitle());
        EXPECT_TRUE(doc->IsModified());
        ASSERT_EQ(m_template->GetFrames(doc).size(), 1u);
        EXPECT_TRUE(m_template->GetFrames(doc).front()->isVisible());
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Untitled1", "song.kvd"}));
    MCOpusDoc* song = opened[0]->GetTitle() == "song.kvd" ? opened[0] : opened[1];
    MCOpusDoc* untitled = opened[0] == song ? opened[1] : opened[0];
    EXPECT_EQ(Staves(*song), staves) << "the changed piece, not an empty one";
    EXPECT_EQ(song->GetPathName(), File("song.kvd"));
    EXPECT_TRUE(untitled->GetPathName().empty());
    // The program holds them now: nothing is left behind for another start.
    EXPECT_TRUE(MCRecovery::Left().empty());

    // Each copy goes with its document.
    for (MCOpusDoc* doc : opened) {
        m_prompts.Answer(UserPrompt::Answer::no);
        EXPECT_EQ(m_template->CloseDocument(doc), 1);
    }
    EXPECT_TRUE(CopiesInFolder().empty());
    m_prompts.Clear();
    EXPECT_TRUE(MCRecovery::Offer(*m_template).empty());
    EXPECT_TRUE(m_prompts.Texts().empty()) << "nothing more to offer";
}

TEST_F(RecoveryTest, CopiesLeftBehindAreDeletedWhenDeclined)
{
    ASSERT_NE(ChangedFile("song.kvd", 1), nullptr);
    EndWithoutClosing();
    // A copy from before records were kept is found in the folder all the same.
    fs::create_directories(MCRecovery::Folder());
    fs::copy_file(File("song.kvd"), fs::path(MCRecovery::Folder()) / "~Untitled4.kvd");

    m_prompts.Answer(UserPrompt::Answer::no);
    EXPECT_TRUE(MCRecovery::Offer(*m_template).empty());
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_NE(m_prompts.Texts()[0].find("Untitled4 (never saved)"), std::string::npos) << m_prompts.Texts()[0];
    EXPECT_TRUE(CopiesInFolder().empty());
    EXPECT_FALSE(fs::exists(File("~song.kvd")));
    EXPECT_TRUE(fs::exists(File("song.kvd"))) << "the document itself stays";
    EXPECT_TRUE(m_template->GetDocuments().empty());
}

TEST_F(RecoveryTest, RecordsNamingFilesTheProgramDidNotWriteLeaveThemAlone)
{
    // What a damaged or edited settings file may name: the user's own files, a "~" file that
    // is no document, a document under a name the program never gives a copy, a link.
    std::ofstream(File("notes.txt")) << "my notes\n";
    std::ofstream(File("~notes.txt")) << "other notes\n";
    SavePiece("piece.kvd", 2);
    fs::copy_file(File("piece.kvd"), File("~other.kvd"));
    fs::create_symlink(File("piece.kvd"), File("~piece.kvd"));
    fs::create_directories(MCRecovery::Folder());
    const std::string folderNotes = (fs::path(MCRecovery::Folder()) / "~notes.kvd").string();
    std::ofstream(folderNotes) << "not a document\n";
    SetRecords("0\t" + File("notes.txt") + "\tnotes.txt\t\n" +                                 //
               "0\t" + File("~notes.txt") + "\tnotes.txt\t" + File("notes.txt") + "\n" +       //
               "0\t" + File("piece.kvd") + "\tpiece\t\n" +                                     //
               "0\t" + File("~other.kvd") + "\tpiece.kvd\t" + File("piece.kvd") + "\n" +       //
               "0\t" + File("~piece.kvd") + "\tpiece.kvd\t" + File("piece.kvd") + "\n" +       //
               "0\t" + folderNotes + "\tnotes\t\n");
    std::vector<std::pair<std::string, std::vector<uint8_t>>> before;
    for (const std::string name : {"notes.txt", "~notes.txt", "piece.kvd", "~other.kvd"})
        before.emplace_back(File(name), readFile(File(name)));
    before.emplace_back(folderNotes, readFile(folderNotes));

    m_prompts.Answer(UserPrompt::Answer::no);
    EXPECT_TRUE(MCRecovery::Offer(*m_template).empty());
    EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts()[0];
    for (const auto& [path, bytes] : before)
        EXPECT_EQ(readFile(path), bytes) << path;
    EXPECT_TRUE(fs::is_symlink(File("~piece.kvd")));
    EXPECT_EQ(CopiesInFolder(), std::vector<fs::path>{folderNotes});
    EXPECT_EQ(Records(), "") << "records of what is no copy are dropped";
}

// A titled document's copy is its "~" file beside it. Whatever the settings say of its writer,
// opening the document again keeps a copy with work in it and offers it.
TEST_F(RecoveryTest, OpeningADocumentAgainNeverWritesOverItsUnsavedCopy)
{
    struct Case {
        const char* what;
        std::string writer;  // empty: no record at all
    };
    const std::string reused = std::to_string(::getpid()) + ":1";
    for (const Case& c : {Case{"the record was never written", ""}, Case{"another program has the id", "1"},
                          Case{"the id came back after a restart", reused}}) {
        SCOPED_TRACE(c.what);
        MCOpusDoc* doc = ChangedFile("song.kvd", 2);
        ASSERT_NE(doc, nullptr);
        const int staves = Staves(*doc);
        const std::string copy = Crash(doc);
        ASSERT_EQ(copy, File("~song.kvd"));
        const std::vector<uint8_t> work = readFile(copy);
        if (c.writer.empty())
            plat::Profile::instance().removeValue(kRecovery, "Copies");
        else
            SetWriters(c.writer);

        m_prompts.Clear();
        MCOpusDoc* again = m_template->OpenDocumentFile(File("song.kvd"));
        ASSERT_NE(again, nullptr);
        // The new backup holds the file; the work is set aside, and the user told where.
        EXPECT_EQ(readFile(File("~song.kvd")), readFile(File("song.kvd")));
        const std::vector<fs::path> kept = CopiesInFolder();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(readFile(kept[0].string()), work);
        EXPECT_EQ(PromptsWith(kept[0].string()), 1u);
        EXPECT_EQ(m_template->CloseDocument(again), 1);

        // It is offered, as the document it was.
        m_prompts.Clear();
        m_prompts.Answer(UserPrompt::Answer::yes);
        const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(Staves(*opened[0]), staves);
        EXPECT_EQ(opened[0]->GetPathName(), File("song.kvd"));
        m_prompts.Answer(UserPrompt::Answer::no);
        EXPECT_EQ(m_template->CloseDocument(opened[0]), 1);
        EXPECT_TRUE(CopiesInFolder().empty());
    }
}

TEST_F(RecoveryTest, ACopyAnotherInstanceHoldsIsNeitherWrittenOverNorOffered)
{
    SavePiece("song.kvd", 1);
    SavePiece("~song.kvd", 3);
    const std::vector<uint8_t> theirs = readFile(File("~song.kvd"));
    // Another instance has the document open, and its settings say nothing of it.
    const MCFileHold other(File("~song.kvd"));
    ASSERT_TRUE(other.IsHolding());

    MCOpusDoc* doc = m_template->OpenDocumentFile(File("song.kvd"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->GetBackupPath().empty());
    EXPECT_EQ(readFile(File("~song.kvd")), theirs);
    EXPECT_TRUE(m_prompts.Texts().empty());
    EXPECT_EQ(m_template->CloseDocument(doc), 1);
    EXPECT_EQ(readFile(File("~song.kvd")), theirs);

    EXPECT_TRUE(MCRecovery::Offer(*m_template, {File("song.kvd")}).empty());
    EXPECT_TRUE(m_prompts.Texts().empty());
    EXPECT_EQ(readFile(File("~song.kvd")), theirs);
}

TEST_F(RecoveryTest, ACopyThatCannotBeMovedStaysRecordedAndIsOfferedWhereItLies)
{
    MCOpusDoc* doc = ChangedFile("song.kvd", 2);
    ASSERT_NE(doc, nullptr);
    const int staves = Staves(*doc);
    const std::string copy = Crash(doc);
    const std::vector<uint8_t> work = readFile(copy);
    // No folder can be made where the copies go.
    fs::create_directories(fs::path(MCRecovery::Folder()).parent_path());
    std::ofstream(MCRecovery::Folder()) << "in the way\n";

    m_prompts.Answer(UserPrompt::Answer::cancel);
    EXPECT_TRUE(MCRecovery::Offer(*m_template).empty());
    EXPECT_EQ(PromptsWith("song.kvd (" + File("song.kvd") + ")"), 1u);
    EXPECT_EQ(readFile(copy), work);
    EXPECT_NE(Records().find(copy), std::string::npos) << Records();

    // The next open makes no backup over it, and says where the work is.
    m_prompts.Clear();
    MCOpusDoc* again = m_template->OpenDocumentFile(File("song.kvd"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(readFile(copy), work);
    EXPECT_TRUE(again->GetBackupPath().empty());
    EXPECT_EQ(PromptsWith(copy), 1u);
    EXPECT_EQ(m_template->CloseDocument(again), 1);
    EXPECT_EQ(readFile(copy), work);

    m_prompts.Clear();
    m_prompts.Answer(UserPrompt::Answer::yes);
    const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(Staves(*opened[0]), staves);
    EXPECT_EQ(opened[0]->GetBackupPath(), copy);

    // An untitled document's copy cannot be written either: that is a failure, not nothing.
    MCOpusDoc* untitled = NewDocument();
    untitled->SetModifiedFlag(1);
    std::string error;
    EXPECT_EQ(MCRecovery::SaveCopy(*untitled, true, &error), MCRecovery::Saved::failed);
    EXPECT_NE(error.find(MCRecovery::Folder()), std::string::npos) << error;
    EXPECT_TRUE(untitled->GetBackupPath().empty());
}

// A recovered document's file, changed by another program once the work came back, is not
// replaced without a question: No writes nothing and keeps the work.
TEST_F(RecoveryTest, ARecoveredDocumentAsksBeforeReplacingItsFileChangedSince)
{
    SavePiece("song.kvd", 1);
    SavePiece("~song.kvd", 3);
    SetRecords("0\t" + File("~song.kvd") + "\tsong.kvd\t" + File("song.kvd") + "\n");
    m_prompts.Answer(UserPrompt::Answer::yes);
    const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template);
    ASSERT_EQ(opened.size(), 1u);
    MCOpusDoc* doc = opened[0];
    const std::string copy = doc->GetBackupPath();
    const std::vector<uint8_t> work = readFile(copy);

    SavePiece("song.kvd", 2);
    const std::vector<uint8_t> theirs = readFile(File("song.kvd"));
    m_prompts.Clear();
    m_prompts.Answer(UserPrompt::Answer::no);
    EXPECT_EQ(doc->OnFileSave(), 0);
    const std::string asked = plat::format(DocumentStrings::text(DocumentStrings::changedOnDisk).c_str(),
                                           File("song.kvd").c_str());
    EXPECT_EQ(PromptsWith(asked.substr(0, asked.find("  "))), 1u);
    EXPECT_EQ(readFile(File("song.kvd")), theirs);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(readFile(copy), work);
}

// The copy of a titled document opens as that document: a plain Save writes it back to the
// file the offer named, in that file's format.
TEST_F(RecoveryTest, ARecoveredDocumentSavesUnderItsOwnName)
{
    int dialogs = 0;
    std::string proposed;
    MCOpusDoc::SetSaveDialog([&dialogs, &proposed](std::string& name, int&, int) {
        ++dialogs;
        proposed = name;
        return false;
    });
    SavePiece("song.kvd", 1);
    // A Standard MIDI File of type 1, as far as its header goes.
    documenttest::writeFile(File("song.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96});
    const std::vector<uint8_t> midi = readFile(File("song.mid"));
    SavePiece("~song.kvd", 3);
    SavePiece("~song.mid", 3);
    fs::create_directories(MCRecovery::Folder());
    const std::string untitledCopy = (fs::path(MCRecovery::Folder()) / "~Untitled3.kvd").string();
    SavePieceAt(untitledCopy, 2);
    SetRecords("0\t" + File("~song.kvd") + "\tsong.kvd\t" + File("song.kvd") + "\n" +  //
               "0\t" + File("~song.mid") + "\tsong.mid\t" + File("song.mid") + "\n" +  //
               "0\t" + untitledCopy + "\tUntitled3\t\n");

    m_prompts.Answer(UserPrompt::Answer::yes);
    const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template);
    ASSERT_EQ(opened.size(), 3u);
    const auto find = [&opened](const std::string& title) {
        const auto it = std::find_if(opened.begin(), opened.end(), [&title](MCOpusDoc* d) { return d->GetTitle() == title; });
        return it == opened.end() ? nullptr : *it;
    };
    MCOpusDoc* native = find("song.kvd");
    MCOpusDoc* fromMidi = find("song.mid");
    MCOpusDoc* untitled = find("Untitled3");
    ASSERT_TRUE(native && fromMidi && untitled);

    // The native document goes back into its file, without a question; a save that fails
    // keeps the copy.
    const std::string nativeCopy = native->GetBackupPath();
    const std::vector<uint8_t> work = readFile(nativeCopy);
    MCOpusDoc::SetWriteProbe([](uint64_t) {
        throw plat::StorageError(plat::StorageError::Cause::writeFailed, "", "no space", ENOSPC);
    });
    EXPECT_EQ(native->OnFileSave(), 0);
    MCOpusDoc::SetWriteProbe({});
    EXPECT_EQ(native->GetBackupPath(), nativeCopy);
    EXPECT_EQ(readFile(nativeCopy), work);
    EXPECT_THROW(plat::Storage::open(File("song.kvd")), plat::StorageError) << "held by its document";
    m_prompts.Clear();
    ASSERT_EQ(native->OnFileSave(), 1);
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(native->IsModified());
    EXPECT_EQ(m_template->CloseDocument(native), 1);
    EXPECT_EQ(StavesOfFile(File("song.kvd")), 3);
    EXPECT_FALSE(fs::exists(File("song.kvd.kvd")));

    // The MIDI file's save asks, as any MIDI document's does, whether to save natively.
    EXPECT_EQ(fromMidi->GetPathName(), File("song.mid"));
    EXPECT_EQ(fromMidi->GetHeader()->GetFormat(), MCOpusHeader::formatMidi1);
    m_prompts.Answer(UserPrompt::Answer::cancel);
    EXPECT_EQ(fromMidi->OnFileSave(), 0);
    EXPECT_EQ(PromptsWith(DocumentStrings::text(DocumentStrings::saveAsNative)), 1u);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(readFile(File("song.mid")), midi);

    // The untitled one asks for a name, proposing its title.
    EXPECT_TRUE(untitled->GetPathName().empty());
    EXPECT_EQ(untitled->OnFileSave(), 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(proposed, "Untitled3.kvd");
}

TEST_F(RecoveryTest, ACopyThatCannotBeOpenedIsSetAsideAndTheOthersStay)
{
    fs::create_directories(MCRecovery::Folder());
    const fs::path folder = MCRecovery::Folder();
    SavePiece("good.kvd", 2);
    fs::copy_file(File("good.kvd"), folder / "~Untitled1.kvd");
    // A copy that ends early: its header is whole, its music is not.
    const std::vector<uint8_t> contents = plat::Storage::open(File("good.kvd"))->readStream("Contents");
    const std::vector<uint8_t> cut(contents.begin(), contents.begin() + 40);
    plat::Storage::write((folder / "~Untitled2.kvd").string(), {{"Contents", cut}});
    const std::vector<uint8_t> damaged = readFile((folder / "~Untitled2.kvd").string());

    m_prompts.Answer(UserPrompt::Answer::yes);
    const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->GetTitle(), "Untitled1");
    EXPECT_TRUE(fs::exists(folder / "~Untitled1.kvd"));
    // The user learnt it could not be opened, then where it went.
    EXPECT_GE(PromptsWith((folder / "~Untitled2.kvd").string()), 1u);
    const fs::path aside = folder / "Damaged" / "Untitled2.kvd";
    EXPECT_EQ(PromptsWith(aside.string()), 1u);
    EXPECT_EQ(readFile(aside.string()), damaged);

    // It is not offered again; the one that opened is still its document's.
    m_prompts.Clear();
    EXPECT_TRUE(MCRecovery::Offer(*m_template).empty());
    EXPECT_TRUE(m_prompts.Texts().empty());
    EXPECT_TRUE(fs::exists(folder / "~Untitled1.kvd"));
}

// After a crash whose records were lost, the "~" copies beside the files opened lately are
// found at the next start.
TEST_F(RecoveryTest, StaleCopiesBesideRecentFilesAreOfferedOrRemoved)
{
    for (const char* name : {"same.kvd", "work.kvd", "held.kvd", "text.kvd"})
        SavePiece(name, 1);
    fs::copy_file(File("same.kvd"), File("~same.kvd"));
    SavePiece("~work.kvd", 3);
    SavePiece("~held.kvd", 3);
    const MCFileHold other(File("~held.kvd"));
    std::ofstream(File("~text.kvd")) << "someone's text\n";
    const std::vector<uint8_t> held = readFile(File("~held.kvd"));
    const std::vector<uint8_t> text = readFile(File("~text.kvd"));
    const std::vector<uint8_t> work = readFile(File("~work.kvd"));

    m_prompts.Answer(UserPrompt::Answer::cancel);
    EXPECT_TRUE(MCRecovery::Offer(*m_template, {File("same.kvd"), File("work.kvd"), File("held.kvd"), File("text.kvd"),
                                                File("gone.kvd")})
                    .empty());
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_EQ(PromptsWith("work.kvd (" + File("work.kvd") + ")"), 1u);
    EXPECT_EQ(PromptsWith("held.kvd"), 0u);
    EXPECT_EQ(PromptsWith("same.kvd"), 0u);
    EXPECT_FALSE(fs::exists(File("~same.kvd"))) << "a copy of the file as it is holds nothing new";
    EXPECT_EQ(readFile(File("~held.kvd")), held);
    EXPECT_EQ(readFile(File("~text.kvd")), text);
    const std::vector<fs::path> kept = CopiesInFolder();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0].string()), work);

    // Kept for the next start, with its record.
    m_prompts.Clear();
    m_prompts.Answer(UserPrompt::Answer::cancel);
    EXPECT_TRUE(MCRecovery::Offer(*m_template).empty());
    EXPECT_EQ(PromptsWith("work.kvd (" + File("work.kvd") + ")"), 1u);
}

TEST_F(RecoveryTest, AutoSaveKeepsADocumentWithoutBackupAndSaysOnceWhenItFails)
{
    SaveIntPreference("Settings\\Save", "CreateBackup", 0);
    MCOpusDoc* doc = ChangedFile("song.kvd", 2);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GetBackupPath().empty());

    m_frame->OnAutoSave();
    const std::vector<fs::path> copies = CopiesInFolder();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(doc->GetBackupPath(), copies[0].string());
    EXPECT_EQ(StavesOfFile(copies[0].string()), Staves(*doc));
    EXPECT_NE(Records().find(File("song.kvd")), std::string::npos) << Records();
    EXPECT_TRUE(m_prompts.Texts().empty());

    // A full disk is said once, not at every auto-save after.
    bool full = true;
    MCOpusDoc::SetWriteProbe([&full](uint64_t) {
        if (full)
            throw plat::StorageError(plat::StorageError::Cause::writeFailed, "", "no space", ENOSPC);
    });
    const std::string told = plat::format(DocumentStrings::text(DocumentStrings::saveDiskFull).c_str(),
                                          copies[0].c_str());
    for (int i = 0; i < 3; ++i)
        m_frame->OnAutoSave();
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_NE(m_prompts.Texts()[0].find("song.kvd"), std::string::npos) << m_prompts.Texts()[0];
    EXPECT_NE(m_prompts.Texts()[0].find(told), std::string::npos) << m_prompts.Texts()[0];
    EXPECT_EQ(m_prompts.Icons()[0], UserPrompt::Icon::warning);
    EXPECT_TRUE(m_frame->AutoSaveTimerRunning());

    // Once it works again, a new failure is said again.
    full = false;
    m_frame->OnAutoSave();
    full = true;
    m_frame->OnAutoSave();
    EXPECT_EQ(m_prompts.Texts().size(), 2u);
}

}  // namespace
