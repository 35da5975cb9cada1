// The windows that follow the document in front (the time bar, the inspector, the mixer and
// the status bar's transport field) show that document after every way the front changes:
// opening a second document, activating one, closing one of two (the one in front or
// another), closing the last, and a quit the user cancels.

#include "app/tests/AppTestSupport.h"

#include "app/core/AppCommandIds.h"
#include "app/frame/CMainStatusBar.h"
#include "app/frame/CTimeBar.h"
#include "app/frame/CTimeDisplay.h"
#include "inspector/core/InitInspector.h"
#include "inspector/views/CPropertiesWnd.h"
#include "interface/controls/MCStaticEdit.h"
#include "mixer/views/CMixerWnd.h"
#include "notabase/actions/ACFindEvents.h"
#include "notabase/model/EventTypes.h"
#include "notabase/states/SCSelection.h"
#include "sequencer/transport/CSequence.h"

#include <QMouseEvent>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using plat::UserPrompt;

constexpr const char* kNoTime = "---:--:---";

class ActiveDocumentToolsTest : public apptest::FrameTest {
protected:
    void SetUp() override
    {
        InitInspector();
        m_previousInspector = CMainFrame::SetToolWindowMaker(
            CMainFrame::kInspector, [](CMainFrame& frame, QWidget* client) -> MCToolWnd* {
                return new CPropertiesWnd(&frame, client);
            });
        m_previousMixer =
            CMainFrame::SetToolWindowMaker(CMainFrame::kMixer, [](CMainFrame& frame, QWidget* client) -> MCToolWnd* {
                return new CMixerWnd(&frame, client, frame.GetDisplayTick());
            });
        apptest::FrameTest::SetUp();
    }
    void TearDown() override
    {
        apptest::FrameTest::TearDown();
        CMainFrame::SetToolWindowMaker(CMainFrame::kInspector, std::move(m_previousInspector));
        CMainFrame::SetToolWindowMaker(CMainFrame::kMixer, std::move(m_previousMixer));
    }

    // A piece of staves staves saved as name and opened, its notes selected and its position
    // put at beat, then shown.
    MCOpusDoc* OpenPiece(const std::string& name, int staves, float beat)
    {
        MCOpusDoc* doc = OpenSavedPiece(name, staves, 4);
        if (!doc)
            return nullptr;
        ACFindEvents notes;
        notes.AddEvtType(EventId::Note);
        notes.Apply(doc->GetBaseEvent());
        auto* select = new SCSelection(SCSelection::kReplace);
        for (ECBase* note : notes.GetEvents())
            select->AddToSelection(note);
        select->Apply(doc->GetBaseEvent());
        doc->GetSequence()->SetLocation(MCTime(beat));
        Frame(doc)->ActivateFrame();
        Settle();
        return doc;
    }

    MCOpusWnd* Frame(const MCOpusDoc* doc) const
    {
        const std::vector<MCOpusWnd*> frames = m_template->GetFrames(doc);
        return frames.empty() ? nullptr : frames.front();
    }

    // Lets posted states, deferred deletions and a tick of the displays run.
    void Settle()
    {
        for (int round = 0; round < 3; ++round) {
            plat::ui::test::deliverPosted();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            m_timers.advance(CTimeBar::kRefreshMs);
        }
    }

    CPropertiesWnd* Inspector() const
    {
        return dynamic_cast<CPropertiesWnd*>(m_frame->ToolWindow(CMainFrame::kInspector));
    }
    CMixerWnd* Mixer() const { return dynamic_cast<CMixerWnd*>(m_frame->ToolWindow(CMainFrame::kMixer)); }

    // Every window that follows the document in front shows doc (null: that none is open),
    // whose position reads time.
    void ExpectToolsShow(MCOpusDoc* doc, const std::string& time)
    {
        Settle();
        EXPECT_EQ(MCOpusDoc::GetActiveDoc(), doc);
        EXPECT_EQ(m_frame->TimeBar()->Display()->TimeText().toStdString(), time);
        CPropertiesWnd* inspector = Inspector();
        ASSERT_NE(inspector, nullptr);
        CMixerWnd* mixer = Mixer();
        ASSERT_NE(mixer, nullptr);
        EXPECT_EQ(mixer->GetDocument(), doc);
        EXPECT_EQ(m_frame->StatusBar()->TransportField()->text(),
                  CMainStatusBar::TransportLookOf(doc ? doc->GetSequence()->GetState() : 0).text);
        if (!doc) {
            EXPECT_EQ(inspector->GetShownState(), CPropertiesWnd::kNothingSelected);
            return;
        }
        EXPECT_EQ(inspector->GetShownState(), CPropertiesWnd::kShowingPages) << inspector->MessageText().toStdString();
        const MCEventList& selected = doc->GetSelection();
        EXPECT_EQ(inspector->Selection().GetCount(), std::max(1, selected.GetCount()));
        if (!selected.IsEmpty()) {
            EXPECT_EQ(inspector->Selection().GetHead(), selected.GetHead()) << "the selection of the document in front";
        }
    }

    CMainFrame::ToolWindowMaker m_previousInspector;
    CMainFrame::ToolWindowMaker m_previousMixer;
};

TEST_F(ActiveDocumentToolsTest, OpeningActivatingAndClosingTheLastKeepTheToolsOnTheDocumentInFront)
{
    // The first document, opened on its own, is shown as soon as its frame is.
    MCOpusDoc* first = OpenPiece("first.kvd", 2, 2.0f);
    ASSERT_NE(first, nullptr);
    {
        SCOPED_TRACE("the first document opened");
        ExpectToolsShow(first, "001:03:000");
    }
    MCOpusDoc* second = OpenPiece("second.kvd", 3, 0.0f);
    ASSERT_NE(second, nullptr);
    {
        SCOPED_TRACE("a second document opened");
        ExpectToolsShow(second, "001:01:000");
    }
    // A click into the first document's view brings it to the front.
    QApplication::setActiveWindow(m_frame.get());
    QTest::mouseClick(Frame(first)->widget(), Qt::LeftButton);
    {
        SCOPED_TRACE("the first document clicked");
        ExpectToolsShow(first, "001:03:000");
    }
    ASSERT_TRUE(m_router.execute(AppCommandIds::CloseWindow));
    {
        SCOPED_TRACE("the first document closed");
        ExpectToolsShow(second, "001:01:000");
    }
    ASSERT_TRUE(m_router.execute(AppCommandIds::CloseWindow));
    {
        SCOPED_TRACE("the last document closed");
        ExpectToolsShow(nullptr, kNoTime);
    }
}

// Closing one of two documents, each way a user closes the one in front, or the other one
// (as quitting does, in turn): the tools show the one left, its selection and its position.
TEST_F(ActiveDocumentToolsTest, ClosingOneOfTwoLeavesTheToolsOnTheOtherDocument)
{
    struct Way {
        const char* name;
        // Whether the document closed is the one in front.
        bool front;
        std::function<void(MCOpusDoc& closed)> close;
    };
    const Way ways[] = {
        {"title bar close button", true,
         [this](MCOpusDoc& closed) {
             MCOpusWnd* frame = Frame(&closed);
             const QRect button = apptest::titleBarButton(*frame, QStyle::SC_TitleBarCloseButton);
             ASSERT_TRUE(button.isValid());
             QMouseEvent hover(QEvent::MouseMove, QPointF(button.center()), QPointF(frame->mapToGlobal(button.center())),
                               Qt::NoButton, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(frame, &hover);
             QTest::mouseClick(frame, Qt::LeftButton, {}, button.center());
         }},
        {"Window > Close", true,
         [this](MCOpusDoc&) { EXPECT_TRUE(m_router.execute(AppCommandIds::CloseWindow)); }},
        {"the document behind", false,
         [this](MCOpusDoc& closed) { EXPECT_EQ(m_template->CloseDocument(&closed), 1); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        MCOpusDoc* kept = OpenPiece("kept.kvd", 2, 2.0f);
        MCOpusDoc* closed = OpenPiece("closed.kvd", 3, 5.0f);
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(closed, nullptr);
        // The document that stays is in front when the other one closes behind it.
        if (!way.front)
            Frame(kept)->ActivateFrame();
        way.close(*closed);
        Settle();
        ASSERT_EQ(m_template->GetDocuments(), std::vector<MCOpusDoc*>{kept});
        ExpectToolsShow(kept, "001:03:000");
        EXPECT_EQ(m_template->CloseDocument(kept), 1);
        Settle();
    }
}

// A Cancel while quitting gives back the session as it was: no document closes, the changed
// ones stay changed, also one the user had already said not to save, and the tools still show
// the document in front.
TEST_F(ActiveDocumentToolsTest, ACancelledQuitClosesNothing)
{
    struct Case {
        const char* name;
        std::vector<UserPrompt::Answer> answers;
    };
    const Case cases[] = {
        {"Cancel at the first question", {UserPrompt::Answer::cancel}},
        {"No, then Cancel", {UserPrompt::Answer::no, UserPrompt::Answer::cancel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCOpusDoc* changed = OpenPiece("changed.kvd", 1, 1.0f);
        MCOpusDoc* unchanged = OpenPiece("unchanged.kvd", 2, 2.0f);
        MCOpusDoc* fresh = NewDocument();
        ASSERT_NE(changed, nullptr);
        ASSERT_NE(unchanged, nullptr);
        ASSERT_NE(fresh, nullptr);
        changed->SetModifiedFlag(1);
        fresh->SetModifiedFlag(1);
        // The unchanged document is in front, and comes first to be closed.
        Frame(unchanged)->ActivateFrame();
        const std::vector<MCOpusDoc*> session = m_template->GetDocuments();
        m_prompts.Clear();
        for (UserPrompt::Answer answer : c.answers)
            m_prompts.Answer(answer);

        EXPECT_FALSE(m_frame->close());

        EXPECT_EQ(m_prompts.Texts().size(), c.answers.size());
        EXPECT_EQ(m_template->GetDocuments(), session);
        EXPECT_TRUE(changed->IsModified());
        EXPECT_FALSE(unchanged->IsModified());
        EXPECT_TRUE(fresh->IsModified());
        for (MCOpusDoc* doc : session) {
            ASSERT_NE(Frame(doc), nullptr);
            EXPECT_TRUE(Frame(doc)->isVisible()) << doc->GetTitle();
        }
        EXPECT_TRUE(m_frame->isVisible());
        ExpectToolsShow(unchanged, "001:03:000");
        m_prompts.Clear();
        for (MCOpusDoc* doc : session) {
            doc->SetModifiedFlag(0);
            EXPECT_EQ(m_template->CloseDocument(doc), 1);
        }
        Settle();
    }
}

}  // namespace
