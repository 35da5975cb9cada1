/*
 * Tests the dynamic marks page: which form a selection shows, how a named dynamic, the start,
 * duration and stop, and the from and to values edit marks, and that each Apply is one undo step.
 * The fixture holds an envelope with two constant marks, at 0 and 1 with values 64 and 80, and two
 * crescendos, at 2 and 5, each of length 1. The undo and redo tests check that, while an edit
 * waits to be applied, fields the user left alone follow the marks, the typed field stays, and
 * Apply writes what the page then shows.
 */
#include "MarkPagesTestSupport.h"

#include "inspector/forms/PCsqDynamicChangeForm.h"
#include "inspector/forms/PCsqDynamicConstForm.h"
#include "inspector/pages/PCsqDynamic.h"
#include "interface/controls/MCMenuButton.h"
#include "notabase/commands/CCAddDynamic.h"
#include "notabase/model/ECDynamic.h"
#include "notabase/names/DisplayNames.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QAction>
#include <QMenu>

namespace {

using namespace markpagestest;
using Const = PCsqDynamicConstForm;
using Change = PCsqDynamicChangeForm;

class DynamicPageTest : public MarkPagesTest {
protected:
    void SetUp() override
    {
        MarkPagesTest::SetUp();
        // Constant marks go straight onto the envelope with AddPoint; crescendos go through
        // Gradual, so that they get anchor points.
        m_envelope = EnvelopeOf<ECControllerEnv>(1);
        m_mf[0] = AddPoint(m_envelope, new ECDynamic, 0.0f, 64.0f);
        m_mf[1] = AddPoint(m_envelope, new ECDynamic, 1.0f, 80.0f);
        m_cresc[0] = Gradual(2.0f, 1.0f);
        m_cresc[1] = Gradual(5.0f, 1.0f);
        // The page is shown, so that the isVisible checks on the forms mean something.
        m_page.resize(340, 260);
        m_page.show();
    }
    // A crescendo added as the program adds one: with its end point in one anchor group.
    ECDynamic* Gradual(float start, float duration)
    {
        // Built through CCAddDynamic, which gives the mark the anchor points that Ends reads; a
        // mark added only with AddPoint gets none, as the test of a loose mark relies on.
        auto* mark = new ECDynamic(ECDynamic::typeCrescendo, MCTime(duration));
        MCTime at(start);
        mark->SetTime(&at);
        auto* add = new CCAddDynamic;
        add->Add(mark, m_envelope, FCMidi::MidiNull());
        Run(add);
        return mark;
    }
    static std::vector<float> Ends(ECDynamic* mark)
    {
        MCEventList anchors;
        mark->GetAnchorList(anchors);
        if (anchors.IsEmpty())
            return {};
        return {static_cast<ECEnvPoint*>(anchors.GetHead())->GetValue(),
                static_cast<ECEnvPoint*>(anchors.GetTail())->GetValue()};
    }
    // Times and lengths are read in seconds, as the marks were placed.
    static float Start(ECBase* mark) { return mark->GetTime()->GetSeconds(); }
    static float Length(ECBase* mark) { return mark->GetDuration()->GetSeconds(); }
    // Picks the command from the menu the button of id drops.
    void Pick(int button, int command)
    {
        // The hook stands in for the popup: it returns the action whose data is the command, or
        // null, which picks nothing; the hooks hold only for this call.
        plat::ui::ModalHooks::Hooks hooks;
        hooks.popupMenu = [command](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->data().toInt() == command)
                    return action;
            return nullptr;
        };
        const plat::ui::ModalHooks::Scoped scoped(hooks);
        auto* menuButton = plat::ui::item<MCMenuButton>(&m_page, button);
        ASSERT_NE(menuButton, nullptr);
        menuButton->click();
    }
    QWidget* Form(int index) { return m_page.GetForm(index); }

    ECControllerEnv* m_envelope = nullptr;
    ECDynamic* m_mf[2] = {};
    ECDynamic* m_cresc[2] = {};
    PCsqDynamic m_page;
};

TEST_F(DynamicPageTest, TheMarksSelectedChooseTheForm)
{
    const struct {
        const char* name;
        std::vector<ECDynamic*> marks;
        int form;
    } cases[] = {
        {"constant marks", {m_mf[0], m_mf[1]}, PCsqDynamic::formConst},
        {"a crescendo", {m_cresc[0]}, PCsqDynamic::formChange},
        {"both kinds", {m_mf[0], m_cresc[0]}, -1},
        {"a constant mark again", {m_mf[1]}, PCsqDynamic::formConst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_selection.RemoveAll();
        for (ECDynamic* mark : c.marks)
            m_selection.AddTail(mark);
        Show(m_page);
        EXPECT_EQ(m_page.GetCurrentForm(), c.form);
        EXPECT_EQ(m_page.GetShownForm(), c.form);
        // Form 0 is the constant form and form 1 the gradual one; a mixed selection shows neither.
        EXPECT_EQ(Form(0)->isVisible(), c.form == 0);
        EXPECT_EQ(Form(1)->isVisible(), c.form == 1);
    }
}

TEST_F(DynamicPageTest, ANamedDynamicFillsTheConstantValueAndApplyChangesEveryMarkOnce)
{
    Select({m_mf[0], m_mf[1]});
    Show(m_page);
    auto* form = static_cast<Const*>(m_page.GetForm(0));
    // The two marks differ in value (64 and 80) and in time, so both fields are mixed and the
    // value shows blank.
    EXPECT_EQ(Text(m_page, Const::IDC_VALUE), "");
    EXPECT_EQ(form->GetFieldState(Const::fieldValue), Const::stateMixed);
    EXPECT_EQ(form->GetFieldState(Const::fieldTime), Const::stateMixed);

    Pick(Const::IDC_DYNAMICS, Const::kFirstDynamic + 7);  // "ff"
    const int ff = GetDynamicValue(7);
    EXPECT_EQ(Text(m_page, Const::IDC_VALUE), QString::number(ff));
    EXPECT_EQ(form->GetFieldState(Const::fieldValue), Const::stateChanged);
    EXPECT_TRUE(m_page.IsModified());
    // A single Apply writes both values and leaves both times alone, and one Undo restores both,
    // leaving nothing further to undo.
    ASSERT_TRUE(m_page.onApply());
    EXPECT_EQ(m_mf[0]->GetValue(), float(ff));
    EXPECT_EQ(m_mf[1]->GetValue(), float(ff));
    EXPECT_EQ(Start(m_mf[0]), 0.0f);
    EXPECT_EQ(Start(m_mf[1]), 1.0f);
    EXPECT_EQ(UndoName(), "Edit Dynamic Marking");
    Undo();
    EXPECT_EQ(m_mf[0]->GetValue(), 64.0f);
    EXPECT_EQ(m_mf[1]->GetValue(), 80.0f);
    EXPECT_EQ(UndoName(), "");
}

// An undo or redo while a new time waits to be applied: the value follows the mark, the typed
// time stays, and Apply moves the mark keeping the value it has then.
TEST_F(DynamicPageTest, UndoAndRedoRefreshTheValueAndKeepTheTimeBeingTyped)
{
    Select({m_mf[1]});
    Show(m_page);
    // A first Apply of 100 gives the undo below something to undo: undo shows 80 again, redo 100.
    Type(*Form(0), Const::IDC_VALUE, "100");
    ASSERT_TRUE(m_page.onApply());
    Show(m_page);
    auto* time = plat::ui::item<MCTimeEdit>(Form(0), Const::IDC_TIME);
    time->SetTimeValue(MCTime(1.5f));
    time->OnChange();
    const QString typed = time->text();
    for (const bool undo : {true, false}) {
        documenttest::UndoOrRedo(m_doc, m_page, undo);
        EXPECT_EQ(Text(m_page, Const::IDC_VALUE), undo ? "80" : "100");
        EXPECT_EQ(time->text(), typed);
        EXPECT_TRUE(m_page.IsModified());
    }
    ASSERT_TRUE(m_page.onApply());
    // The final Apply writes the typed time 1.5 together with the value after the redo, 100.
    EXPECT_EQ(Start(m_mf[1]), 1.5f);
    EXPECT_EQ(m_mf[1]->GetValue(), 100.0f);
}

TEST_F(DynamicPageTest, StartDurationAndStopFollowEachOther)
{
    Select({m_cresc[0]});
    Show(m_page);
    // The crescendo at 2 has length 1, shown as one beat.
    EXPECT_EQ(Text(m_page, Change::IDC_DURATION), "0001:000");
    const QString stopBefore = Text(m_page, Change::IDC_STOP);

    // A half note from the menu: two beats, and the stop two beats after the start.
    Pick(Change::IDC_DURATIONS, Change::kFirstNoteValue + 2);
    EXPECT_EQ(Text(m_page, Change::IDC_DURATION), "0002:000");
    EXPECT_NE(Text(m_page, Change::IDC_STOP), stopBefore);
    auto* stop = plat::ui::item<MCTimeEdit>(&m_page, Change::IDC_STOP);
    EXPECT_EQ(stop->GetTimeValue().GetSeconds(), 4.0f);

    // A stop typed before the start leaves no negative duration.
    stop->SetTimeValue(MCTime(1.0f));
    stop->OnChange();
    EXPECT_EQ(Text(m_page, Change::IDC_DURATION), "0000:000");

    // A later start moves the stop.
    stop->SetTimeValue(MCTime(4.0f));
    stop->OnChange();
    auto* start = plat::ui::item<MCTimeEdit>(&m_page, Change::IDC_START);
    start->SetTimeValue(MCTime(3.0f));
    start->OnChange();
    EXPECT_EQ(stop->GetTimeValue().GetSeconds(), 5.0f);

    ASSERT_TRUE(m_page.onApply());
    EXPECT_EQ(Start(m_cresc[0]), 3.0f);
    EXPECT_EQ(Length(m_cresc[0]), 2.0f);
    // One undo takes back both the move and the new length.
    Undo();
    EXPECT_EQ(Start(m_cresc[0]), 2.0f);
    EXPECT_EQ(Length(m_cresc[0]), 1.0f);
}

TEST_F(DynamicPageTest, ANewDurationKeepsEachMarksOwnStart)
{
    Select({m_cresc[0], m_cresc[1]});
    Show(m_page);
    // The starts (2 and 5) differ, so the start shows blank; the eighth gives each mark a length
    // of 0.5 from its own start.
    EXPECT_EQ(Text(m_page, Change::IDC_START), "");
    Pick(Change::IDC_DURATIONS, Change::kFirstNoteValue + 6);  // an eighth
    ASSERT_TRUE(m_page.onApply());
    EXPECT_EQ(Start(m_cresc[0]), 2.0f);
    EXPECT_EQ(Start(m_cresc[1]), 5.0f);
    EXPECT_EQ(Length(m_cresc[0]), 0.5f);
    EXPECT_EQ(Length(m_cresc[1]), 0.5f);
    Undo();
    EXPECT_EQ(Length(m_cresc[0]), 1.0f);
    EXPECT_EQ(Length(m_cresc[1]), 1.0f);
}

TEST_F(DynamicPageTest, AStopTypedOverDifferentStartsEndsEachMarkThereFromItsOwnStart)
{
    // The crescendos start at 2 and 5; both are to end at 7.
    Select({m_cresc[0], m_cresc[1]});
    Show(m_page);
    auto* stop = plat::ui::item<MCTimeEdit>(&m_page, Change::IDC_STOP);
    stop->SetIndeterminate(false);
    stop->SetTimeValue(MCTime(7.0f));
    stop->OnChange();
    // The page shows no duration it cannot know.
    EXPECT_EQ(Text(m_page, Change::IDC_DURATION), "");
    ASSERT_TRUE(m_page.onApply());
    EXPECT_EQ(Start(m_cresc[0]), 2.0f);
    EXPECT_EQ(Start(m_cresc[1]), 5.0f);
    // The lengths are found from each mark's own start: 7 - 2 = 5 and 7 - 5 = 2.
    EXPECT_EQ(Length(m_cresc[0]), 5.0f);
    EXPECT_EQ(Length(m_cresc[1]), 2.0f);
    Undo();
    EXPECT_EQ(Length(m_cresc[0]), 1.0f);
    EXPECT_EQ(Length(m_cresc[1]), 1.0f);

    // Two that end together at 10 but are of different lengths: one start leaves them
    // ending apart, so no stop is shown, and each keeps its length.
    ECDynamic* longer = Gradual(7.0f, 3.0f);
    ECDynamic* shorter = Gradual(9.0f, 1.0f);
    Select({longer, shorter});
    Show(m_page);
    // 7 + 3 and 9 + 1 both end at 10, so the shared stop is shown.
    EXPECT_FALSE(Text(m_page, Change::IDC_STOP).isEmpty());
    auto* start = plat::ui::item<MCTimeEdit>(&m_page, Change::IDC_START);
    start->SetIndeterminate(false);
    start->SetTimeValue(MCTime(6.0f));
    // A start of 6 would end them at 9 and 7, so the stop goes blank.
    start->OnChange();
    EXPECT_EQ(Text(m_page, Change::IDC_STOP), "");
    ASSERT_TRUE(m_page.onApply());
    EXPECT_EQ(Start(longer), 6.0f);
    EXPECT_EQ(Start(shorter), 6.0f);
    EXPECT_EQ(Length(longer), 3.0f);
    EXPECT_EQ(Length(shorter), 1.0f);
}

// An undo or redo while a time or value of a gradual mark waits to be applied: the fields the
// user left alone follow the marks, the times the typed one gives follow it from them, the typed
// one stays, and Apply writes what the page then shows.
TEST_F(DynamicPageTest, UndoAndRedoRefreshTheGradualFormAndKeepTheFieldBeingTyped)
{
    const auto typeTime = [this](int id, float time) {
        // The edit may be blank over marks that differ, so it is made determinate before the value
        // is set; OnChange then acts as a user edit.
        auto* edit = plat::ui::item<MCTimeEdit>(&m_page, id);
        edit->SetIndeterminate(false);
        edit->SetTimeValue(MCTime(time));
        edit->OnChange();
    };
    // A time control's value, or -1 when it is left blank over marks that differ.
    const auto shown = [this](int id) {
        auto* edit = plat::ui::item<MCTimeEdit>(&m_page, id);
        return edit->text().isEmpty() ? -1.0f : edit->GetTimeValue().GetSeconds();
    };
    struct Case {
        const char* name;
        std::vector<int> marks;
        std::function<void()> apply;
        std::function<void()> type;
        // Start, duration and stop shown after the undo, then after the redo.
        std::vector<float> undone, redone;
        // Start and length of each mark after Apply.
        std::vector<std::vector<float>> after;
    };
    // First case: after the half note is applied and 3 typed, undo gives back length 1, so {3, 1,
    // 4}, and redo gives {3, 2, 5}. Second: the typed stop 6 stays, so the duration is 6 - 2 = 4
    // after undo and 6 - 3 = 3 after redo. Third: undo puts the two starts back at 2 and 5, so
    // start and stop are blank. Fourth: only the to value changes between undo and redo.
    const std::vector<Case> cases = {
        {"duration applied, start typed", {0}, [&] { Pick(Change::IDC_DURATIONS, Change::kFirstNoteValue + 2); },
         [&] { typeTime(Change::IDC_START, 3.0f); }, {3, 1, 4}, {3, 2, 5}, {{3, 2}}},
        {"start applied, stop typed", {0}, [&] { typeTime(Change::IDC_START, 3.0f); },
         [&] { typeTime(Change::IDC_STOP, 6.0f); }, {2, 4, 6}, {3, 3, 6}, {{3, 3}}},
        {"start applied to two, duration typed", {0, 1}, [&] { typeTime(Change::IDC_START, 3.0f); },
         [&] { Pick(Change::IDC_DURATIONS, Change::kFirstNoteValue + 2); }, {-1, 2, -1}, {3, 2, 5},
         {{3, 2}, {3, 2}}},
        {"to applied, start typed", {0}, [&] { Type(m_page, Change::IDC_TO, "100"); },
         [&] { typeTime(Change::IDC_START, 3.0f); }, {3, 1, 4}, {3, 1, 4}, {{3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_selection.RemoveAll();
        for (int i : c.marks)
            m_selection.AddTail(m_cresc[i]);
        // The anchor values before anything is applied, which the two Undo calls at the end must
        // restore.
        const std::vector<float> ends = Ends(m_cresc[0]);
        ASSERT_EQ(ends.size(), 2u);
        Show(m_page);
        const QString to = Text(m_page, Change::IDC_TO);
        c.apply();
        ASSERT_TRUE(m_page.onApply());
        // The anchor values after the first Apply; the second Apply, which only moves times, must
        // leave them as they are.
        const std::vector<float> appliedEnds = Ends(m_cresc[0]);
        Show(m_page);
        const QString applied = Text(m_page, Change::IDC_TO);
        c.type();
        for (const bool undo : {true, false}) {
            documenttest::UndoOrRedo(m_doc, m_page, undo);
            const std::vector<float> times = {shown(Change::IDC_START), shown(Change::IDC_DURATION),
                                              shown(Change::IDC_STOP)};
            EXPECT_EQ(times, undo ? c.undone : c.redone) << (undo ? "undone" : "redone");
            EXPECT_EQ(Text(m_page, Change::IDC_TO), undo ? to : applied);
            EXPECT_TRUE(m_page.IsModified());
        }
        ASSERT_TRUE(m_page.onApply());
        std::vector<std::vector<float>> after;
        for (int i : c.marks)
            after.push_back({Start(m_cresc[i]), Length(m_cresc[i])});
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(Ends(m_cresc[0]), appliedEnds);
        // One Undo for each of the two applies.
        Undo();
        Undo();
        EXPECT_EQ(Start(m_cresc[0]), 2.0f);
        EXPECT_EQ(Length(m_cresc[0]), 1.0f);
        EXPECT_EQ(Start(m_cresc[1]), 5.0f);
        EXPECT_EQ(Ends(m_cresc[0]), ends);
    }
}

TEST_F(DynamicPageTest, TheDynamicsMenuBesideFromOrToSetsThatEndOnly)
{
    Select({m_cresc[0]});
    const std::vector<float> before = Ends(m_cresc[0]);
    ASSERT_EQ(before.size(), 2u);
    // The menu's third and eighth dynamics; each case sets one end, and the other field keeps the
    // mark's value.
    const int pp = GetDynamicValue(2);
    const int ff = GetDynamicValue(7);
    const struct {
        const char* name;
        int button;
        int command;
        std::vector<float> after;
    } cases[] = {
        {"to", Change::IDC_TO_DYNAMICS, Change::kFirstDynamic + 7, {before[0], float(ff)}},
        {"from", Change::IDC_FROM_DYNAMICS, Change::kFirstDynamic + 2, {float(pp), before[1]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show(m_page);
        Pick(c.button, c.command);
        const int edited = c.button == Change::IDC_TO_DYNAMICS ? Change::IDC_TO : Change::IDC_FROM;
        const int other = c.button == Change::IDC_TO_DYNAMICS ? Change::IDC_FROM : Change::IDC_TO;
        EXPECT_EQ(Text(m_page, edited), QString::number(int(c.button == Change::IDC_TO_DYNAMICS ? ff : pp)));
        EXPECT_EQ(Text(m_page, other), QString::number(int(c.button == Change::IDC_TO_DYNAMICS ? before[0] : before[1])));
        ASSERT_TRUE(m_page.onApply());
        EXPECT_EQ(Ends(m_cresc[0]), c.after);
        EXPECT_EQ(Start(m_cresc[0]), 2.0f);
        Undo();
        EXPECT_EQ(Ends(m_cresc[0]), before);
    }
}

TEST_F(DynamicPageTest, AGradualMarkWithoutAnchorPointsShowsAndAppliesNoValues)
{
    auto* loose = new ECDynamic(ECDynamic::typeCrescendo, MCTime(1.0f));
    // Added without CCAddDynamic, the mark has no anchor points, so from and to have no state and
    // there is nothing to write.
    AddPoint(m_envelope, loose, 7.0f, 50.0f);
    ASSERT_TRUE(Ends(loose).empty());
    Select({loose});
    Show(m_page);
    auto* form = static_cast<Change*>(m_page.GetForm(1));
    EXPECT_EQ(m_page.GetCurrentForm(), PCsqDynamic::formChange);
    EXPECT_EQ(form->GetFieldState(Change::fieldFrom), Change::stateNone);
    EXPECT_EQ(form->GetFieldState(Change::fieldTo), Change::stateNone);
    Type(m_page, Change::IDC_TO, "100");
    ASSERT_TRUE(m_page.onApply());
    EXPECT_EQ(loose->GetValue(), 50.0f);
    // Nothing was applied, so no undo step was made.
    EXPECT_EQ(UndoName(), "");
}

TEST_F(DynamicPageTest, AValueAbove127IsRefusedAndNothingApplied)
{
    Select({m_cresc[0]});
    const std::vector<float> before = Ends(m_cresc[0]);
    Show(m_page);
    // 200 is outside 0 to 127: Apply fails with a single prompt, and the ends are unchanged.
    Type(m_page, Change::IDC_FROM, "200");
    EXPECT_FALSE(m_page.onApply());
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_EQ(m_prompts.Texts()[0], "Enter a whole number from 0 to 127.");
    EXPECT_EQ(Ends(m_cresc[0]), before);
    EXPECT_EQ(UndoName(), "");
}

TEST_F(DynamicPageTest, Screenshots)
{
    Select({m_mf[0], m_mf[1]});
    Show(m_page);
    // Each saveScreenshot call must return a non-empty result.
    EXPECT_FALSE(widgettest::saveScreenshot(m_page, "inspector-dynamic-constant-mixed").empty());
    Select({m_cresc[0]});
    Show(m_page);
    EXPECT_FALSE(widgettest::saveScreenshot(m_page, "inspector-dynamic-changing").empty());
}

}  // namespace
