// The document manager: opening by path, the open dialog's remembered filter and folder, and
// the set-up pass every document takes (version, file state, views, staff names, wave clips).

#include "AppTestSupport.h"

#include "app/frame/CClientWnd.h"
#include "app/program/MCDocManager.h"
#include "interface/core/MCPaths.h"
#include "interface/midifile/MCMidiFormats.h"
#include "notabase/actions/ACFindEvents.h"
#include "notabase/commands/CCAdd.h"
#include "notabase/commands/CCAddTrack.h"
#include "notabase/commands/CCRemove.h"
#include "notabase/model/ECText.h"
#include "notabase/model/ECWave.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/score/ECWaveTrack.h"
#include "notabase/states/MCStateMgr.h"
#include "notabase/states/SCBase.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/values/MCVoiceMap.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/ReplacingFile.h"
#include "platform/core/Strings.h"

#include <QFileDialog>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Lets the free function RecordState, which the state manager calls with no fixture object, reach
// the running test's m_codes; it is null outside SetUp and TearDown, so codes announced then are
// dropped.
std::vector<int>* g_codes = nullptr;

// Global state handler: treats every state it is given as an SCBase and records its code while a
// test is running; it always returns 0.
int RecordState(ECBase*, int, void* state, void*)
{
    if (g_codes)
        g_codes->push_back(static_cast<SCBase*>(state)->GetCode());
    return 0;
}

// Fixture that builds an MCDocManager over the frame's template and records each state code the
// state manager announces, with helpers that save pieces to disk and filter the recorded codes.
class DocManagerTest : public apptest::FrameTest {
protected:
    void SetUp() override
    {
        apptest::FrameTest::SetUp();
        // Stores 0 for the save prompt setting and hides both view plug-ins, so every test starts
        // from the same remembered settings; the views test turns them on itself.
        SaveIntPreference("Settings\\Save", "PromptKVD", 0);
        SaveIntPreference("\\PlugIns\\Views\\&Score", "Visible", 0);
        SaveIntPreference("\\PlugIns\\Views\\&Piano Roll", "Visible", 0);
        // The manager is built only after the base SetUp, because it takes the template by
        // reference and is given the frame as its main window.
        m_manager = std::make_unique<MCDocManager>(*m_template);
        m_manager->SetMainWindow(m_frame.get());
        // The vector pointer is set before the handler goes in, so the first state announced
        // already has somewhere to land.
        g_codes = &m_codes;
        MCStateMgr::SetGlobalHandler(&RecordState, nullptr);
    }
    void TearDown() override
    {
        // Teardown runs in reverse: the handler goes first, so no state announced while the
        // manager or frame is destroyed reaches a vector that is no longer there.
        MCStateMgr::SetGlobalHandler(nullptr, nullptr);
        g_codes = nullptr;
        // The manager is reset before the base TearDown, which still holds the template and frame
        // the manager uses.
        m_manager.reset();
        apptest::FrameTest::TearDown();
    }

    // A native file with staves and notes.
    std::string SavedPiece(const std::string& name, int staves)
    {
        // Builds the piece in a document of its own, saves it in the native format and closes it,
        // so tests open a file no live document holds.
        MCOpusDoc doc;
        FillPiece(doc, staves, 4);
        doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
        const std::string path = File(name);
        // If the save fails, the last prompt the save raised is shown as the reason.
        EXPECT_TRUE(doc.OnSaveDocument(path)) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts().back());
        doc.OnCloseDocument();
        // Posted notifications from the save and close are delivered before the clear, otherwise
        // they would arrive later and show up among the test's own codes.
        plat::ui::test::deliverPosted();
        m_codes.clear();
        return path;
    }

    // Returns the recorded codes from 1300 through 1303 only, in order; tests expect {1301} after
    // a file is opened and {1300} after a template.
    std::vector<int> FileStates()
    {
        // States can arrive as posted events, so pending ones are delivered before the codes are
        // read.
        plat::ui::test::deliverPosted();
        std::vector<int> codes;
        for (int code : m_codes) {
            if (code >= 1300 && code <= 1303)
                codes.push_back(code);
        }
        return codes;
    }

    // Collects every event of one type id under root, walking the finder's list until the position
    // becomes null.
    static std::vector<ECBase*> Find(ECBase* root, int id)
    {
        ACFindEvents find;
        find.AddEvtType(id);
        find.Apply(root);
        std::vector<ECBase*> found;
        MCPosition position = find.GetEvents().GetHeadPosition();
        while (position)
            found.push_back(find.GetEvents().GetNext(position));
        return found;
    }

    std::vector<int> m_codes;
    std::unique_ptr<MCDocManager> m_manager;
};

TEST_F(DocManagerTest, APathInQuotesOpensOnceAndASecondOpenActivatesTheDocument)
{
    const std::string path = SavedPiece("two staves.kvd", 2);
    // The path is quoted and followed by a switch; only the text inside the quotes may be taken as
    // the file name.
    const std::string quoted = "\"" + path + "\" /trailing";
    MCOpusDoc* doc = m_manager->OpenDocumentFile(quoted.c_str());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(FileStates(), std::vector<int>{1301});

    // A second document makes the first one inactive.
    ASSERT_NE(NewDocument(), nullptr);
    ASSERT_NE(MCOpusDoc::GetActiveDoc(), doc);
    // Opened again (through a relative path naming the same file): the same document, no new
    // one, and its frame is the active one.
    m_codes.clear();
    // A relative spelling of the same file: the manager must match the open document by the file
    // it names, not by the string.
    const std::string relative = std::filesystem::relative(path).string();
    EXPECT_EQ(m_manager->OpenDocumentFile(relative.c_str()), doc);
    EXPECT_EQ(m_template->GetDocuments().size(), 2u);
    // Bringing an open document forward announces no file state.
    EXPECT_TRUE(FileStates().empty());
    EXPECT_EQ(MCOpusDoc::GetActiveDoc(), doc);
    EXPECT_EQ(m_frame->findChild<QMdiArea*>()->activeSubWindow(), m_template->GetFrames(doc).front());

    // A missing file yields null and adds no document.
    EXPECT_EQ(m_manager->OpenDocumentFile(File("missing.kvd").c_str()), nullptr);
    EXPECT_EQ(m_template->GetDocuments().size(), 2u);
}

TEST_F(DocManagerTest, APathLongerThanTheOldBufferOpensWhole)
{
    // Repeats a 26-character segment after "deep" until the name reaches 300: 4 + 12 × 26 = 316,
    // since 11 segments give only 290.
    std::string folder = "deep";
    while (folder.size() < 300)
        folder += "/a folder with a long name";
    std::filesystem::create_directories(File(folder));
    const std::string path = SavedPiece(folder + "/piece.kvd", 1);
    // The scratch folder and "/piece.kvd" come on top of the 316, so the full path is sure to
    // exceed 300.
    ASSERT_GT(path.size(), 300u);
    MCOpusDoc* doc = m_manager->OpenDocumentFile(("\"" + path + "\"").c_str());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), path);
}

TEST_F(DocManagerTest, TheSetUpPassStampsTheVersionAnnouncesTheStateAndShowsTheRememberedViews)
{
    const std::string path = SavedPiece("piece.kvd", 1);
    // Nothing remembered: the first view opens alone.
    MCOpusDoc* opened = m_manager->OpenDocumentFile(path.c_str());
    ASSERT_NE(opened, nullptr);
    // The set-up pass stamps version 4 on both the header and the base event without marking the
    // document modified.
    EXPECT_EQ(opened->GetHeader()->GetVersion(), 4);
    EXPECT_EQ(opened->GetBaseEvent()->GetVersion(), 4);
    EXPECT_FALSE(opened->IsModified());
    MCOpusWnd* score = m_template->GetViewFrame(opened, m_score.GetViewID());
    MCOpusWnd* roll = m_template->GetViewFrame(opened, m_roll.GetViewID());
    ASSERT_NE(score, nullptr);
    ASSERT_NE(roll, nullptr);
    // Both views are remembered as hidden, yet the first view is shown so the document is never
    // left without a visible frame.
    EXPECT_TRUE(score->isVisible());
    EXPECT_FALSE(roll->isVisible());

    // Both remembered as visible: a new document from a template shows both, state 1300.
    SaveIntPreference("\\PlugIns\\Views\\&Score", "Visible", 1);
    SaveIntPreference("\\PlugIns\\Views\\&Piano Roll", "Visible", 1);
    m_codes.clear();
    // A template opens as a new, unnamed document, which is announced with state 1300 rather than
    // the 1301 of an opened file.
    MCOpusDoc* created = m_manager->OpenTemplate(std::string(QUAVIX_BIN "/Templates/Piano.kvt").c_str());
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->GetPathName().empty());
    EXPECT_EQ(FileStates(), std::vector<int>{1300});
    EXPECT_TRUE(m_template->GetViewFrame(created, m_score.GetViewID())->isVisible());
    EXPECT_TRUE(m_template->GetViewFrame(created, m_roll.GetViewID())->isVisible());
    // Saves a picture of the frame showing both views.
    apptest::saveScreenshot(*m_frame, "docmanager-views.png");
}

// A new document made from a template has no file yet, so no file times: the template's own
// are not when the document was created or changed.
TEST_F(DocManagerTest, ADocumentMadeFromATemplateHasNoFileTimesOfItsOwn)
{
    // The header's create, modification and access times must all be 0, not the times copied from
    // the template file.
    MCOpusDoc* created = m_manager->OpenTemplate(std::string(QUAVIX_BIN "/Templates/Piano.kvt").c_str());
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->GetPathName().empty());
    EXPECT_EQ(created->GetHeader()->GetCreateTime(), 0);
    EXPECT_EQ(created->GetHeader()->GetModificationTime(), 0);
    EXPECT_EQ(created->GetHeader()->GetAccessTime(), 0);
}

TEST_F(DocManagerTest, WithoutViewPluginsADocumentIsSetUpAndShownInItsOwnFrame)
{
    const std::string path = SavedPiece("piece.kvd", 1);
    // With both view plug-ins removed, the document must still open with no prompt, in one frame
    // whose view id is 0 that is visible, activated and the area's active subwindow.
    CPluginView::RemovePlugin(&m_score);
    CPluginView::RemovePlugin(&m_roll);
    MCOpusDoc* doc = m_manager->OpenDocumentFile(path.c_str());
    ASSERT_NE(doc, nullptr) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts()[0]);
    EXPECT_TRUE(m_prompts.Texts().empty());
    EXPECT_EQ(FileStates(), std::vector<int>{1301});
    EXPECT_EQ(MCOpusDoc::GetActiveDoc(), doc);
    const std::vector<MCOpusWnd*> frames = m_template->GetFrames(doc);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->GetViewID(), 0u);
    EXPECT_TRUE(frames[0]->isVisible());
    EXPECT_TRUE(frames[0]->IsActivated());
    EXPECT_EQ(m_frame->Client()->activeSubWindow(), frames[0]);

    // A new document from a template too.
    const std::string templ = SavedPiece("small.kvt", 2);
    MCOpusDoc* made = m_manager->OpenDocumentFile(templ.c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(m_template->GetFrames(made).front()->isVisible());
    EXPECT_EQ(MCOpusDoc::GetActiveDoc(), made);
    // Puts the plug-ins back so later tests in the process find them.
    CPluginView::AddPlugin(&m_score);
    CPluginView::AddPlugin(&m_roll);
}

TEST_F(DocManagerTest, AMidiFileOpensWithTheOpenedFileStateAndItsStavesTakeTheirChannels)
{
    // Installs the MIDI formats so OpenDocumentFile can read a .mid file.
    MCMidiFormats::Install();
    // Two notes on channel 3 (status 0x92).
    const std::vector<uint8_t> track = {0x00, 0x92, 60, 100, 0x83, 0x60, 0x82, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    // The track's length is written as a single byte from track.size(), which holds only while the
    // track is under 256 bytes.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0,
                                 static_cast<uint8_t>(track.size())};
    file.insert(file.end(), track.begin(), track.end());
    const std::string path = File("song.mid");
    documenttest::writeFile(path, file);

    MCOpusDoc* doc = m_manager->OpenDocumentFile(path.c_str());
    ASSERT_NE(doc, nullptr) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts()[0]);
    EXPECT_EQ(FileStates(), std::vector<int>{1301});
    ECTrack* staff = doc->GetBaseEvent()->GetConductor()->GetTrack(1, 1, 0);
    ASSERT_NE(staff, nullptr);
    auto* data = plat::dynamicDowncast<DCsqTrack>(staff->GetData(0, 0));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->GetVoiceMap(0), nullptr);
    // GetChannel gives 2 for the channel the comment above calls 3, so the voice map stores
    // channels counted from zero.
    EXPECT_EQ(data->GetVoiceMap(0)->GetChannel(), 2u);
}

TEST_F(DocManagerTest, StavesWithoutANameAreNamedByTheirTrack)
{
    MCOpusDoc doc;
    FillPiece(doc, 3, 2);
    ECConductor* conductor = doc.GetBaseEvent()->GetConductor();
    // Staff 1 has a name of its own; staves 2 and 3 have none.
    auto named = [&](int number) -> ECText* {
        // Returns the staff's name text, or null when the staff data has none.
        auto* data = plat::dynamicDowncast<DCsqTrack>(conductor->GetTrack(1, number, 0)->GetData(0, 1));
        return data ? data->GetTrackName() : nullptr;
    };
    // A name of text type 3, the same type NameTracks gives, so staff 1 already counts as named.
    auto* melody = new ECText(3, "Melody");
    melody->SetTime(&MCTime::TimeZero());
    melody->SetVoiceTrack(0, 1);
    auto* add = new CCAdd;
    add->Add(melody, conductor->GetTrack(1, 1, 0), FCMidi::MidiNull());
    // The checks right after rely on the add having taken effect by the time Apply returns.
    add->SetSynchronous(1);
    add->Apply(doc.GetBaseEvent());
    ASSERT_NE(named(1), nullptr);
    ASSERT_EQ(named(2), nullptr);
    m_manager->NameTracks(&doc);
    ASSERT_NE(named(1), nullptr);
    EXPECT_EQ(named(1)->GetText(), "Melody");
    // The named staff still holds exactly one event of type 59, so NameTracks added nothing to it.
    EXPECT_EQ(Find(conductor->GetTrack(1, 1, 0), 59).size(), 1u);
    for (int number = 2; number <= 3; ++number) {
        ASSERT_NE(named(number), nullptr);
        // Each unnamed staff gets "Track N" after its number, with text type 3 and its own track
        // number.
        EXPECT_EQ(named(number)->GetText(), plat::format("Track %d", number));
        EXPECT_EQ(named(number)->GetTextType(), 3);
        EXPECT_EQ(named(number)->GetTrack(), number);
    }
    // The document is local to the test, so it is closed here rather than through the template.
    doc.OnCloseDocument();
}

// A document with one wave track and its clips.
class DocManagerWaveTest : public DocManagerTest {
protected:
    // One staff plus a wave track; the modified flag is cleared so tests see only what RelinkWaves
    // itself changes.
    void SetUp() override
    {
        DocManagerTest::SetUp();
        FillPiece(m_doc, 1, 2);
        auto* add = new CCAddTrack;
        add->AddWaveTrack(1);
        add->SetSynchronous(1);
        add->Apply(m_doc.GetBaseEvent());
        m_doc.SetModifiedFlag(0);
    }
    void TearDown() override
    {
        m_doc.OnCloseDocument();
        DocManagerTest::TearDown();
    }

    ECWave* AddClip(const std::string& path, float at)
    {
        // The wave track that SetUp added.
        ECTrack* track = m_doc.GetBaseEvent()->GetConductor()->GetTrack(2, 1, 0);
        EXPECT_NE(track, nullptr);
        auto* clip = new ECWave(MCTime(at), path);
        clip->SetVoiceTrack(0, 1);
        auto* add = new CCAdd;
        add->Add(clip, track, FCMidi::MidiNull());
        add->SetSynchronous(1);
        add->Apply(m_doc.GetBaseEvent());
        return clip;
    }

    // File names of all type-70 events, the wave clips, in the order the finder returns them.
    std::vector<std::string> Clips()
    {
        std::vector<std::string> paths;
        for (ECBase* clip : Find(m_doc.GetBaseEvent(), 70))
            paths.push_back(static_cast<ECWave*>(clip)->GetFileName());
        return paths;
    }

    // Writes a minimal RIFF WAVE file with a 16-byte fmt chunk and `bytes` zero samples; tag is
    // the format tag, with tests passing 1 for PCM and 2 for a compressed one.
    std::string Wave(const std::string& name, uint16_t tag, size_t bytes)
    {
        std::vector<uint8_t> out;
        // Writes value low byte first, in size bytes, as RIFF fields are little-endian.
        auto put = [&out](uint32_t value, int size) {
            for (int i = 0; i < size; ++i)
                out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        };
        auto id = [&out](const char* text) { out.insert(out.end(), text, text + 4); };
        // 16-bit mono at 8000 Hz.
        id("RIFF");
        // RIFF size counts "WAVE" (4), the fmt chunk with its header (8 + 16 = 24) and the data
        // chunk header (8), plus the samples.
        put(static_cast<uint32_t>(4 + 24 + 8 + bytes), 4);
        id("WAVE");
        id("fmt ");
        put(16, 4);
        put(tag, 2);
        put(1, 2);
        put(8000, 4);
        // Byte rate is 8000 samples × 2 bytes = 16000, so 16000 data bytes last 1 s and 8000 bytes
        // last 0.5 s.
        put(16000, 4);
        put(2, 2);
        put(16, 2);
        id("data");
        put(static_cast<uint32_t>(bytes), 4);
        out.resize(out.size() + bytes, 0);
        const std::string path = File(name);
        documenttest::writeFile(path, out);
        return path;
    }

    MCOpusDoc m_doc;
};

TEST_F(DocManagerWaveTest, PresentPcmClipsTakeTheirFilesLengthAndLeaveTheDocumentUnmodified)
{
    // One second of 16-bit mono at 8000 Hz.
    const std::string path = Wave("one second.wav", 1, 16000);
    // The clip is added with no duration of its own; RelinkWaves must read it from the file.
    ECWave* clip = AddClip(path, 1.0f);
    // Adding the clip marked the document modified, so the flag is cleared again to show that
    // relinking a present file changes nothing.
    m_doc.SetModifiedFlag(0);
    m_manager->RelinkWaves(&m_doc);
    EXPECT_FLOAT_EQ(clip->GetDuration()->GetSeconds(), 1.0f);
    EXPECT_EQ(Clips(), std::vector<std::string>{path});
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_TRUE(m_prompts.Texts().empty());
}

TEST_F(DocManagerWaveTest, UnreadableAndForeignClipsAreRemovedAfterAMessage)
{
    // Format tag 2 makes this file a non-PCM one; the next file holds only the four RIFF bytes.
    const std::string foreign = Wave("compressed.wav", 2, 400);
    const std::string broken = File("broken.wav");
    documenttest::writeFile(broken, {'R', 'I', 'F', 'F'});
    AddClip(foreign, 0.0f);
    AddClip(broken, 2.0f);
    m_doc.SetModifiedFlag(0);
    m_manager->RelinkWaves(&m_doc);
    // Both clips go, each after its own message, in the order of their times (0 s, then 2 s).
    EXPECT_TRUE(Clips().empty());
    EXPECT_TRUE(m_doc.IsModified());
    ASSERT_EQ(m_prompts.Texts().size(), 2u);
    EXPECT_EQ(m_prompts.Texts()[0], "Wave file " + foreign + " is not in standard PCM format.");
    EXPECT_EQ(m_prompts.Texts()[1], "Error opening file " + broken + ".");
}

TEST_F(DocManagerWaveTest, AMissingClipIsRelinkedOnYesAndKeptOnNo)
{
    // A path that does not exist here, so the clip counts as missing.
    const std::string gone = "C:\\Takes\\vocal.wav";
    const std::string replacement = Wave("vocal.wav", 1, 8000);
    AddClip(gone, 3.0f);
    m_doc.SetModifiedFlag(0);

    // Yes, and a PCM file chosen in the wave open dialog: a new clip at the old time.
    int dialogs = 0;
    plat::ui::ModalHooks::Hooks hooks;
    // Stands in for running the modal dialog: it selects the replacement, accepts, and returns the
    // dialog's result as exec would.
    hooks.runDialog = [&](QDialog& dialog) {
        ++dialogs;
        auto& chooser = static_cast<QFileDialog&>(dialog);
        chooser.selectFile(QString::fromStdString(replacement));
        static_cast<QDialog&>(chooser).accept();
        return chooser.result();
    };
    {
        plat::ui::ModalHooks::Scoped scoped(hooks);
        // The answer is queued before RelinkWaves asks.
        m_prompts.Answer(plat::UserPrompt::Answer::yes);
        m_manager->RelinkWaves(&m_doc);
    }
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_EQ(m_prompts.Texts()[0], "The wave file, " + gone +
                                        ", located on track 1 cannot be found.  Would you like to specify a new path "
                                        "for the wave file?");
    ASSERT_EQ(Clips(), std::vector<std::string>{replacement});
    auto* relinked = static_cast<ECWave*>(Find(m_doc.GetBaseEvent(), 70).front());
    // The new clip keeps the old clip's time of 3 s and takes 0.5 s from the 8000-byte file, on
    // track 1.
    EXPECT_FLOAT_EQ(relinked->GetTime()->GetSeconds(), 3.0f);
    EXPECT_FLOAT_EQ(relinked->GetDuration()->GetSeconds(), 0.5f);
    EXPECT_EQ(relinked->GetTrack(), 1);
    EXPECT_TRUE(m_doc.IsModified());

    // No: the clip whose file is gone stays as it is (its drive may only be missing for now),
    // no dialog opens and the document is unchanged.
    std::filesystem::remove(replacement);
    m_prompts.Clear();
    m_doc.SetModifiedFlag(0);
    {
        plat::ui::ModalHooks::Scoped scoped(hooks);
        m_prompts.Answer(plat::UserPrompt::Answer::no);
        m_manager->RelinkWaves(&m_doc);
    }
    // Answering No opens no dialog, so the count stays at 1.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_EQ(Clips(), std::vector<std::string>{replacement});
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(DocManagerTest, TheOpenDialogRemembersTheChosenFilterEntryAndFolder)
{
    const std::string first = SavedPiece("first.kvd", 1);
    std::filesystem::create_directories(File("midi"));
    const std::string second = SavedPiece("midi/second.kvd", 1);
    std::vector<plat::ui::ModalHooks::FileRequest> requests;
    std::optional<std::string> answer;
    plat::ui::ModalHooks::Hooks hooks;
    hooks.chooseFile = [&](const plat::ui::ModalHooks::FileRequest& request) {
        requests.push_back(request);
        return answer;
    };
    std::vector<std::string> opened;
    // Records each path the open dialog passes on, then opens it, so the test sees exactly what
    // was chosen.
    m_manager->SetFileOpener([&](const std::string& path) {
        opened.push_back(path);
        return m_manager->OpenDocumentFile(path.c_str());
    });
    plat::ui::ModalHooks::Scoped scoped(hooks);

    // Nothing stored: the native entry is offered first, in the user's documents folder.
    answer = first;
    m_manager->OnFileOpen();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].folder, COpenDialog::StartFolder(""));
    EXPECT_EQ(requests[0].filter, "Quavix 6 Files (*.kvd);;All Music Files (*.kvd *.mid *.rmi);;"
                                  "Midi Files (*.mid *.rmi);;All Files (*)");
    EXPECT_EQ(opened, std::vector<std::string>{first});
    EXPECT_EQ(m_manager->OpenDialog().GetDefExt(), "kvd");
    // Choosing a file from the native entry stores 356 as the remembered entry, and the file's
    // folder as the directory.
    EXPECT_EQ(LoadIntPreference("Settings\\Open", "Extension", 0), 356);
    EXPECT_EQ(LoadStringPreference("Settings\\Open", "Directory", ""), m_dir);

    // A MIDI entry stored: offered first; the next dialog starts where the last file was.
    SaveIntPreference("Settings\\Open", "Extension", 357);
    // No answer stands for a cancelled dialog, so nothing more is opened.
    answer = std::nullopt;
    m_manager->OnFileOpen();
    ASSERT_EQ(requests.size(), 2u);
    // The dialog starts in the folder of the last file opened.
    EXPECT_EQ(requests[1].folder, m_dir);
    EXPECT_EQ(requests[1].filter.rfind("Midi Files (*.mid *.rmi);;", 0), 0u);
    EXPECT_EQ(opened.size(), 1u);

    // A native file chosen while the MIDI entry was offered: the native entry is remembered.
    answer = second;
    m_manager->OnFileOpen();
    EXPECT_EQ(opened.back(), second);
    EXPECT_EQ(LoadIntPreference("Settings\\Open", "Extension", 0), 356);
    // The remembered entry follows the chosen file's type, not the entry offered, and the
    // directory follows the new file's folder.
    EXPECT_EQ(LoadStringPreference("Settings\\Open", "Directory", ""), File("midi"));
    EXPECT_NE(m_manager->OpenDialog().GetFlags() & COpenDialog::kFileMustExist, 0u);
}

// A document opened through a link to a link is the file at the end of the chain: its saves
// replace that file and leave both links as they were.
TEST_F(DocManagerTest, ADocumentOpenedThroughLinksIsTheFileAtTheirEndAndItsSavesKeepTheLinks)
{
    namespace fs = std::filesystem;
    fs::create_directories(File("music"));
    // The canonical path resolves every link, so it can be compared exactly with the document's
    // path name.
    const std::string real = fs::canonical(SavedPiece("music/real.kvd", 1)).string();
    // The middle link is relative to its own folder and the first is absolute, so both kinds of
    // link are followed.
    fs::create_symlink("music/real.kvd", File("middle.kvd"));
    fs::create_symlink(File("middle.kvd"), File("first.kvd"));

    MCOpusDoc* doc = m_manager->OpenDocumentFile(File("first.kvd").c_str());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), real);
    const std::optional<plat::FileIdentity> opened = plat::FileIdentity::of(real);
    doc->SetModifiedFlag(1);
    ASSERT_EQ(doc->OnFileSave(), 1);
    const std::optional<plat::FileIdentity> saved = plat::FileIdentity::of(real);
    ASSERT_TRUE(opened && saved);
    // A different identity after the save shows the file was replaced by a new one rather than
    // written in place.
    EXPECT_FALSE(saved->sameFile(*opened)) << "the file at the end was replaced";

    // Save As, naming the first link.
    const MCOpusDoc::SaveDialog previous = MCOpusDoc::SetSaveDialog([this](std::string& name, int&, int) {
        name = File("first.kvd");
        return true;
    });
    EXPECT_EQ(doc->OnFileSaveAs(), 1);
    MCOpusDoc::SetSaveDialog(previous);
    EXPECT_FALSE(plat::FileIdentity::of(real)->sameFile(*saved));
    EXPECT_TRUE(fs::is_symlink(File("first.kvd")));
    EXPECT_TRUE(fs::is_symlink(File("middle.kvd")));
    // The middle link still names the same relative target, so Save As wrote through the chain
    // rather than over a link.
    EXPECT_EQ(fs::read_symlink(File("middle.kvd")), "music/real.kvd");
    EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts().front();
    // Only the two links and the folder remain, so the save left no temporary file behind.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"first.kvd", "middle.kvd", "music"}));
}

// A save over the document's own file that another program changed or replaced since it was
// opened or saved asks first. No keeps that program's file and the document's changes; Save
// As onto the same file asks the same; an auto-saved copy is no save of the file.
TEST_F(DocManagerTest, ASaveOverAFileAnotherProgramChangedAsksAndNoWritesNothing)
{
    namespace fs = std::filesystem;
    using Answer = plat::UserPrompt::Answer;
    // With backups on, SaveBackupFile writes the "~piece.kvd" copy that appears among the entries
    // checked below.
    SaveIntPreference("Settings\\Save", "CreateBackup", 1);
    const std::string path = SavedPiece("piece.kvd", 1);
    MCOpusDoc* doc = m_manager->OpenDocumentFile(path.c_str());
    ASSERT_NE(doc, nullptr);
    // Save As is answered with the document's own path, so it meets the same check as Save.
    const MCOpusDoc::SaveDialog previous = MCOpusDoc::SetSaveDialog([&path](std::string& name, int&, int) {
        name = path;
        return true;
    });
    // Unchanged by anyone else, it is saved without a question, again and again.
    for (int i = 0; i < 2; ++i) {
        doc->SetModifiedFlag(1);
        ASSERT_EQ(doc->SaveBackupFile(), 1);
        ASSERT_EQ(doc->OnFileSave(), 1);
    }
    EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts().front();

    const std::string other = File("other.kvd");
    // A file with different bytes, used for the case where the document's file is replaced by a
    // rename.
    documenttest::writeFile(other, {'t', 'h', 'e', 'i', 'r', 's'});
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    // Three changes: bytes appended, the file replaced with a new identity, and only its time
    // moved back one hour.
    const Change changes[] = {
        {"written into", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "appended"; }},
        {"replaced", [&] { fs::copy_file(other, File("new.kvd")); fs::rename(File("new.kvd"), path); }},
        {"touched", [&] { fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1)); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        const std::vector<uint8_t> theirs = documenttest::readFile(path);
        const std::optional<plat::FileIdentity> changed = plat::FileIdentity::of(path);
        doc->SetModifiedFlag(1);
        // The auto-save does not take the change for its own.
        ASSERT_EQ(doc->SaveBackupFile(), 1);
        m_prompts.Clear();
        // Two No answers are queued: one for Save and one for Save As.
        m_prompts.Answer(Answer::no);
        m_prompts.Answer(Answer::no);
        EXPECT_EQ(doc->OnFileSave(), 0);
        EXPECT_EQ(doc->OnFileSaveAs(), 0);
        ASSERT_EQ(m_prompts.Texts().size(), 2u);
        for (const std::string& text : m_prompts.Texts()) {
            EXPECT_NE(text.find(path), std::string::npos) << text;
            EXPECT_NE(text.find("changed by another program"), std::string::npos) << text;
        }
        // The other program's bytes are still in the file, and the document keeps its changes and
        // its path.
        EXPECT_EQ(documenttest::readFile(path), theirs);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), path);
        // Only these three names remain, so refusing left no temporary file.
        EXPECT_EQ(Entries(), (std::vector<std::string>{"other.kvd", "piece.kvd", "~piece.kvd"}));

        // Yes replaces it, and the file saved is the one the next save expects.
        m_prompts.Clear();
        m_prompts.Answer(Answer::yes);
        // One question answered Yes writes the file; the save after it asks nothing more, since
        // the file is now the one the document wrote.
        EXPECT_EQ(doc->OnFileSave(), 1);
        EXPECT_EQ(m_prompts.Texts().size(), 1u);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_FALSE(plat::FileIdentity::of(path)->sameFile(*changed)) << "replaced";
        doc->SetModifiedFlag(1);
        EXPECT_EQ(doc->OnFileSave(), 1);
        EXPECT_EQ(m_prompts.Texts().size(), 1u);
    }

    // A file another program removed holds nothing to lose: saved again without a question.
    m_prompts.Clear();
    // With the file gone, nothing can be lost, so the save asks no question and writes a new file.
    fs::remove(path);
    doc->SetModifiedFlag(1);
    EXPECT_EQ(doc->OnFileSave(), 1);
    EXPECT_TRUE(m_prompts.Texts().empty());
    EXPECT_TRUE(plat::Storage::isStorageFile(path));
    MCOpusDoc::SetSaveDialog(previous);
}

// What saves of a document and of its auto-saved copy left when they were killed goes when the
// document is opened; another process's save under way, another file's and files of other
// programs stay.
TEST_F(DocManagerTest, OpeningADocumentRemovesOnlyTheTemporariesKilledSavesOfItLeft)
{
    SaveIntPreference("Settings\\Save", "CreateBackup", 1);
    const std::string path = SavedPiece("piece.kvd", 1);
    // Temporary names start with the prefix ReplacingFile derives from the target, so names made
    // from it look like temporaries of this document.
    const std::string prefix = plat::ReplacingFile::temporaryPrefix(path);
    const std::string backupPrefix = plat::ReplacingFile::temporaryPrefix(File("~piece.kvd"));
    const std::string otherPrefix = plat::ReplacingFile::temporaryPrefix(File("other.kvd"));
    // Two stale temporaries of the document and one of its "~" copy, one that is held, one of
    // another document, and a dotted name not made from the prefix.
    for (const std::string& name : {prefix + "Stale1", prefix + "Stale2", backupPrefix + "Stale3",
                                    prefix + "Held01", otherPrefix + "Stale4", File(".piece.kvd.Ab12Cd")})
        documenttest::writeFile(name, {1, 2, 3});
    // An exclusive lock stands for another process's save under way; the open must leave the
    // locked file alone.
    const int held = ::open((prefix + "Held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // The lock is kept until the open has finished its clean-up.
    ASSERT_NE(m_manager->OpenDocumentFile(path.c_str()), nullptr);
    ::close(held);
    const auto name = [](const std::string& full) { return std::filesystem::path(full).filename().string(); };
    // Only the document's and its copy's unheld temporaries are expected to go.
    std::vector<std::string> expected = {name(prefix + "Held01"), name(otherPrefix + "Stale4"), ".piece.kvd.Ab12Cd",
                                         "piece.kvd", "~piece.kvd"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
}

// The temporary name does not grow with the document's: the longest names save, and auto-save
// into a "~" copy wherever that copy's name still fits.
TEST_F(DocManagerTest, DocumentsWithTheLongestNamesAreSavedAndAutoSaved)
{
    SaveIntPreference("Settings\\Save", "CreateBackup", 1);
    // Each length is the whole file name: length − 4 'n's plus ".kvd".
    for (const size_t length : {size_t(248), size_t(254), size_t(255)}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".kvd";
        const std::string path = SavedPiece(name, 1);
        MCOpusDoc* doc = m_manager->OpenDocumentFile(path.c_str());
        ASSERT_NE(doc, nullptr);
        doc->SetModifiedFlag(1);
        // The "~" copy's name is one character longer, so at 255 it would not fit, and no
        // auto-save is tried.
        if (length < 255) {
            EXPECT_EQ(doc->SaveBackupFile(), 1);
        }
        EXPECT_EQ(doc->OnFileSave(), 1);
        EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts().front();
        std::vector<std::string> expected = {name};
        if (length < 255)
            expected.push_back("~" + name);
        EXPECT_EQ(Entries(), expected);
        // Each round closes the document and removes its file, so the next round's entries list
        // only that round's names.
        ASSERT_EQ(m_template->CloseDocument(doc), 1);
        std::filesystem::remove(path);
    }
}

}  // namespace
