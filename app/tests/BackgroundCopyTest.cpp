// The recovery copy written as the program goes to the background follows the document's change
// count, not a second writing of the document: each kind of change the user makes (a command,
// its undo back to the file as saved, a mixer change, the transport's options, a command that
// nothing marks the document for) brings a new copy at the next deactivation, and what changes
// nothing of the piece brings none.

#include "app/tests/MixerFrameTest.h"

#include "app/core/AppCommandIds.h"
#include "app/dialogs/CPerformanceOptionsDlg.h"
#include "mixer/views/CMixerWnd.h"
#include "mixer/views/CTrackList.h"
#include "mixer/views/CTrackStrip.h"
#include "notabase/actions/ACFindEvents.h"
#include "notabase/commands/ConfigureRemove.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/EventTypes.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/score/ECConductor.h"
#include "notabase/states/SCFile.h"
#include "notabase/states/SCSelection.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/MemoryClipboard.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/dialog/ModalHooks.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/transport/CSequence.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kClear = MCOpusDoc::kEditClear, kCopy = MCOpusDoc::kEditCopy, kUndo = MCOpusDoc::kEditUndo;

std::vector<ECBase*> NotesOf(MCOpusDoc& doc)
{
    ACFindEvents find;
    find.AddEvtType(EventId::Note);
    find.Apply(doc.GetBaseEvent());
    return {find.GetEvents().begin(), find.GetEvents().end()};
}

// What a copy holds of what the changes below reach.
struct Held {
    int notes = -1;
    int firstStaffMuted = -1;
    int loop = -1;
    bool operator==(const Held&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Held& held)
    {
        return out << "{notes " << held.notes << ", muted " << held.firstStaffMuted << ", loop " << held.loop << "}";
    }
};

Held HeldBy(MCOpusDoc& doc)
{
    Held held;
    held.notes = static_cast<int>(NotesOf(doc).size());
    ECBase* staff = doc.GetBaseEvent()->GetConductor()->GetTrack(1, 1, 0);
    if (auto* data = staff ? plat::dynamicDowncast<DCsqTrack>(staff->GetData(0, 0)) : nullptr)
        held.firstStaffMuted = data->IsMuted();
    held.loop = doc.GetSequence()->LoopRegionEnabled();
    return held;
}

// Read as a template is, so nothing beside the file changes; and let go without the closing's
// notice, so the windows stay on the document in front.
Held HeldIn(const std::string& path)
{
    MCOpusDoc* const active = MCOpusDoc::GetActiveDoc();
    Held held;
    {
        MCOpusDoc copy;
        if (copy.OnOpenDocumentCopy(path))
            held = HeldBy(copy);
    }
    MCOpusDoc::SetActiveDoc(active);
    return held;
}

class BackgroundCopyTest : public MixerFrameTest {
protected:
    void SetUp() override
    {
        MixerFrameTest::SetUp();
        SaveIntPreference("Settings\\Save", "CreateBackup", 1);
        SaveIntPreference("Settings\\Save", "AutoSave", 1);
        m_doc = OpenSavedPiece("song.kvd", 2, 4);
        ASSERT_NE(m_doc, nullptr);
        m_template->GetFrames(m_doc).front()->ActivateFrame();
        // As the program's opening of a file tells its windows, the mixer among them.
        (new SCFile(1301))->Apply(m_doc->GetBaseEvent());
        Settle();
        m_backup = m_doc->GetBackupPath();
        ASSERT_EQ(m_backup, File("~song.kvd"));
    }

    // Lets posted states and deferred deletions run.
    void Settle()
    {
        for (int round = 0; round < 3; ++round) {
            plat::ui::test::deliverPosted();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void Select(ECBase* element)
    {
        auto* state = new SCSelection(SCSelection::kReplace);
        state->AddToSelection(element);
        state->SetSynchronous(1);
        state->Apply(m_doc->GetBaseEvent());
    }

    CTrackStrip* FirstStrip() const
    {
        auto* mixer = dynamic_cast<CMixerWnd*>(m_frame->ToolWindow(CMainFrame::kMixer));
        if (!mixer || mixer->GetDocument() != m_doc || !mixer->TrackList() || mixer->TrackList()->GetStripCount() < 1)
            return nullptr;
        return mixer->TrackList()->GetStrip(0);
    }

    // The program goes to the background and comes back: the copy's identity as it was left.
    std::optional<plat::FileIdentity> AwayAndBack()
    {
        m_frame->OnActivateApp(false);
        const std::optional<plat::FileIdentity> left = plat::FileIdentity::of(m_backup);
        m_frame->OnActivateApp(true);
        return left;
    }

    MCOpusDoc* m_doc = nullptr;
    std::string m_backup;
    // Edit > Copy fills a clipboard of the test's own: the process's would enable Paste in the
    // tests that run after this one in the same process.
    plat::MemoryClipboard m_clipboard;
    plat::Clipboard::ScopedInstall m_installed{m_clipboard};
};

TEST_F(BackgroundCopyTest, EachKindOfChangeBringsANewCopyAtTheNextDeactivation)
{
    ASSERT_EQ(HeldIn(m_backup), (Held{8, 0, 0})) << "the backup as the file was opened";
    ASSERT_NE(FirstStrip(), nullptr);
    const struct {
        const char* change;
        std::function<void()> make;
        Held held;
    } cases[] = {
        {"Edit > Delete of a note",
         [this] {
             Select(NotesOf(*m_doc).front());
             ASSERT_TRUE(m_router.execute(kClear));
         },
         {7, 0, 0}},
        {"Edit > Undo, back to the file as saved", [this] { ASSERT_TRUE(m_router.execute(kUndo)); }, {8, 0, 0}},
        {"mute from the mixer's strip", [this] { FirstStrip()->onCommand(CTrackStrip::kMuteCommand); }, {8, 1, 0}},
        {"loop switched on in Performance Options, which is no command",
         [this] {
             plat::ui::ModalHooks::Hooks hooks;
             hooks.runDialog = [](QDialog& dialog) {
                 plat::ui::item<QCheckBox>(&dialog, CPerformanceOptionsDlg::kLoop)->click();
                 dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                 return dialog.result();
             };
             plat::ui::ModalHooks::Scoped scope(hooks);
             ASSERT_TRUE(m_router.execute(AppCommandIds::PerformanceOptions));
         },
         {8, 1, 1}},
        {"a command that nothing marks the document for, as a recording's later notes",
         [this] {
             MCEventList note(10);
             note.AddTail(NotesOf(*m_doc).back());
             MCCommandList remove;
             ASSERT_TRUE(ConfigureRemove(&note, remove));
             remove.SetSynchronous(1);
             remove.Apply(m_doc->GetBaseEvent());
         },
         {7, 1, 1}},
    };
    std::optional<plat::FileIdentity> copied = plat::FileIdentity::of(m_backup);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        Settle();
        ASSERT_EQ(HeldBy(*m_doc), c.held) << "the change is made";
        ASSERT_TRUE(m_doc->IsModified());
        const std::optional<plat::FileIdentity> left = AwayAndBack();
        EXPECT_NE(left, copied) << "a new copy";
        EXPECT_EQ(HeldIn(m_backup), c.held);
        copied = left;
    }
    EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts().front();
}

TEST_F(BackgroundCopyTest, WhatChangesNothingOfThePieceWritesNoCopy)
{
    Select(NotesOf(*m_doc).front());
    ASSERT_TRUE(m_router.execute(kClear));
    AwayAndBack();
    const Held held = HeldIn(m_backup);
    ASSERT_EQ(held, (Held{7, 0, 0}));
    const struct {
        const char* action;
        std::function<void()> make;
    } cases[] = {
        {"nothing", [] {}},
        {"a note selected", [this] { Select(NotesOf(*m_doc).back()); }},
        {"Edit > Copy", [this] { ASSERT_TRUE(m_router.execute(kCopy)); }},
        {"the position moved", [this] { m_doc->GetSequence()->SetLocation(MCTime(2.0f)); }},
        {"the automatic save's copy on its timer", [this] { m_frame->OnAutoSave(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        c.make();
        Settle();
        const std::optional<plat::FileIdentity> before = plat::FileIdentity::of(m_backup);
        ASSERT_TRUE(before);
        EXPECT_EQ(AwayAndBack(), before) << "no copy written";
    }
    EXPECT_EQ(HeldIn(m_backup), held);
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts().front();
}

}  // namespace
