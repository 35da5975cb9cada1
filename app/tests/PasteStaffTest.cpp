// Edit > Paste of copied staves, through the command ids a menu sends, with the mixer shown:
// the mixer has a strip for each pasted staff at once, the paste is one step of the undo
// history, and Undo and Redo take the staves and their strips away and bring them back.

#include "app/tests/MixerFrameTest.h"

#include "app/core/AppCommandIds.h"
#include "mixer/views/CMixerWnd.h"
#include "mixer/views/CTrackList.h"
#include "mixer/views/CTrackStrip.h"
#include "notabase/actions/ACFindEvents.h"
#include "notabase/model/EventTypes.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/score/ECConductor.h"
#include "notabase/states/SCSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PasteStaffTest : public MixerFrameTest {
protected:
    void SetUp() override
    {
        MixerFrameTest::SetUp();
        if (!m_frame->ToolWindow(CMainFrame::kMixer)->isVisible()) {
            ASSERT_TRUE(m_router.execute(AppCommandIds::Mixer));
        }
        ASSERT_TRUE(m_frame->ToolWindow(CMainFrame::kMixer)->isVisible());
    }

    // A piece of staves staves with four notes each, saved and opened as the user opens it,
    // in front.
    MCOpusDoc* Piece(int staves)
    {
        MCOpusDoc* doc = OpenSavedPiece("piece" + std::to_string(++m_pieces) + ".kvd", staves, 4);
        if (!doc)
            return nullptr;
        m_template->GetFrames(doc).front()->ActivateFrame();
        Settle();
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->GetBaseEvent()->GetUndoCount(), 0);
        return doc;
    }

    // Lets posted states and a tick of the displays run.
    void Settle()
    {
        for (int round = 0; round < 3; ++round) {
            plat::ui::test::deliverPosted();
            QCoreApplication::processEvents();
            m_timers.advance(100);
        }
    }

    CMixerWnd* Mixer() const { return dynamic_cast<CMixerWnd*>(m_frame->ToolWindow(CMainFrame::kMixer)); }

    static ECConductor* Conductor(MCOpusDoc* doc) { return doc->GetBaseEvent()->GetConductor(); }
    static int Staves(MCOpusDoc* doc) { return Conductor(doc)->GetMaxTrackNumber(ECConductor::staffTrack); }
    static ECBase* Staff(MCOpusDoc* doc, int number)
    {
        return Conductor(doc)->GetTrack(ECConductor::staffTrack, number, 0);
    }
    static int Notes(MCOpusDoc* doc)
    {
        ACFindEvents find;
        find.AddEvtType(EventId::Note);
        find.Apply(doc->GetBaseEvent());
        return find.GetEvents().GetCount();
    }
    static void Select(MCOpusDoc* doc, const std::vector<ECBase*>& elements)
    {
        auto* state = new SCSelection(SCSelection::kReplace);
        for (ECBase* element : elements)
            state->AddToSelection(element);
        state->SetSynchronous(1);
        state->Apply(doc->GetBaseEvent());
    }

    // The staves of the document, in order, are what the mixer shows before any other document
    // comes to the front: one strip for each, bound to it.
    std::vector<ECBase*> ExpectMixerShowsStaves(MCOpusDoc* doc)
    {
        plat::ui::test::deliverPosted();
        QCoreApplication::processEvents();
        std::vector<ECBase*> staves;
        CMixerWnd* mixer = Mixer();
        EXPECT_NE(mixer, nullptr);
        if (!mixer)
            return staves;
        EXPECT_EQ(mixer->GetDocument(), doc);
        CTrackList* list = mixer->TrackList();
        EXPECT_EQ(list->GetStripCount(), Staves(doc));
        for (int number = 1; number <= Staves(doc); ++number) {
            staves.push_back(Staff(doc, number));
            CTrackStrip* strip = list->GetStrip(number - 1);
            EXPECT_NE(strip, nullptr) << "staff " << number;
            if (strip) {
                EXPECT_EQ(strip->GetTrackNumber(), number);
                EXPECT_EQ(strip->GetTrack(), Staff(doc, number)) << "staff " << number;
            }
        }
        return staves;
    }

    std::string UndoText() { return m_router.update(AppCommandIds::EditUndo).text.value_or(""); }

    int m_pieces = 0;
};

// One staff and two staves copied and pasted: each paste is one step named Paste, whose undo
// takes every pasted staff and its notes away again, and the mixer follows each change at once.
// A paste that adds nothing is no step.
TEST_F(PasteStaffTest, APasteOfStavesIsOneUndoStepAndTheMixerFollowsIt)
{
    struct Case {
        const char* name;
        std::vector<int> copied;
    };
    const Case cases[] = {{"one staff", {2}}, {"two staves", {1, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCOpusDoc* doc = Piece(3);
        ASSERT_NE(doc, nullptr);
        const std::vector<ECBase*> before = ExpectMixerShowsStaves(doc);
        ASSERT_EQ(before.size(), 3u);
        const int notes = Notes(doc);
        std::vector<ECBase*> copied;
        for (int number : c.copied)
            copied.push_back(Staff(doc, number));
        Select(doc, copied);
        ASSERT_TRUE(m_router.execute(AppCommandIds::EditCopy));
        ASSERT_TRUE(m_router.update(AppCommandIds::EditPaste).enabled);
        EXPECT_FALSE(m_router.update(AppCommandIds::EditUndo).enabled) << "a copy is no step";

        ASSERT_TRUE(m_router.execute(AppCommandIds::EditPaste));
        const int pasted = int(c.copied.size());
        ASSERT_EQ(Staves(doc), 3 + pasted);
        EXPECT_EQ(Notes(doc), notes + pasted * 4);
        const std::vector<ECBase*> after = ExpectMixerShowsStaves(doc);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetBaseEvent()->GetUndoCount(), 1);
        EXPECT_EQ(UndoText(), "Undo Paste\tCtrl+Z");

        doc->SetModifiedFlag(0);
        ASSERT_TRUE(m_router.execute(AppCommandIds::EditUndo));
        EXPECT_EQ(Staves(doc), 3);
        EXPECT_EQ(Notes(doc), notes);
        EXPECT_EQ(ExpectMixerShowsStaves(doc), before) << "the strips of the staves there were";
        EXPECT_TRUE(doc->IsModified());
        EXPECT_FALSE(m_router.update(AppCommandIds::EditUndo).enabled) << "the paste was the one step";
        EXPECT_EQ(m_router.update(AppCommandIds::EditRedo).text.value_or(""), "Redo Paste\tCtrl+Y");

        doc->SetModifiedFlag(0);
        ASSERT_TRUE(m_router.execute(AppCommandIds::EditRedo));
        EXPECT_EQ(Staves(doc), 3 + pasted);
        EXPECT_EQ(Notes(doc), notes + pasted * 4);
        EXPECT_EQ(ExpectMixerShowsStaves(doc), after) << "the pasted staves themselves come back";
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(UndoText(), "Undo Paste\tCtrl+Z");

        // A note on the clipboard is no staff: its paste adds nothing, so it is no step and
        // leaves the document as it was.
        ACFindEvents find;
        find.AddEvtType(EventId::Note);
        find.Apply(doc->GetBaseEvent());
        ASSERT_FALSE(find.GetEvents().IsEmpty());
        Select(doc, {find.GetEvents().GetHead()});
        ASSERT_TRUE(m_router.execute(AppCommandIds::EditCopy));
        doc->SetModifiedFlag(0);
        ASSERT_TRUE(m_router.execute(AppCommandIds::EditPaste));
        EXPECT_EQ(Staves(doc), 3 + pasted);
        EXPECT_EQ(Notes(doc), notes + pasted * 4);
        EXPECT_EQ(doc->GetBaseEvent()->GetUndoCount(), 1);
        EXPECT_EQ(UndoText(), "Undo Paste\tCtrl+Z");
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(ExpectMixerShowsStaves(doc), after);

        EXPECT_EQ(m_template->CloseDocument(doc), 1);
        Settle();
    }
}

}  // namespace
