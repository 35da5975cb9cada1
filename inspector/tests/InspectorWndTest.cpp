/*
 * Tests the inspector window (CPropertiesWnd) and its sheet (CInspector) against a document built
 * by FillPiece. Most tests select elements through Select, which fills the document's selection
 * and hands an SCSelection replace state straight to the window's OnUpdate. They then check the
 * tabs, the shown state, the caption and the page objects. SetUp registers two test-only page
 * classes as plug-ins for notes and grace notes, and TearDown removes them, so the note tabs
 * include them. The auto-collapse tests swap in a manual timer clock and a cursor source reading a
 * local point, and restore the cursor source before they end.
 */
#include "inspector/core/InitInspector.h"
#include "inspector/forms/PCsqTempoConstForm.h"
#include "inspector/pages/PCsqTempo.h"
#include "inspector/views/CInspector.h"
#include "inspector/views/CPropertiesWnd.h"
#include "inspector/views/CPropsEmpty.h"
#include "interface/document/CPluginInspector.h"
#include "interface/controls/MCSpinEdit.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/pages/MCInspectorPage.h"
#include "interface/tests/DocumentTestSupport.h"
#include "interface/tests/WidgetTestSupport.h"
#include "notabase/commands/CCAdd.h"
#include "notabase/commands/CCAddClef.h"
#include "notabase/commands/CCAddTempo.h"
#include "notabase/model/ECTempo.h"
#include "notabase/model/ECTempoEnv.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "notabase/names/DisplayNames.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "notabase/score/ECMeasure.h"
#include "notabase/score/ECStaff.h"
#include "notabase/states/SCCommand.h"
#include "notabase/states/SCSelection.h"
#include "platform/media/ManualTimerService.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/timer/UiTimers.h"
#include "sequencer/transport/CSequence.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A page the test registers for notes and grace notes: it counts its refreshes and can be
// marked changed as a user's edit marks it.
class TestNotePage : public MCInspectorPage {
    // Together with PLAT_IMPLEMENT_DYNCREATE below, this gives the class the classObject that the
    // plug-ins in the fixture are built with.
    PLAT_DECLARE_DYNCREATE(TestNotePage)
public:
    // The tab text keeps the "&" mark, so the tests compare against "&Note".
    TestNotePage() { setWindowTitle("&Note"); }
    // Counts refreshes; tests compare the count before and after a state to tell whether the page
    // was refreshed.
    void UpdatePage() override { ++updates; }
    // Records every hint passed on, so a test can check that only kReplace reached the page.
    void OnUpdate(long hint, plat::Object*) override { hints.push_back(hint); }
    int updates = 0;
    std::vector<long> hints;
};
PLAT_IMPLEMENT_DYNCREATE(TestNotePage, plat::Object)

// A second note page, the one an effect's state brings forward.
class TestActionsPage : public MCInspectorPage {
    PLAT_DECLARE_DYNCREATE(TestActionsPage)
public:
    // Its plug-in is registered with 20 and the note page's with 10, and the note tabs list this
    // page after "&Note".
    TestActionsPage() { setWindowTitle("&Actions"); }
};
PLAT_IMPLEMENT_DYNCREATE(TestActionsPage, plat::Object)

class InspectorWndTest : public documenttest::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Cleared before the window is built so it reads AutoCollapse off; the collapse tests set
        // it to 1 themselves.
        SaveIntPreference(CPropertiesWnd::kSection, "AutoCollapse", 0);
        InitInspector();
        // m_note and m_grace use the same page class, and NotesAndGraceNotesShareOnePageObject
        // checks that both types get one page object.
        for (CPluginInspector* page : {&m_note, &m_grace, &m_actions})
            CPluginInspector::AddPlugin(page);
        FillPiece(m_doc, 3, 2);
        // The document is made active before the window exists;
        // FileStatesAndNoDocumentShowNothingSelected shows the window falls back to Nothing
        // Selected without an active document.
        MCOpusDoc::SetActiveDoc(&m_doc);
        m_wnd = std::make_unique<CPropertiesWnd>();
        ASSERT_TRUE(m_wnd->InitToolLayout(nullptr, CPropertiesWnd::kDialogId));
    }
    void TearDown() override
    {
        // The window goes first. TheSheetGivesItsPagesBackWhenItGoes shows its sheet hands the
        // pages back on destruction, and the plug-ins owning them are removed only after.
        m_wnd.reset();
        m_doc.GetSelection().RemoveAll();
        for (CPluginInspector* page : {&m_note, &m_grace, &m_actions})
            CPluginInspector::RemovePlugin(page);
        // Reset again because the collapse tests leave it at 1.
        SaveIntPreference(CPropertiesWnd::kSection, "AutoCollapse", 0);
        DocumentTest::TearDown();
    }

    ECStaff* Staff(int number)
    {
        // The staff by its number, with 0 as the second argument; tests use staves 1 and 2.
        return m_doc.GetBaseEvent()->GetConductor()->GetConductorStaff()->GetStaff(number, 0);
    }
    ECBase* Note(int staff, int quarter)
    {
        // Finds the measure holding that quarter on the staff, then scans its children for a Note
        // whose time equals the quarter exactly. The result is null if none matches, and the tests
        // use it without a check.
        ECMeasure* measure = m_doc.GetBaseEvent()->GetConductor()->GetMeasure(staff, MCTime(float(quarter)), 0, 0);
        for (ECBase* child : *measure->GetChildren()) {
            // GetTime can be null for a child, so it is tested before being compared.
            if (child->GetEventId() == EventId::Note && child->GetTime() && *child->GetTime() == MCTime(float(quarter)))
                return child;
        }
        return nullptr;
    }
    // The document's selection becomes elements, and the inspector hears it as a user's
    // selection (not a dynamic one).
    void Select(std::initializer_list<ECBase*> elements, bool dynamic = false)
    {
        // Emptied first so the state describes exactly the given elements.
        m_doc.GetSelection().RemoveAll();
        for (ECBase* element : elements)
            m_doc.GetSelection().AddTail(element);
        SCSelection state(SCSelection::kReplace);
        // A dynamic selection (1) stands for one still being dragged out;
        // OnlyAUsersSelectionReachesTheInspectorAndItsPages shows the window ignores it.
        state.SetDynamic(dynamic ? 1 : 0);
        // The state goes straight to the window, not through the document's views.
        m_wnd->OnUpdate(SCSelection::kReplace, &state);
    }
    std::vector<QString> Tabs() const
    {
        std::vector<QString> tabs;
        // Tab texts in sheet order, "&" marks included.
        for (int i = 0; i < Sheet()->PageCount(); ++i)
            tabs.push_back(Sheet()->TabText(i));
        return tabs;
    }
    CInspector* Sheet() const { return m_wnd->GetInspector(); }
    // Null if the note plug-in has no page yet or its page is of another class.
    TestNotePage* NotePage() { return dynamic_cast<TestNotePage*>(m_note.GetInspectorPage()); }

    MCOpusDoc m_doc;
    CPluginInspector m_note{EventId::Note, &TestNotePage::classObject, 10};
    CPluginInspector m_grace{EventId::GraceNote, &TestNotePage::classObject, 10};
    CPluginInspector m_actions{EventId::Note, &TestActionsPage::classObject, 20};
    std::unique_ptr<CPropertiesWnd> m_wnd;
};

// Staff 1 shows three pages. Staff 2 then reuses the same widgets; the active page and its
// initialised state survive, and the page's event list now holds staff 2.
TEST_F(InspectorWndTest, StavesShowTheirThreePagesAndASecondStaffKeepsThem)
{
    Select({Staff(1)});
    ASSERT_EQ(m_wnd->GetShownState(), CPropertiesWnd::kShowingPages);
    EXPECT_EQ(Tabs(), (std::vector<QString>{"&Instrument", "&Appearance", "&Performance"}));
    EXPECT_EQ(m_wnd->windowTitle(), QString::fromStdString(GetEventString(EventId::Staff) + " Properties"));
    std::vector<QWidget*> pages;
    for (int i = 0; i < Sheet()->PageCount(); ++i)
        pages.push_back(Sheet()->Page(i));
    // Making page 1 active initialises it, and the test later checks it stays initialised.
    ASSERT_TRUE(Sheet()->SetActivePage(1));
    auto* appearance = dynamic_cast<MCInspectorPage*>(Sheet()->Page(1));
    ASSERT_TRUE(appearance->IsInitialized());

    // The same pages serve the second staff: they are refreshed, not taken out and put back.
    MCEventList second;
    second.AddTail(Staff(2));
    // With the staff pages up, a list holding only staff 2 returns 1 from ShowPages.
    EXPECT_EQ(Sheet()->ShowPages(second), 1);
    Select({Staff(2)});
    // Each widget pointer is compared with the one captured for staff 1.
    for (int i = 0; i < Sheet()->PageCount(); ++i)
        EXPECT_EQ(Sheet()->Page(i), pages[size_t(i)]) << i;
    EXPECT_TRUE(appearance->IsInitialized());
    EXPECT_EQ(Sheet()->ActivePage(), appearance);
    EXPECT_EQ(appearance->GetEventList()->GetHead(), Staff(2));
}

TEST_F(InspectorWndTest, ThePageChoiceFollowsTheTypesTheSelectionShares)
{
    // Notes and grace notes share the note pages (the library's own and the test's); a note
    // and a staff share none.
    Select({Note(1, 0), Note(2, 1)});
    // A note of staff 1 and one of staff 2: the library's Performance page comes first, then the
    // two test pages.
    EXPECT_EQ(Tabs(), (std::vector<QString>{"&Performance", "&Note", "&Actions"}));
    MCEventList mixed;
    mixed.AddTail(Note(1, 0));
    mixed.AddTail(Staff(1));
    // ShowProperties is called directly, so the document's selection still holds the two notes.
    m_wnd->ShowProperties(mixed);
    EXPECT_EQ(m_wnd->GetShownState(), CPropertiesWnd::kNoProperties);
    EXPECT_TRUE(m_wnd->IsMessageShown());
    EXPECT_EQ(m_wnd->MessageText(), "No Properties");
    EXPECT_EQ(m_wnd->windowTitle(), "Inspector");
    // While the message shows, the sheet itself is hidden.
    EXPECT_TRUE(Sheet()->isHidden());

    // An empty selection shows the document's own page, captioned by its type.
    Select({});
    EXPECT_EQ(m_wnd->GetShownState(), CPropertiesWnd::kShowingPages);
    // With no elements, the sheet's type is Performance, with the single tab "Info".
    EXPECT_EQ(Sheet()->GetCurrentType(), EventId::Performance);
    EXPECT_EQ(Tabs(), (std::vector<QString>{"Info"}));
    EXPECT_EQ(m_wnd->windowTitle(), QString::fromStdString(GetEventString(EventId::Performance) + " Properties"));
    EXPECT_FALSE(m_wnd->IsMessageShown());
}

TEST_F(InspectorWndTest, NotesAndGraceNotesShareOnePageObject)
{
    CPluginInspector::PageList notes, graces;
    // Each type yields exactly one page here, and the pointer compare shows it is the same object.
    ASSERT_EQ(CPluginInspector::GetInspectors(EventId::Note, notes), 1);
    ASSERT_EQ(CPluginInspector::GetInspectors(EventId::GraceNote, graces), 1);
    EXPECT_EQ(graces.front(), notes.front());
}

TEST_F(InspectorWndTest, ReturningToATypeBringsBackItsLastPage)
{
    Select({Staff(1)});
    // Staff page 2 is "&Performance"; its choice string is kept for later.
    ASSERT_TRUE(Sheet()->SetActivePage(2));
    const std::string staffChoice = Sheet()->GetActivePageChoice();
    Select({Note(1, 0)});
    // A type shown for the first time opens on its first page, whatever page the last type had.
    EXPECT_EQ(Sheet()->GetActivePageChoice(), "&Performance") << "the first page of a type not shown before";
    ASSERT_TRUE(Sheet()->SetActivePage(2));
    Select({Staff(2)});
    // Back to a staff, the sheet restores the staff's last choice, not the note's page 2.
    EXPECT_EQ(Sheet()->GetActivePageChoice(), staffChoice);
    EXPECT_EQ(Sheet()->ActivePage(), Sheet()->Page(2));
    Select({Note(2, 1)});
    // The note's page 2 was "&Actions", chosen before the staff, and it comes back.
    EXPECT_EQ(Sheet()->GetActivePageChoice(), "&Actions");
}

TEST_F(InspectorWndTest, OnlyAUsersSelectionReachesTheInspectorAndItsPages)
{
    Select({Note(1, 0)});
    TestNotePage* page = NotePage();
    // Baseline after the first real selection; the hints from that selection are cleared.
    const int updates = page->updates;
    page->hints.clear();
    // Dragging out a selection, and a hint without its state, change nothing.
    Select({Staff(1)}, true);
    // A hint with a null state is ignored, too.
    m_wnd->OnUpdate(SCSelection::kAdd, nullptr);
    EXPECT_EQ(Tabs(), (std::vector<QString>{"&Performance", "&Note", "&Actions"}));
    EXPECT_EQ(page->updates, updates);
    EXPECT_TRUE(page->hints.empty());
    // The finished selection shows.
    Select({Note(1, 1)});
    EXPECT_GT(page->updates, updates);
    // Exactly one hint reached the page: the kReplace of the finished selection.
    EXPECT_EQ(page->hints, std::vector<long>{SCSelection::kReplace});
}

TEST_F(InspectorWndTest, WhileRecordingOnlyCommandsOtherThanRecordedAdditionsRefresh)
{
    Select({Note(1, 0)});
    TestNotePage* page = NotePage();
    // Recording is set on the document's sequence; the loop below runs with it on.
    m_doc.GetSequence()->AddState(CSequence::stateRecording);
    struct Case {
        const char* what;
        std::vector<int> commands;  // 0 CCAdd, 1 CCAddClef
        bool refreshes;
    };
    for (const Case& c : {Case{"recorded additions only", {0, 0}, false}, Case{"no commands", {}, false},
                          Case{"a clef among them", {0, 1}, true}}) {
        // Each case builds a command state with hint 500. Only CCAdd commands, or none at all,
        // leave the page alone; a CCAddClef among them refreshes it.
        SCCommand state(500);
        for (const int kind : c.commands)
            state.GetCommands().AddTail(kind == 0 ? static_cast<CCBase*>(new CCAdd) : new CCAddClef);
        const int before = page->updates;
        m_wnd->OnUpdate(500, &state);
        EXPECT_EQ(page->updates > before, c.refreshes) << c.what;
    }
    // With recording cleared, even an empty command state refreshes, unlike the "no commands" case
    // above.
    m_doc.GetSequence()->ClearState(CSequence::stateRecording);
    const int before = page->updates;
    SCCommand plain(500);
    m_wnd->OnUpdate(500, &plain);
    EXPECT_GT(page->updates, before);
}

TEST_F(InspectorWndTest, FileStatesAndNoDocumentShowNothingSelected)
{
    Select({Note(1, 0)});
    // Hint 1301 with no state is one the test name counts among file states.
    m_wnd->OnUpdate(1301, nullptr);
    EXPECT_EQ(m_wnd->GetShownState(), CPropertiesWnd::kNothingSelected);
    EXPECT_EQ(m_wnd->MessageText(), "Nothing Selected");
    // The pages let go of the document.
    EXPECT_EQ(NotePage()->GetDocument(), nullptr);
    // Selecting again hands the document back to the pages.
    Select({Note(1, 0)});
    EXPECT_EQ(NotePage()->GetDocument(), &m_doc);
    // With no active document, even hint 500 with no state shows Nothing Selected and the plain
    // caption.
    MCOpusDoc::SetActiveDoc(nullptr);
    m_wnd->OnUpdate(500, nullptr);
    EXPECT_EQ(m_wnd->GetShownState(), CPropertiesWnd::kNothingSelected);
    EXPECT_EQ(m_wnd->windowTitle(), "Inspector");
}

TEST_F(InspectorWndTest, KeysSwitchPagesApplyResetAndHide)
{
    Select({Staff(1)});
    m_wnd->show();
    // Keys go to the tab bar of the sheet's tab widget.
    QWidget* focus = Sheet()->Tabs()->tabBar();
    // From "&Instrument", Ctrl+PageDown moves to "&Appearance".
    QTest::keyClick(focus, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Sheet()->GetActivePageChoice(), "&Appearance");
    // Two Ctrl+PageUp go Appearance, Instrument, then wrap to the last tab, "&Performance".
    QTest::keyClick(focus, Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(Sheet()->GetActivePageChoice(), "&Performance");
    QTest::keyClick(focus, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(Sheet()->GetActivePageChoice(), "&Instrument");

    // Escape with a change pending takes the values back and keeps the window.
    auto* page = dynamic_cast<MCInspectorPage*>(Sheet()->ActivePage());
    // A modified page enables Apply on the sheet.
    page->SetModifiedFlag(true);
    EXPECT_TRUE(Sheet()->IsApplyEnabled());
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(page->IsModified());
    EXPECT_FALSE(Sheet()->IsApplyEnabled());
    EXPECT_TRUE(m_wnd->isVisible());
    // Enter applies what is pending.
    page->SetModifiedFlag(true);
    // Return applies, clearing both the modified flag and Apply.
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_FALSE(page->IsModified());
    EXPECT_FALSE(Sheet()->IsApplyEnabled());
    // Escape with nothing pending hides the inspector.
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(m_wnd->isVisible());
}

TEST_F(InspectorWndTest, AutoCollapseFollowsTheCursorOnTheInterfaceClock)
{
    // Timers fire only when advance is called on this service.
    plat::media::ManualTimerService timers(1000);
    const plat::ui::UiTimers::ScopedService scoped(timers);
    // The cursor starts far outside any window.
    QPoint cursor(-10000, -10000);
    // Returns the previous cursor source, which is put back at the end of the test.
    const auto previous = MCCollapseWatch::SetCursorSource([&cursor] { return cursor; });
    SaveIntPreference(CPropertiesWnd::kSection, "AutoCollapse", 1);
    Select({Staff(1)});
    m_wnd->show();
    // After hint 1600 with no state, auto-collapse is on and the window is collapsed.
    m_wnd->OnUpdate(1600, nullptr);
    ASSERT_TRUE(m_wnd->IsAutoCollapse());
    EXPECT_TRUE(m_wnd->IsCollapsed());

    // The mouse over it expands it and starts watching the cursor.
    QTest::mouseMove(m_wnd.get(), QPoint(5, 5));
    // The mouse move alone is not relied on; Expand is called explicitly.
    m_wnd->Expand();
    EXPECT_FALSE(m_wnd->IsCollapsed());
    EXPECT_TRUE(m_wnd->CollapseTimerRunning());
    cursor = m_wnd->frameGeometry().center();
    // With the cursor over the window, a whole 1000 of clock time does not collapse it.
    timers.advance(1000);
    EXPECT_FALSE(m_wnd->IsCollapsed());
    // Outside: it collapses once 250 ms have passed since the cursor was first seen out.
    cursor = QPoint(-10000, -10000);
    // The first step only sees the cursor out; the second completes kCollapseMs since then, so it
    // collapses and the timer stops.
    timers.advance(CPropertiesWnd::kCollapseMs);
    EXPECT_FALSE(m_wnd->IsCollapsed());
    timers.advance(CPropertiesWnd::kCollapseMs);
    EXPECT_TRUE(m_wnd->IsCollapsed());
    EXPECT_FALSE(m_wnd->CollapseTimerRunning());

    // An effect's state expands it and brings its actions forward, without the timer.
    Select({Note(1, 0)});
    // Hint 5100 makes the body visible and selects "&Actions" without starting the timer, and
    // auto-collapse stays on.
    m_wnd->OnUpdate(5100, nullptr);
    EXPECT_TRUE(m_wnd->Body()->isVisibleTo(m_wnd.get()));
    EXPECT_FALSE(m_wnd->CollapseTimerRunning());
    EXPECT_TRUE(m_wnd->IsAutoCollapse());
    EXPECT_EQ(Sheet()->GetActivePageChoice(), "&Actions");
    // The next mouse move over it watches the cursor again.
    m_wnd->Expand();
    EXPECT_TRUE(m_wnd->CollapseTimerRunning());
    MCCollapseWatch::SetCursorSource(previous);
    // The window goes before the manual timer service and its scope guard are destroyed at the end
    // of the block.
    m_wnd.reset();
}

// With "shrink when the mouse moves away" on, the inspector waits as its caption. The first tempo
// mark selected shows the whole Tempo page once the mouse comes over it: the form of the mark with
// its fields, not an empty page.
TEST_F(InspectorWndTest, ACollapsedInspectorShowsTheTempoPageWholeTheFirstTime)
{
    plat::media::ManualTimerService timers(1000);
    const plat::ui::UiTimers::ScopedService scoped(timers);
    QPoint cursor(-10000, -10000);
    const auto previous = MCCollapseWatch::SetCursorSource([&cursor] { return cursor; });
    SaveIntPreference(CPropertiesWnd::kSection, "AutoCollapse", 1);
    // Replacing m_wnd destroys the window built in SetUp; this one is built with AutoCollapse 1,
    // so it starts collapsed.
    m_wnd = std::make_unique<CPropertiesWnd>();
    ASSERT_TRUE(m_wnd->InitToolLayout(nullptr, CPropertiesWnd::kDialogId));
    m_wnd->show();
    ASSERT_TRUE(m_wnd->IsCollapsed());

    // A metronome mark at time zero with tempo 100 (second argument 1.0f); the BPM field is later
    // expected to show 100.
    auto* tempo = new ECTempo(ECTempo::typeMetronome, MCTime(0.0f));
    tempo->SetTime(&MCTime::TimeZero());
    tempo->SetTempo(100.0f, 1.0f);
    auto* add = new CCAddTempo;
    // Added through CCAddTempo to the conductor staff's tempo envelope, applied synchronously to
    // the base event before selecting it.
    add->Add(tempo, m_doc.GetBaseEvent()->GetConductor()->GetConductorStaff()->GetTempoEnv(), FCMidi::MidiNull());
    add->SetSynchronous(1);
    add->Apply(m_doc.GetBaseEvent());
    Select({tempo});
    EXPECT_TRUE(m_wnd->IsCollapsed()) << "a selection does not open it";

    // The cursor is set inside before expanding, so the watcher does not see it outside.
    cursor = m_wnd->frameGeometry().center();
    QTest::mouseMove(m_wnd.get(), QPoint(5, 5));
    m_wnd->Expand();
    ASSERT_FALSE(m_wnd->IsCollapsed());
    auto* page = dynamic_cast<PCsqTempo*>(Sheet()->ActivePage());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetShownForm(), PCsqTempo::formConst);
    auto* form = page->GetForm(PCsqTempo::formConst);
    ASSERT_TRUE(form->isVisible());
    // The page has the room its form asks for, and the window the room of the page.
    EXPECT_GE(page->width(), form->minimumSizeHint().width());
    EXPECT_GE(page->height(), form->minimumSizeHint().height());
    EXPECT_GE(m_wnd->Body()->height(), page->height());
    for (int id : {PCsqTempoConstForm::IDC_TIME, PCsqTempoConstForm::IDC_BPM}) {
        QWidget* field = plat::ui::itemWidget(form, id);
        ASSERT_NE(field, nullptr) << id;
        EXPECT_TRUE(field->isVisible()) << id;
        // Each field's rectangle, mapped into window coordinates, must lie inside the window.
        EXPECT_TRUE(m_wnd->rect().contains(QRect(field->mapTo(m_wnd.get(), QPoint(0, 0)), field->size()))) << id;
    }
    EXPECT_EQ(plat::ui::item<MCSpinEdit>(form, PCsqTempoConstForm::IDC_BPM)->GetValue(), 100);
    EXPECT_FALSE(widgettest::saveScreenshot(*m_wnd, "inspector-collapsed-first-tempo").empty());
    MCCollapseWatch::SetCursorSource(previous);
    m_wnd.reset();
}

TEST_F(InspectorWndTest, TheSheetGivesItsPagesBackWhenItGoes)
{
    Select({Note(1, 0)});
    // A QPointer turns null if the widget is deleted, so the check below shows the page outlives
    // the window.
    QPointer<QWidget> page = Sheet()->Page(0);
    m_wnd.reset();
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page->parentWidget(), nullptr);
    // The note plug-in's page also loses its event list.
    EXPECT_EQ(NotePage()->GetEventList(), nullptr);
}

TEST_F(InspectorWndTest, Screenshots)
{
    m_wnd->show();
    Select({Staff(1)});
    EXPECT_FALSE(widgettest::saveScreenshot(*m_wnd, "inspector-window-staff").empty());
    // Two staves with page 1 ("&Appearance") active.
    Select({Staff(1), Staff(2)});
    ASSERT_TRUE(Sheet()->SetActivePage(1));
    EXPECT_FALSE(widgettest::saveScreenshot(*m_wnd, "inspector-window-staves-mixed").empty());
    Select({});
    EXPECT_FALSE(widgettest::saveScreenshot(*m_wnd, "inspector-window-document").empty());
    MCEventList mixed;
    mixed.AddTail(Note(1, 0));
    mixed.AddTail(Staff(1));
    m_wnd->ShowProperties(mixed);
    EXPECT_FALSE(widgettest::saveScreenshot(*m_wnd, "inspector-window-no-properties").empty());
}

}  // namespace
