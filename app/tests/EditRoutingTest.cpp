// The Edit commands reach the active child frame's document through the command router: its
// view, its document and its frame are linked before the main frame.

#include "app/tests/AppTestSupport.h"

#include "app/core/AppCommandIds.h"
#include "app/dialogs/CUndoHistoryDlg.h"
#include "app/frame/CClientWnd.h"
#include "notabase/actions/ACFindEvents.h"
#include "notabase/model/EventTypes.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/score/ECConductor.h"
#include "notabase/states/SCSelection.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr uint32_t kClear = 57632, kCopy = 57634, kCut = 57635, kPaste = 57637, kUndo = 57643, kRedo = 57644;

// A view that answers Copy itself, as a view plug-in may.
class CopyingView : public apptest::ViewA, public plat::ui::CommandTarget {
    // Pairs with the implement macro below so the class can be made from CopyingView::classObject,
    // which the plug-in registration and CreateNewFrameClass use in the last test.
    PLAT_DECLARE_DYNCREATE(CopyingView)
public:
    // Handles only Copy and returns false for every other id, so the router passes those on to the
    // document behind the view.
    bool onCommand(uint32_t id) override
    {
        // The bool adds 1 only for Copy, so copies counts the Copy commands the view took.
        copies += id == kCopy;
        return id == kCopy;
    }
    // Reports Copy as handled without checking any selection, and leaves the state as it was
    // given.
    bool onUpdateCommand(uint32_t id, plat::ui::CommandState&) override { return id == kCopy; }
    int copies = 0;
};

PLAT_IMPLEMENT_DYNCREATE(CopyingView, apptest::ViewA)

class EditRoutingTest : public apptest::FrameTest {
protected:
    // The router is linked only after the base set-up has made m_frame; without the link every
    // command in these tests would report disabled.
    void SetUp() override
    {
        apptest::FrameTest::SetUp();
        m_frame->LinkCommandRouter(m_router);
    }

    // Counts note events under the document's base event; a Piece gives 2 staves times 4 notes, so
    // 8.
    static int Notes(MCOpusDoc* doc)
    {
        ACFindEvents find;
        find.AddEvtType(EventId::Note);
        find.Apply(doc->GetBaseEvent());
        return find.GetEvents().GetCount();
    }
    // Selects the first count notes in the order the search returns them, replacing any earlier
    // selection.
    static void SelectNotes(MCOpusDoc* doc, int count)
    {
        ACFindEvents find;
        find.AddEvtType(EventId::Note);
        find.Apply(doc->GetBaseEvent());
        auto* state = new SCSelection(SCSelection::kReplace);
        int n = 0;
        for (ECBase* note : find.GetEvents()) {
            // Post-increment: with count 3, the notes at positions 0, 1 and 2 are added and the
            // rest are skipped.
            if (n++ < count)
                state->AddToSelection(note);
        }
        state->SetSynchronous(1);
        state->Apply(doc->GetBaseEvent());
    }
    // A document with two staves of four notes, shown in its frame.
    MCOpusDoc* Piece()
    {
        MCOpusDoc* doc = NewDocument();
        FillPiece(*doc, 2, 4);
        // Clearing the undo list means Undo starts disabled, and the only undo items are the edits
        // a test makes.
        doc->GetBaseEvent()->ClearUndo();
        return doc;
    }
};

TEST_F(EditRoutingTest, WithoutADocumentTheEditCommandsAreDisabled)
{
    // SCOPED_TRACE names the failing id in the report, since one loop checks all six.
    for (uint32_t id : {kClear, kCopy, kCut, kPaste, kUndo, kRedo}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(m_router.update(id).enabled);
        EXPECT_FALSE(m_router.execute(id));
    }
}

TEST_F(EditRoutingTest, DeleteUndoAndRedoReachTheActiveDocumentWithTheUndoItemsName)
{
    MCOpusDoc* doc = Piece();
    ASSERT_EQ(Notes(doc), 8);
    EXPECT_FALSE(m_router.update(kUndo).enabled);
    // Piece selects nothing, so Clear has nothing to act on.
    EXPECT_FALSE(m_router.update(kClear).enabled) << "nothing selected";
    SelectNotes(doc, 3);
    ASSERT_TRUE(m_router.update(kClear).enabled);
    ASSERT_TRUE(m_router.execute(kClear));
    // Three of the eight notes are deleted, leaving 5.
    EXPECT_EQ(Notes(doc), 5);
    const plat::ui::CommandState undo = m_router.update(kUndo);
    EXPECT_TRUE(undo.enabled);
    // The menu text names the last undo item, then a tab, then the shortcut.
    EXPECT_EQ(undo.text, "Undo Delete\tCtrl+Z");
    ASSERT_TRUE(m_router.execute(kUndo));
    EXPECT_EQ(Notes(doc), 8);
    const plat::ui::CommandState redo = m_router.update(kRedo);
    EXPECT_TRUE(redo.enabled);
    EXPECT_EQ(redo.text, "Redo Delete\tCtrl+Y");
    ASSERT_TRUE(m_router.execute(kRedo));
    EXPECT_EQ(Notes(doc), 5);
}

TEST_F(EditRoutingTest, CutCopyAndPasteGoToTheDocumentOfTheActiveFrame)
{
    MCOpusDoc* first = Piece();
    MCOpusDoc* second = Piece();
    // The newest document's frame is the active one, so the commands go to second.
    ASSERT_EQ(m_frame->ActiveChildFrame(), m_template->GetFrames(second).front());
    SelectNotes(second, 2);
    EXPECT_TRUE(m_router.update(kCopy).enabled);
    ASSERT_TRUE(m_router.execute(kCut));
    // Two of its eight notes are cut, leaving 6.
    EXPECT_EQ(Notes(second), 6);
    EXPECT_EQ(Notes(first), 8) << "only the active document";
    EXPECT_EQ(m_router.update(kUndo).text, "Undo Cut\tCtrl+Z");
    EXPECT_TRUE(m_router.update(kPaste).enabled) << "the cut notes are on the clipboard";

    // The other frame comes to the front: its document takes the commands.
    m_template->GetFrames(first).front()->ActivateFrame();
    ASSERT_EQ(m_frame->ActiveChildFrame()->GetDocument(), first);
    // Each document has its own undo list, so the cut in second leaves first with nothing to undo.
    EXPECT_FALSE(m_router.update(kUndo).enabled) << "the first document has nothing to undo";
    EXPECT_FALSE(m_router.update(kCopy).enabled) << "nor a selection";
    // A staff copied and pasted there: the first document has three.
    ECConductor* conductor = first->GetBaseEvent()->GetConductor();
    auto* select = new SCSelection(SCSelection::kReplace);
    // Track 1 of the staff tracks is selected; copied and pasted, it adds a third staff to first
    // while second keeps 2.
    select->AddToSelection(conductor->GetTrack(ECConductor::staffTrack, 1, 0));
    select->SetSynchronous(1);
    select->Apply(first->GetBaseEvent());
    ASSERT_TRUE(m_router.execute(kCopy));
    ASSERT_TRUE(m_router.execute(kPaste));
    EXPECT_EQ(conductor->GetMaxTrackNumber(ECConductor::staffTrack), 3);
    EXPECT_EQ(second->GetBaseEvent()->GetConductor()->GetMaxTrackNumber(ECConductor::staffTrack), 2);
}

// Every edit the document makes itself marks it changed, also once it was saved in between:
// closing it then asks whether to keep the change instead of dropping it without a word.
TEST_F(EditRoutingTest, EditsMarkTheDocumentChanged)
{
    struct Edit {
        const char* name;
        // What happened before the document was last saved.
        std::function<void(MCOpusDoc*)> before;
        std::function<void(MCOpusDoc*)> edit;
    };
    // Builds an edit that runs one command id; the inner lambda keeps the id so each case runs its
    // own command.
    const auto run = [this](uint32_t id) { return [this, id](MCOpusDoc*) { ASSERT_TRUE(m_router.execute(id)); }; };
    const auto deleteTwo = [this](MCOpusDoc* doc) {
        SelectNotes(doc, 2);
        ASSERT_TRUE(m_router.execute(kClear));
    };
    // Opens the undo history through the router; while scope lives, runDialog stands in for the
    // modal run, choosing the given row and accepting.
    const auto history = [this](int row) {
        return [this, row](MCOpusDoc*) {
            plat::ui::ModalHooks::Hooks hooks;
            hooks.runDialog = [row](QDialog& dialog) {
                auto* list = plat::ui::item<QListWidget>(&dialog, CUndoHistoryDlg::kList);
                // EXPECT rather than ASSERT, because gtest allows ASSERT only in functions
                // returning void and this lambda returns an int.
                EXPECT_NE(list, nullptr);
                if (list)
                    list->setCurrentRow(row);
                dialog.accept();
                return dialog.result();
            };
            plat::ui::ModalHooks::Scoped scope(hooks);
            ASSERT_TRUE(m_router.execute(AppCommandIds::UndoHistory));
        };
    };
    // Each case's before step runs, the modified flag is cleared as a save would, and then the
    // edit under test runs.
    const Edit edits[] = {
        {"Delete", [](MCOpusDoc* doc) { SelectNotes(doc, 2); }, run(kClear)},
        {"Cut", [](MCOpusDoc* doc) { SelectNotes(doc, 2); }, run(kCut)},
        {"Undo", deleteTwo, run(kUndo)},
        {"Redo", [&](MCOpusDoc* doc) { deleteTwo(doc); ASSERT_TRUE(m_router.execute(kUndo)); }, run(kRedo)},
        {"UndoHistory", deleteTwo, history(1)},
        {"PasteStaff",
         [this](MCOpusDoc* doc) {
             auto* select = new SCSelection(SCSelection::kReplace);
             select->AddToSelection(doc->GetBaseEvent()->GetConductor()->GetTrack(ECConductor::staffTrack, 1, 0));
             select->SetSynchronous(1);
             select->Apply(doc->GetBaseEvent());
             ASSERT_TRUE(m_router.execute(kCopy));
         },
         run(kPaste)},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        MCOpusDoc* doc = Piece();
        edit.before(doc);
        // The counts are taken after before, so the check below sees only what edit changed.
        const int notes = Notes(doc);
        const int staves = doc->GetBaseEvent()->GetConductor()->GetMaxTrackNumber(ECConductor::staffTrack);
        doc->SetModifiedFlag(0);
        edit.edit(doc);
        // Either the note count or the staff count must differ, so the case proves the music
        // changed and not just the flag.
        EXPECT_TRUE(Notes(doc) != notes ||
                    doc->GetBaseEvent()->GetConductor()->GetMaxTrackNumber(ECConductor::staffTrack) != staves)
            << "the edit changed the music";
        EXPECT_TRUE(doc->IsModified());
        // The flag is cleared so that closing does not stop on a keep-changes question.
        doc->SetModifiedFlag(0);
        m_template->CloseDocument(doc);
    }
}

TEST_F(EditRoutingTest, TheActiveViewComesBeforeItsDocument)
{
    CPluginView copying(&CopyingView::classObject, &MCOpusWnd::classObject, "AppTestViews", 2, 9100, 3);
    // The view is registered as a plug-in before its frame is made, so CreateNewFrameClass can
    // create it.
    ASSERT_TRUE(CPluginView::AddPlugin(&copying));
    MCOpusDoc* doc = Piece();
    MCOpusWnd* frame = m_template->CreateNewFrameClass(doc, nullptr, &MCOpusWnd::classObject, &CopyingView::classObject);
    ASSERT_NE(frame, nullptr);
    frame->ActivateFrame();
    auto* view = dynamic_cast<CopyingView*>(frame->widget());
    ASSERT_NE(view, nullptr);
    // Piece has no selection, so a true result can only come from the view, which the router asks
    // before the document.
    ASSERT_TRUE(m_router.execute(kCopy)) << "enabled by the view though nothing is selected";
    EXPECT_EQ(view->copies, 1);
    // The view does not answer Clear, so the document decides, and it has nothing selected.
    EXPECT_FALSE(m_router.update(kClear).enabled) << "the document's, as the view does not answer";
    m_template->CloseDocument(doc);
    // The plug-in is removed so that later tests do not find the copying view.
    CPluginView::RemovePlugin(&copying);
}

}  // namespace
