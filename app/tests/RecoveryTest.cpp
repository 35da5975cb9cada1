// Recovery copies: auto-save keeps a copy of every changed document and forgets it once the
// document is saved or closed; copies that a program which ended left behind are offered at
// the next start, opened, discarded or kept as the user answers. Only copies that carry the
// program's description are ever moved, offered or deleted, and a copy with work in it is never
// written over.

#include "app/tests/AppTestSupport.h"
#include "app/tests/LeftCopy.h"

#include "interface/document/DocumentStrings.h"
#include "interface/midifile/MCMidiFormats.h"
#include "interface/document/MCCopyDescription.h"
#include "interface/document/MCFileHold.h"
#include "interface/document/MCRecovery.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "platform/core/Profile.h"
#include "platform/core/Strings.h"
#include "platform/storage/StorageError.h"

#include <QString>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using documenttest::readFile;
using plat::UserPrompt;

constexpr const char* kRecovery = "Settings\\Recovery";

// A child that has ended and that this process has not reaped yet: the system still lists it,
// as a zombie. Its id and the time it started, as /proc gives them.
struct Zombie {
    pid_t pid = -1;
    unsigned long long start = 0;

    Zombie()
    {
        pid = ::fork();
        if (pid == 0)
            ::_exit(0);
        for (int i = 0; i < 500 && State() != 'Z'; ++i)
            ::usleep(2000);
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(in, stat);
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::string field;
        for (int i = 0; i < 20; ++i)
            fields >> field;
        start = std::stoull(field);
    }
    ~Zombie()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    Zombie(const Zombie&) = delete;
    Zombie& operator=(const Zombie&) = delete;

    char State() const
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(in, stat);
        const size_t close = stat.rfind(')');
        return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
    }
};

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
    void SavePieceAt(const std::string& path, int staves) { WriteNativePiece(path, staves, 4); }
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

    // What a program that ends without closing doc leaves: the copy auto-save wrote, the
    // process that wrote it gone. The copy's path.
    std::string Crash(MCOpusDoc* doc)
    {
        EXPECT_EQ(MCRecovery::SaveCopy(*doc, true), MCRecovery::Saved::written);
        const std::string copy = doc->GetBackupPath();
        // The document lets go of the copy as an ended process does, and leaves it there.
        doc->SetBackupPath({});
        doc->SetModifiedFlag(0);
        m_template->CloseDocument(doc);
        plat::ui::test::deliverPosted();
        Redescribe(copy, [](MCCopyDescription& d) { d.pid = EndedProcess(); });
        return copy;
    }
    void EndWithoutClosing()
    {
        for (MCOpusDoc* doc : m_template->GetDocuments())
            Crash(doc);
    }

    // The file at path, a native document, made a copy with description, as auto-save writes it.
    static void Describe(const std::string& path, const MCCopyDescription& description)
    {
        WriteCopy(path, plat::Storage::open(path)->readStream("Contents"), description.Text());
    }
    // A description of a copy of original (empty: untitled) written by a process that ended,
    // with original's identity as it is now.
    static MCCopyDescription LeftBehind(const std::string& title, const std::string& original)
    {
        MCCopyDescription description =
            MCCopyDescription::Now(title, original, original.empty() ? std::nullopt : plat::FileIdentity::of(original));
        description.pid = EndedProcess();
        return description;
    }
    // A piece of staves staves saved at path as the copy of original that a program which ended
    // left behind.
    void SaveCopyAt(const std::string& path, int staves, const std::string& title, const std::string& original)
    {
        SavePieceAt(path, staves);
        Describe(path, LeftBehind(title, original));
    }
    static void Redescribe(const std::string& path, const std::function<void(MCCopyDescription&)>& change)
    {
        MCCopyDescription description;
        ASSERT_EQ(MCCopyDescription::Read(path, description), MCCopyDescription::Found::described) << path;
        change(description);
        Describe(path, description);
    }

    static std::string readFileText(const std::string& path)
    {
        const std::vector<uint8_t> bytes = readFile(path);
        return std::string(bytes.begin(), bytes.end());
    }

    static std::string Records() { return plat::Profile::instance().getString(kRecovery, "Copies").value_or(""); }
    static void SetRecords(const std::string& records)
    {
        ASSERT_TRUE(plat::Profile::instance().setString(kRecovery, "Copies", records));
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
    // A copy of the running program is not left behind.
    EXPECT_TRUE(MCRecovery::Left().empty());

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

// Many copies: the message names the newest few, newest first, and counts the others; its
// details list every copy, newest first, and Cancel keeps them all.
TEST_F(RecoveryTest, ManyCopiesAreOfferedNewestFirstEveryOneListed)
{
    constexpr int kCopies = 25;
    const fs::path folder = MCRecovery::Folder();
    fs::create_directories(folder);
    const long writer = EndedProcess();
    for (int i = 0; i < kCopies; ++i) {
        // The names run against the times, so the folder's order is not the offer's.
        const int piece = (i * 7) % kCopies + 1;
        const std::string copy = (folder / plat::format("~copy %02d.kvd", i)).string();
        SavePieceAt(copy, 1);
        MCCopyDescription description = MCCopyDescription::Now(plat::format("Piece %02d", piece), "", std::nullopt);
        description.pid = writer;
        description.written = 1700000000 + 60 * piece;
        Describe(copy, description);
    }
    UserPrompt::Message asked;
    const UserPrompt::ScopedHook hook([&asked](const UserPrompt::Message& message) {
        asked = message;
        return UserPrompt::Answer::cancel;
    });
    EXPECT_TRUE(MCRecovery::Offer(*m_template).empty());

    const auto listed = [](const std::string& text) {
        std::vector<int> pieces;
        for (size_t at = text.find("  Piece "); at != std::string::npos; at = text.find("  Piece ", at + 1))
            pieces.push_back(std::stoi(text.substr(at + 8, 2)));
        return pieces;
    };
    std::vector<int> newestFirst;
    for (int piece = kCopies; piece >= 1; --piece)
        newestFirst.push_back(piece);
    EXPECT_EQ(listed(asked.text), std::vector<int>(newestFirst.begin(), newestFirst.begin() + 10)) << asked.text;
    EXPECT_NE(asked.text.find("and 15 older ones"), std::string::npos) << asked.text;
    EXPECT_EQ(listed(asked.details), newestFirst) << asked.details;
    EXPECT_EQ(CopiesInFolder().size(), static_cast<size_t>(kCopies));
}

TEST_F(RecoveryTest, CopiesLeftBehindAreDeletedWhenDeclined)
{
    ASSERT_NE(ChangedFile("song.kvd", 1), nullptr);
    EndWithoutClosing();
    // A described copy that no index names is found in the folder all the same; a document
    // there without a description is not the program's and stays.
    const fs::path folder = MCRecovery::Folder();
    fs::create_directories(folder);
    SaveCopyAt((folder / "~Untitled4.kvd").string(), 2, "Untitled4", "");
    fs::copy_file(File("song.kvd"), folder / "~Untitled5.kvd");
    plat::Profile::instance().removeValue(kRecovery, "Copies");

    m_prompts.Answer(UserPrompt::Answer::no);
    EXPECT_TRUE(MCRecovery::Offer(*m_template, {File("song.kvd")}).empty());
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_NE(m_prompts.Texts()[0].find("Untitled4 (never saved), written "), std::string::npos) << m_prompts.Texts()[0];
    EXPECT_NE(m_prompts.Texts()[0].find("song.kvd (" + File("song.kvd") + "), written "), std::string::npos)
        << m_prompts.Texts()[0];
    EXPECT_EQ(m_prompts.Texts()[0].find("Untitled5"), std::string::npos) << m_prompts.Texts()[0];
    EXPECT_EQ(CopiesInFolder(), std::vector<fs::path>{folder / "~Untitled5.kvd"});
    EXPECT_FALSE(fs::exists(File("~song.kvd")));
    EXPECT_TRUE(fs::exists(File("song.kvd"))) << "the document itself stays";
    EXPECT_TRUE(m_template->GetDocuments().empty());
}

TEST_F(RecoveryTest, RecordsNamingFilesTheProgramDidNotWriteLeaveThemAlone)
{
    // What a damaged or edited settings file may name: the user's own files, a "~" file that
    // is no document, a document under a name the program never gives a copy, a link; and
    // beside a file opened lately, the user's own copy of it, byte for byte the same.
    std::ofstream(File("notes.txt")) << "my notes\n";
    std::ofstream(File("~notes.txt")) << "other notes\n";
    std::ofstream(File("data.mid")) << "MThd data\n";
    std::ofstream(File("~data.mid")) << "MThd data\n";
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
    for (const std::string name : {"notes.txt", "~notes.txt", "piece.kvd", "~other.kvd", "data.mid", "~data.mid"})
        before.emplace_back(File(name), readFile(File(name)));
    before.emplace_back(folderNotes, readFile(folderNotes));

    m_prompts.Answer(UserPrompt::Answer::no);
    EXPECT_TRUE(MCRecovery::Offer(*m_template, {File("data.mid"), File("piece.kvd"), File("notes.txt")}).empty());
    EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts()[0];
    for (const auto& [path, bytes] : before)
        EXPECT_EQ(readFile(path), bytes) << path;
    EXPECT_TRUE(fs::is_symlink(File("~piece.kvd")));
    EXPECT_EQ(CopiesInFolder(), std::vector<fs::path>{folderNotes});
    EXPECT_EQ(Records(), "") << "records of what is no copy are dropped";
}

// A description is read back as written, whatever its paths hold; one that was edited or
// damaged is no description, and the file that carries it is not the program's: it is neither
// offered nor deleted.
TEST_F(RecoveryTest, AnEditedOrDamagedDescriptionMakesNoCopy)
{
    // Control characters a file's name may hold are written escaped, and read back.
    MCCopyDescription odd =
        LeftBehind("a \\ title\nwith = signs\r, \x01\x1b[1m\x7f and\ttab", "/music/a\nb\\n=c\x02.kvd");
    odd.originalIdentity = plat::FileIdentity{1, 2, 3, 4, 5};
    const std::optional<MCCopyDescription> back = MCCopyDescription::FromText(odd.Text());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->title, odd.title);
    EXPECT_EQ(back->original, odd.original);
    EXPECT_EQ(back->originalIdentity, odd.originalIdentity);
    EXPECT_EQ(back->pid, odd.pid);
    EXPECT_EQ(back->start, odd.start);
    EXPECT_EQ(back->bootId, odd.bootId);
    EXPECT_EQ(back->written, odd.written);

    const std::string good = LeftBehind("song.kvd", "").Text();
    const std::string first = good.substr(0, good.find('\n') + 1);
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"empty", ""},
        {"no first line", good.substr(first.size())},
        {"another first line", "Quavix recovery copy 2\n" + good.substr(first.size())},
        {"cut in a line", good.substr(0, good.size() - 3)},
        {"no title", first + "original=\npid=12\n"},
        {"an empty title", first + "title=\n"},
        {"a relative file", first + "title=x\noriginal=music/x.kvd\n"},
        {"a pid that is no number", first + "title=x\npid=12a\n"},
        {"a pid out of range", first + "title=x\npid=999999999999999999999999\n"},
        {"half an identity", first + "title=x\ndevice=1\ninode=2\n"},
        {"a bad escape", first + "title=x\\q\n"},
        {"an escape at the end", first + "title=x\\\n"},
        {"a line without =", first + "title=x\nnonsense\n"},
        {"too long", first + "title=" + std::string(MCCopyDescription::kMaxText, 'x') + "\n"},
        {"binary", std::string("\0\xff\xfe\n", 4)},
        {"a NUL in the title", first + "title=song" + '\0' + "x.kvd\n"},
        {"a title of a NUL", first + "title=" + '\0' + "\n"},
        {"a NUL in the file", first + "title=x\noriginal=/music/a" + '\0' + "b.kvd\n"},
        {"an escaped NUL in the title", first + "title=song\\x00.kvd\n"},
        {"an escaped NUL in the file", first + "title=x\noriginal=/a\\x00\n"},
        {"a control byte in the title", first + "title=so\x01ng\n"},
        {"an escape sequence in the title", first + "title=\x1b[31msong\n"},
        {"a delete in the file", first + "title=x\noriginal=/music/\x7f.kvd\n"},
        {"a carriage return as it is", first + "title=x\r\n"},
        {"a hex escape cut short", first + "title=x\\x4\n"},
        {"a hex escape that is no number", first + "title=x\\xzz\n"},
    };
    const fs::path folder = MCRecovery::Folder();
    fs::create_directories(folder);
    for (const auto& [what, text] : damaged) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(MCCopyDescription::FromText(text).has_value());
        const std::string copy = (folder / "~edited.kvd").string();
        SavePieceAt(copy, 2);
        WriteCopy(copy, plat::Storage::open(copy)->readStream("Contents"), text);
        const std::vector<uint8_t> before = readFile(copy);
        SetRecords(copy + "\n");

        m_prompts.Clear();
        m_prompts.Answer(UserPrompt::Answer::no);
        EXPECT_TRUE(MCRecovery::Offer(*m_template).empty());
        EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts()[0];
        EXPECT_EQ(readFile(copy), before);
    }
}

// A record of a copy never deletes it, however it names the copy's document: the copy itself,
// another spelling of its path, a link to it. The copy is offered, and opens untitled.
TEST_F(RecoveryTest, ARecordNeverDeletesTheCopyItNames)
{
    const fs::path folder = MCRecovery::Folder();
    fs::create_directories(folder);
    const std::string copy = (folder / "~song.kvd").string();
    const std::string spelled = (folder / "." / "~song.kvd").string();
    const std::string link = File("song link.kvd");
    fs::create_symlink(copy, link);
    for (const std::string& original : {copy, spelled, link}) {
        SCOPED_TRACE(original);
        SaveCopyAt(copy, 3, "song.kvd", original);
        const std::vector<uint8_t> work = readFile(copy);
        SetRecords("0\t" + copy + "\tsong.kvd\t" + original + "\n" + spelled + "\n" + link + "\n");

        m_prompts.Clear();
        m_prompts.Answer(UserPrompt::Answer::yes);
        const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(readFile(copy), work);
        EXPECT_TRUE(opened[0]->GetPathName().empty()) << "its own copy is no file to save to";
        EXPECT_EQ(opened[0]->GetTitle(), "song");
        EXPECT_EQ(opened[0]->GetBackupPath(), copy);
        m_prompts.Answer(UserPrompt::Answer::no);
        EXPECT_EQ(m_template->CloseDocument(opened[0]), 1);
        EXPECT_FALSE(fs::exists(copy)) << "the user said No";
    }
}

// A titled document's copy is its "~" file beside it. Whatever the settings say, and however the
// copy's writer ended, opening the document again keeps a copy with work in it and offers it.
TEST_F(RecoveryTest, OpeningADocumentAgainNeverWritesOverItsUnsavedCopy)
{
    struct Case {
        const char* what;
        std::function<void(MCCopyDescription&)> writer;
    };
    Zombie zombie;
    ASSERT_GT(zombie.pid, 0);
    const Case cases[] = {
        {"the index was never written",
         [](MCCopyDescription&) { plat::Profile::instance().removeValue(kRecovery, "Copies"); }},
        {"another program has the id", [](MCCopyDescription& d) { d.pid = 1; }},
        {"the id came back after a restart",
         [](MCCopyDescription& d) {
             d.pid = ::getpid();
             d.start = MCCopyDescription::Now("", "", std::nullopt).start;
             d.bootId = "a boot before this one";
         }},
        {"the writer ended and was not reaped",
         [&zombie](MCCopyDescription& d) {
             d.pid = zombie.pid;
             d.start = zombie.start;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MCOpusDoc* doc = ChangedFile("song.kvd", 2);
        ASSERT_NE(doc, nullptr);
        const int staves = Staves(*doc);
        const std::string copy = Crash(doc);
        ASSERT_EQ(copy, File("~song.kvd"));
        Redescribe(copy, c.writer);
        const std::vector<uint8_t> work = readFile(copy);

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

// A recovered document's file, changed by another program after the work came back, is not
// replaced without a question: No writes nothing and keeps the work. (A file changed before
// makes the copy an untitled copy of it; see RecoveryTrustTest.)
TEST_F(RecoveryTest, ARecoveredDocumentAsksBeforeReplacingItsFileChangedSince)
{
    SavePiece("song.kvd", 1);
    SaveCopyAt(File("~song.kvd"), 3, "song.kvd", File("song.kvd"));
    SetRecords(File("~song.kvd") + "\n");
    m_prompts.Answer(UserPrompt::Answer::yes);
    const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template);
    ASSERT_EQ(opened.size(), 1u);
    MCOpusDoc* doc = opened[0];
    EXPECT_EQ(doc->GetPathName(), File("song.kvd"));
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

    // Yes writes the work over their change.
    m_prompts.Answer(UserPrompt::Answer::yes);
    EXPECT_EQ(doc->OnFileSave(), 1);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(m_template->CloseDocument(doc), 1);
    EXPECT_EQ(StavesOfFile(File("song.kvd")), 3);
    EXPECT_TRUE(CopiesInFolder().empty());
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
    SaveCopyAt(File("~song.kvd"), 3, "song.kvd", File("song.kvd"));
    SaveCopyAt(File("~song.mid"), 3, "song.mid", File("song.mid"));
    fs::create_directories(MCRecovery::Folder());
    const std::string untitledCopy = (fs::path(MCRecovery::Folder()) / "~Untitled3.kvd").string();
    SaveCopyAt(untitledCopy, 2, "Untitled3", "");
    SetRecords(File("~song.kvd") + "\n" + File("~song.mid") + "\n");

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

    // The untitled one asks for a name, proposing its title (among the user's documents; see
    // ARecoveredCopyWithoutAFileSavesAmongTheUsersFilesUnderItsWholeTitle).
    EXPECT_TRUE(untitled->GetPathName().empty());
    EXPECT_EQ(untitled->OnFileSave(), 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(fs::path(proposed).filename().string(), "Untitled3.kvd");
}

// HOME names folder while the object lives.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& folder)
    {
        const char* before = std::getenv("HOME");
        if (before)
            m_before = before;
        ::setenv("HOME", folder.c_str(), 1);
    }
    ~ScopedHome()
    {
        if (m_before)
            ::setenv("HOME", m_before->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::optional<std::string> m_before;
};

// A recovered copy without a file of its own proposes its whole title at its first save, beside
// the file it is a copy of where that folder is, else among the user's documents (else in the
// home folder): never in the program's folder, never its title cut at a space.
TEST_F(RecoveryTest, ARecoveredCopyWithoutAFileSavesAmongTheUsersFilesUnderItsWholeTitle)
{
    std::string proposed;
    MCOpusDoc::SetSaveDialog([&proposed](std::string& name, int&, int) {
        proposed = name;
        return false;
    });
    const fs::path home = File("home");
    const fs::path documents = home / "Documents";
    const ScopedHome scopedHome(home.string());
    SavePiece("my song.kvd", 1);
    const fs::path folder = MCRecovery::Folder();
    const fs::path elsewhere = File("elsewhere");
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    struct Case {
        const char* what;
        fs::path copy;
        std::string title;
        std::string original;
        bool documentsThere;
        fs::path expected;
    };
    const Case cases[] = {
        {"a copy of a file changed since", folder / "~my song.kvd", "my song.kvd", File("my song.kvd"), true,
         File("copy of my song.kvd")},
        {"a copy of a document never saved", folder / "~Tune.kvd", "Tune for Anna", "", true,
         documents / "Tune for Anna.kvd"},
        {"the same without a documents folder", folder / "~Tune.kvd", "Tune for Anna", "", false,
         home / "Tune for Anna.kvd"},
        {"a copy from elsewhere of a file whose folder is gone", elsewhere / "~piece one.kvd", "piece one.kvd",
         "/gone/folder/piece one.kvd", true, documents / "copy of piece one.kvd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.documentsThere)
            fs::create_directories(documents);
        else
            fs::remove_all(documents);
        // A description that does not say what the file was: the file counts as changed since.
        SavePieceAt(c.copy.string(), 2);
        MCCopyDescription description = MCCopyDescription::Now(c.title, c.original, std::nullopt);
        description.pid = EndedProcess();
        Describe(c.copy.string(), description);

        MCOpusDoc* doc = m_template->OpenRecoveryCopy(c.copy.string(), description);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->GetPathName().empty());
        proposed.clear();
        EXPECT_EQ(doc->OnFileSaveAs(), 0);
        EXPECT_EQ(proposed, c.expected.string());
        m_prompts.Answer(UserPrompt::Answer::no);
        EXPECT_EQ(m_template->CloseDocument(doc), 1);
    }
}

TEST_F(RecoveryTest, ACopyThatCannotBeOpenedIsSetAsideAndTheOthersStay)
{
    fs::create_directories(MCRecovery::Folder());
    const fs::path folder = MCRecovery::Folder();
    SavePiece("good.kvd", 2);
    SaveCopyAt((folder / "~Untitled1.kvd").string(), 2, "Untitled1", "");
    // A copy that ends early: its header is whole, its music is not.
    const std::vector<uint8_t> contents = plat::Storage::open(File("good.kvd"))->readStream("Contents");
    const std::vector<uint8_t> cut(contents.begin(), contents.begin() + 40);
    plat::Storage::write((folder / "~Untitled2.kvd").string(), {{"Contents", cut}});
    Describe((folder / "~Untitled2.kvd").string(), LeftBehind("Untitled2", ""));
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
// found at the next start: those the program wrote. A plain copy of the file, byte for byte
// the same, is not the program's and stays; a described copy that holds what its file holds
// goes.
TEST_F(RecoveryTest, StaleCopiesBesideRecentFilesAreOfferedOrRemoved)
{
    for (const char* name : {"same.kvd", "saved.kvd", "work.kvd", "held.kvd", "text.kvd"})
        SavePiece(name, 1);
    fs::copy_file(File("same.kvd"), File("~same.kvd"));
    fs::copy_file(File("saved.kvd"), File("~saved.kvd"));
    Describe(File("~saved.kvd"), LeftBehind("saved.kvd", File("saved.kvd")));
    SaveCopyAt(File("~work.kvd"), 3, "work.kvd", File("work.kvd"));
    SaveCopyAt(File("~held.kvd"), 3, "held.kvd", File("held.kvd"));
    const MCFileHold other(File("~held.kvd"));
    std::ofstream(File("~text.kvd")) << "someone's text\n";
    const std::vector<uint8_t> same = readFile(File("~same.kvd"));
    const std::vector<uint8_t> held = readFile(File("~held.kvd"));
    const std::vector<uint8_t> text = readFile(File("~text.kvd"));
    const std::vector<uint8_t> work = readFile(File("~work.kvd"));

    m_prompts.Answer(UserPrompt::Answer::cancel);
    EXPECT_TRUE(MCRecovery::Offer(*m_template, {File("same.kvd"), File("saved.kvd"), File("work.kvd"), File("held.kvd"),
                                                File("text.kvd"), File("gone.kvd")})
                    .empty());
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_EQ(PromptsWith("work.kvd (" + File("work.kvd") + "), written "), 1u);
    EXPECT_EQ(PromptsWith("held.kvd"), 0u);
    EXPECT_EQ(PromptsWith("same.kvd"), 0u);
    EXPECT_EQ(PromptsWith("saved.kvd"), 0u);
    EXPECT_EQ(readFile(File("~same.kvd")), same) << "not the program's to remove";
    EXPECT_FALSE(fs::exists(File("~saved.kvd"))) << "a copy of the file as it is holds nothing new";
    EXPECT_EQ(readFile(File("~held.kvd")), held);
    EXPECT_EQ(readFile(File("~text.kvd")), text);
    const std::vector<fs::path> kept = CopiesInFolder();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0].string()), work);

    // Kept for the next start.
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
    MCCopyDescription description;
    ASSERT_EQ(MCCopyDescription::Read(copies[0].string(), description), MCCopyDescription::Found::described);
    EXPECT_EQ(description.original, File("song.kvd"));
    EXPECT_EQ(description.title, "song.kvd");
    EXPECT_EQ(description.pid, ::getpid());
    EXPECT_NE(Records().find(copies[0].string()), std::string::npos) << Records();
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

// The program's own message sends the user to the copy in the folder. Opened by hand (File >
// Open, the command line), a copy is the recovery it is: a titled document's work saves to its
// file without a question, an untitled one's asks for a name, and once saved it is no longer
// offered.
TEST_F(RecoveryTest, ACopyOpenedByHandOpensAsTheRecoveryItIs)
{
    int dialogs = 0;
    MCOpusDoc::SetSaveDialog([this, &dialogs](std::string& name, int&, int) {
        ++dialogs;
        name = File("named.kvd");
        return true;
    });
    MCOpusDoc* titled = ChangedFile("song.kvd", 3);
    ASSERT_NE(titled, nullptr);
    const int staves = Staves(*titled);
    MCOpusDoc* untitled = NewDocument();
    untitled->SetModifiedFlag(1);
    Crash(untitled);
    Crash(titled);
    // The offer was put off: the copies wait in the folder.
    m_prompts.Answer(UserPrompt::Answer::cancel);
    EXPECT_TRUE(MCRecovery::Offer(*m_template).empty());
    const std::vector<fs::path> copies = CopiesInFolder();
    ASSERT_EQ(copies.size(), 2u);

    for (const fs::path& copy : copies) {
        SCOPED_TRACE(copy.string());
        m_prompts.Clear();
        MCOpusDoc* doc = m_template->OpenDocumentFile(copy.string());
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetBackupPath(), copy.string());
        const bool isTitled = !doc->GetPathName().empty();
        if (isTitled) {
            EXPECT_EQ(doc->GetPathName(), File("song.kvd"));
            EXPECT_EQ(doc->GetTitle(), "song.kvd");
        }
        EXPECT_FALSE(fs::exists(copy.parent_path() / ("~" + copy.filename().string()))) << "no backup of the copy";
        // Opened again, the copy is the document already open, not a file of its own.
        EXPECT_EQ(m_template->OpenDocumentFile(copy.string()), nullptr);
        EXPECT_EQ(m_template->GetDocuments().size(), 1u);
        EXPECT_EQ(PromptsWith(copy.string() + " is the copy of " + doc->GetTitle()), 1u);
        const int before = dialogs;
        ASSERT_EQ(doc->OnFileSave(), 1);
        EXPECT_EQ(dialogs, before + (isTitled ? 0 : 1));
        EXPECT_FALSE(fs::exists(copy)) << "saved, the copy holds nothing more";
        EXPECT_EQ(m_template->CloseDocument(doc), 1);
    }
    EXPECT_EQ(StavesOfFile(File("song.kvd")), staves);
    EXPECT_GE(StavesOfFile(File("named.kvd")), 0);
    m_prompts.Clear();
    EXPECT_TRUE(MCRecovery::Offer(*m_template, {File("song.kvd"), File("named.kvd")}).empty());
    EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts()[0];
}

// Two copies of one document: the offer tells them apart by when each was written, and the
// second opens untitled, saying whose copy it is and when, so that each can be saved.
TEST_F(RecoveryTest, TwoCopiesOfOneDocumentAreToldApartAndBothSave)
{
    MCOpusDoc::SetSaveDialog([this](std::string& name, int&, int) {
        name = File("second.kvd");
        return true;
    });
    SavePiece("song.kvd", 1);
    const fs::path folder = MCRecovery::Folder();
    fs::create_directories(folder);
    MCCopyDescription earlier = LeftBehind("song.kvd", File("song.kvd"));
    earlier.written -= 3600;
    MCCopyDescription later = LeftBehind("song.kvd", File("song.kvd"));
    SavePieceAt((folder / "~song.kvd").string(), 2);
    Describe((folder / "~song.kvd").string(), earlier);
    SavePieceAt((folder / "~song (2).kvd").string(), 3);
    Describe((folder / "~song (2).kvd").string(), later);
    const int earlierStaves = StavesOfFile((folder / "~song.kvd").string());

    m_prompts.Answer(UserPrompt::Answer::yes);
    const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(PromptsWith("song.kvd (" + File("song.kvd") + "), written " + earlier.WrittenText()), 1u);
    EXPECT_EQ(PromptsWith("song.kvd (" + File("song.kvd") + "), written " + later.WrittenText()), 1u);
    MCOpusDoc* titled = opened[0]->GetPathName().empty() ? opened[1] : opened[0];
    MCOpusDoc* second = titled == opened[0] ? opened[1] : opened[0];
    EXPECT_EQ(titled->GetPathName(), File("song.kvd"));
    EXPECT_TRUE(second->GetPathName().empty());
    const MCCopyDescription& secondWritten = Staves(*second) == earlierStaves ? earlier : later;
    EXPECT_EQ(second->GetTitle(), "song (copy written " + secondWritten.WrittenText() + ")");

    ASSERT_EQ(titled->OnFileSave(), 1);
    ASSERT_EQ(second->OnFileSave(), 1);
    const int titledStaves = Staves(*titled);
    const int secondStaves = Staves(*second);
    EXPECT_NE(titledStaves, secondStaves);
    EXPECT_EQ(m_template->CloseDocument(titled), 1);
    EXPECT_EQ(m_template->CloseDocument(second), 1);
    EXPECT_EQ(StavesOfFile(File("song.kvd")), titledStaves);
    EXPECT_EQ(StavesOfFile(File("second.kvd")), secondStaves);
    EXPECT_TRUE(CopiesInFolder().empty());
}

// A document whose name takes all 255 bytes a name may have (or nearly) still gets its copy,
// in the folder under a name of bounded length; its description keeps the whole title, and the
// copy comes back as that document.
TEST_F(RecoveryTest, ADocumentOfTheLongestNameGetsItsCopy)
{
    const std::string e = "\xC3\xA9";
    for (const std::string& name :
         {std::string(251, 'n') + ".kvd", std::string(119, 'n') + e + std::string(130, 'n') + ".kvd",
          std::string(247, 'n') + e + "nn.kvd"}) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(name.size(), 255u);
        MCOpusDoc* doc = ChangedFile(name, 2);
        ASSERT_NE(doc, nullptr);
        const int staves = Staves(*doc);
        m_prompts.Clear();
        m_frame->OnAutoSave();
        EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts()[0];
        const std::string copy = doc->GetBackupPath();
        ASSERT_FALSE(copy.empty());
        EXPECT_LT(fs::path(copy).filename().string().size(), 200u);
        EXPECT_TRUE(QString::fromStdString(fs::path(copy).filename().string()).toStdString() ==
                    fs::path(copy).filename().string())
            << "no character cut in two";
        Crash(doc);

        m_prompts.Clear();
        m_prompts.Answer(UserPrompt::Answer::yes);
        const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0]->GetPathName(), File(name));
        EXPECT_EQ(opened[0]->GetTitle(), name);
        EXPECT_EQ(Staves(*opened[0]), staves);
        m_prompts.Answer(UserPrompt::Answer::no);
        EXPECT_EQ(m_template->CloseDocument(opened[0]), 1);
    }
}

// A folder of its own file system, a small one in memory, that a test fills up or makes
// read-only under the program. Made only where this process may mount one.
class SmallDisk {
public:
    explicit SmallDisk(std::string path) : m_path(std::move(path))
    {
        fs::create_directories(m_path);
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, "size=1m") == 0;
        m_error = m_mounted ? 0 : errno;
    }
    ~SmallDisk()
    {
        for (; m_over > 0; --m_over)
            ::umount2(m_path.c_str(), MNT_DETACH);
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    int Error() const { return m_error; }
    void Fill() const
    {
        std::ofstream filler(m_path + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    // Read-only from now on for every new use of the folder, while what is open stays open:
    // the folder is mounted over itself, read-only.
    bool MakeReadOnly()
    {
        if (::mount(m_path.c_str(), m_path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        ++m_over;
        return ::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string m_path;
    bool m_mounted = false;
    int m_error = 0;
    int m_over = 0;
};

// The document's folder fills up, or turns read-only, after the document was opened: auto-save
// cannot write its backup there, so the copy goes to the folder of copies, without a warning,
// and comes back as that document.
TEST_F(RecoveryTest, WhenTheDocumentsFolderIsFullOrReadOnlyTheCopyGoesToTheFolder)
{
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        SmallDisk disk(File(full ? "full" : "read-only"));
        if (!disk.Mounted())
            GTEST_SKIP() << "this process may not mount a file system: " << std::strerror(disk.Error());
        const std::string song = File(full ? "full/song.kvd" : "read-only/song.kvd");
        SavePieceAt(song, 2);
        MCOpusDoc* doc = m_template->OpenDocumentFile(song);
        ASSERT_NE(doc, nullptr);
        auto* add = new CCAddTrack;
        add->AddMidiTrack(0, 1);
        add->SetSynchronous(1);
        add->Apply(doc->GetBaseEvent());
        doc->SetModifiedFlag(1);
        const std::string beside = fs::path(song).parent_path() / ("~" + fs::path(song).filename().string());
        ASSERT_EQ(doc->GetBackupPath(), beside);
        if (full)
            disk.Fill();
        else
            ASSERT_TRUE(disk.MakeReadOnly());

        m_prompts.Clear();
        m_frame->OnAutoSave();
        EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts()[0];
        const std::string copy = doc->GetBackupPath();
        EXPECT_EQ(fs::path(copy).parent_path(), fs::path(MCRecovery::Folder()));
        EXPECT_EQ(StavesOfFile(copy), Staves(*doc));
        MCCopyDescription description;
        ASSERT_EQ(MCCopyDescription::Read(copy, description), MCCopyDescription::Found::described);
        EXPECT_EQ(description.original, song);
        const int staves = Staves(*doc);

        Crash(doc);
        m_prompts.Answer(UserPrompt::Answer::yes);
        const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0]->GetPathName(), song);
        EXPECT_EQ(Staves(*opened[0]), staves);
        m_prompts.Answer(UserPrompt::Answer::no);
        EXPECT_EQ(m_template->CloseDocument(opened[0]), 1);
        EXPECT_TRUE(CopiesInFolder().empty());
    }
}

// Settings that cannot be written (a read-only file) lose nothing: a titled document's copy,
// beside its file or in the folder, comes back as that document and saves to its own file.
TEST_F(RecoveryTest, UnwritableSettingsLoseNothing)
{
    int dialogs = 0;
    MCOpusDoc::SetSaveDialog([&dialogs](std::string&, int&, int) {
        ++dialogs;
        return false;
    });
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "the copy beside its file" : "the copy in the folder");
        SaveIntPreference("Settings\\Save", "CreateBackup", backup ? 1 : 0);
        const std::string settings = plat::Profile::instance().filePath();
        // The settings file, made read-only where even this process cannot write it.
        struct ReadOnlyFile {
            std::string path;
            bool mounted = ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                           ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
            ~ReadOnlyFile() { ::umount2(path.c_str(), MNT_DETACH); }
        } readOnly{settings};
        if (!readOnly.mounted)
            GTEST_SKIP() << "this process may not mount: " << std::strerror(errno);
        const std::string before = readFileText(settings);
        MCOpusDoc* doc = ChangedFile("song.kvd", 2);
        ASSERT_NE(doc, nullptr);
        const int staves = Staves(*doc);
        const std::string copy = Crash(doc);
        EXPECT_EQ(fs::path(copy).parent_path() == fs::path(MCRecovery::Folder()), !backup);
        EXPECT_EQ(readFileText(settings), before) << "nothing was written into the settings";

        m_prompts.Clear();
        m_prompts.Answer(UserPrompt::Answer::yes);
        const std::vector<MCOpusDoc*> opened = MCRecovery::Offer(*m_template, {File("song.kvd")});
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0]->GetTitle(), "song.kvd");
        EXPECT_EQ(opened[0]->GetPathName(), File("song.kvd"));
        ASSERT_EQ(opened[0]->OnFileSave(), 1);
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(m_template->CloseDocument(opened[0]), 1);
        EXPECT_EQ(StavesOfFile(File("song.kvd")), staves);
        EXPECT_TRUE(CopiesInFolder().empty());
    }
}

}  // namespace
