/*
 * Tests the tempo page. The page shows one of three forms: constant tempo, gradual change or
 * pause, chosen by the kind of the selected marks. When the kinds need different forms it shows
 * none. Helpers drive the controls as a user does: typing over a spin edit, setting a time edit
 * and signalling the change, and picking a menu item through modal hooks. Map writes the tempo
 * envelope out as text, so a test can check that a refused or undone edit leaves it as it was.
 * Most tests apply, check the marks and the "Undo Edit Tempo" title, then undo.
 */
#include "TempoPagesTestSupport.h"

#include "inspector/forms/PCsqTempoChangeForm.h"
#include "inspector/forms/PCsqTempoConstForm.h"
#include "inspector/forms/PCsqTempoPauseForm.h"
#include "inspector/pages/PCsqTempo.h"
#include "interface/controls/MCMenuButton.h"
#include "interface/controls/MCTimeEdit.h"
#include "notabase/names/DisplayNames.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QAction>
#include <QMenu>
#include <QSlider>
#include <QTest>

namespace {

using namespace tempopagestest;

// Tempo word types passed to AddTempo to add a word mark, and to GetTempoValue to look up the
// tempo a picked word fills in.
constexpr unsigned char kAndante = 10;
constexpr unsigned char kPresto = 17;

class TempoPageTest : public ConductorPageTest {
protected:
    template <class Control>
    Control* Item(int form, int id)
    {
        // Looks the control up inside one form of the page, because each form holds its own
        // controls.
        return plat::ui::item<Control>(page.GetForm(form), id);
    }
    // Types text into a spin edit as the user does, over what it shows.
    static void Type(MCSpinEdit* edit, const char* text)
    {
        // Focus and select-all first, so the typed keys replace what the edit showed.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Gives a time edit a new time as typing it does.
    static void TypeTime(MCTimeEdit* edit, const MCTime& time)
    {
        edit->SetIndeterminate(false);
        edit->SetTimeValue(time);
        edit->OnChange();
    }
    // Picks the menu item of a menu button whose text is text.
    static void Pick(MCMenuButton* button, const QString& text)
    {
        plat::ui::ModalHooks::Hooks hooks;
        // The hook returns the action whose text matches, or null when none does, in place of
        // showing a real menu. The scoped object holds the hooks while the click runs.
        hooks.popupMenu = [text](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->text() == text)
                    return action;
            return nullptr;
        };
        const plat::ui::ModalHooks::Scoped scoped(hooks);
        button->click();
    }
    // The values of the tempo map as "time:tempo" pairs.
    std::string Map()
    {
        // Each point appears as its time times 100 and its value, both cut to whole numbers; a
        // point at 2.0 with value 100 reads "200:100", separated by blanks.
        std::string text;
        for (ECBase* point : *Staff()->GetTempoEnv()->GetChildren()) {
            auto* tempo = static_cast<ECTempo*>(point);
            text += (text.empty() ? "" : " ") + std::to_string(int(tempo->GetTime()->GetSeconds() * 100)) + ":" +
                    std::to_string(int(tempo->GetValue()));
        }
        return text;
    }

    PCsqTempo page;
};

TEST_F(TempoPageTest, TheFormFollowsTheKindOfTheSelectedMarks)
{
    ECTempo* metronome = AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 100.0f);
    ECTempo* word = AddTempo(kAndante, 1.0f);
    ECTempo* accel = AddTempo(ECTempo::typeAccelerando, 2.0f, 2.0f);
    ECTempo* pause = AddTempo(ECTempo::typePause, 6.0f, 1.0f);
    struct Case {
        const char* what;
        std::vector<ECBase*> marks;
        int form;
    };
    // Marks whose kinds share a form, such as a metronome mark and a word, show that form. Kinds
    // needing different forms give -1, and the loop below checks that no form is then visible.
    const Case cases[] = {
        {"metronome", {metronome}, PCsqTempo::formConst},
        {"metronome and word", {metronome, word}, PCsqTempo::formConst},
        {"accelerando", {accel}, PCsqTempo::formChange},
        {"pause", {pause}, PCsqTempo::formPause},
        {"constant and accelerando", {metronome, accel}, -1},
        {"pause and word", {pause, word}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show(page, c.marks);
        EXPECT_EQ(page.GetShownForm(), c.form);
        for (int form = 0; form < 3; ++form)
            EXPECT_EQ(page.GetForm(form)->isVisibleTo(&page), form == c.form) << form;
    }
    // FormOfType is also checked directly on type numbers that no mark in this test carries.
    EXPECT_EQ(PCsqTempo::FormOfType(23), PCsqTempo::formChange);
    EXPECT_EQ(PCsqTempo::FormOfType(26), PCsqTempo::formPause);
    EXPECT_EQ(PCsqTempo::FormOfType(27), PCsqTempo::formConst);
}

TEST_F(TempoPageTest, ATypedTempoKeepsEachMarksOwnBeatInOneUndoStep)
{
    // 100 quarters a minute, and 240 eighths a minute (120 quarters).
    ECTempo* quarters = AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 100.0f, 1.0f);
    // Shown together they differ, 100 against 120 quarters a minute, so the BPM field is blank and
    // indeterminate.
    ECTempo* eighths = AddTempo(ECTempo::typeMetronome, 4.0f, 0.0f, 240.0f, 0.5f);
    Show(page, {quarters, eighths});
    auto* form = static_cast<PCsqTempoConstForm*>(page.GetForm(PCsqTempo::formConst));
    auto* bpm = Item<MCSpinEdit>(PCsqTempo::formConst, PCsqTempoConstForm::IDC_BPM);
    EXPECT_EQ(form->GetBpmState(), PCsqTempoConstForm::stateMixed);
    EXPECT_EQ(form->GetTimeState(), PCsqTempoConstForm::stateMixed);
    EXPECT_TRUE(bpm->GetIndeterminate());
    EXPECT_TRUE(bpm->text().isEmpty());
    EXPECT_FALSE(page.IsModified());

    Type(bpm, "90");
    EXPECT_EQ(form->GetBpmState(), PCsqTempoConstForm::stateChanged);
    ASSERT_TRUE(page.onApply());
    // GetTempo(1.0f) reads each mark in quarters; both read 90 while each keeps its own beat and
    // time.
    EXPECT_FLOAT_EQ(quarters->GetTempo(1.0f), 90.0f);
    EXPECT_FLOAT_EQ(eighths->GetTempo(1.0f), 90.0f);
    EXPECT_FLOAT_EQ(quarters->GetBeat(), 1.0f);
    EXPECT_FLOAT_EQ(eighths->GetBeat(), 0.5f);
    EXPECT_EQ(*quarters->GetTime(), MCTime(0.0f));
    EXPECT_EQ(*eighths->GetTime(), MCTime(4.0f));
    EXPECT_EQ(UndoTitle(), "Undo Edit Tempo");

    doc.OnEditUndo();
    EXPECT_FLOAT_EQ(quarters->GetTempo(1.0f), 100.0f);
    // One Undo restores both marks, the eighths mark back to 120 quarters a minute.
    EXPECT_FLOAT_EQ(eighths->GetTempo(1.0f), 120.0f);
    EXPECT_FLOAT_EQ(eighths->GetBeat(), 0.5f);
    EXPECT_EQ(UndoTitle(), "");
}

TEST_F(TempoPageTest, ATempoWordFillsTheTempoAndATimeMovesOnlyTheTime)
{
    AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 80.0f);
    ECTempo* mark = AddTempo(ECTempo::typeMetronome, 2.0f, 0.0f, 100.0f);
    Show(page, {mark});
    auto* bpm = Item<MCSpinEdit>(PCsqTempo::formConst, PCsqTempoConstForm::IDC_BPM);
    EXPECT_EQ(bpm->text(), "100");
    // The word fills the BPM field, and the time typed next applies with it in the same step.
    Pick(Item<MCMenuButton>(PCsqTempo::formConst, PCsqTempoConstForm::IDC_WORDS), "Andante");
    EXPECT_EQ(bpm->GetValue(), GetTempoValue(kAndante));
    TypeTime(Item<MCTimeEdit>(PCsqTempo::formConst, PCsqTempoConstForm::IDC_TIME), MCTime(3.0f));
    ASSERT_TRUE(page.onApply());
    EXPECT_FLOAT_EQ(mark->GetTempo(1.0f), float(GetTempoValue(kAndante)));
    EXPECT_EQ(*mark->GetTime(), MCTime(3.0f));
    // One Undo takes back both the tempo and the move.
    doc.OnEditUndo();
    EXPECT_FLOAT_EQ(mark->GetTempo(1.0f), 100.0f);
    EXPECT_EQ(*mark->GetTime(), MCTime(2.0f));
}

TEST_F(TempoPageTest, ATempoJustBelowAWholeNumberShowsAsThatNumber)
{
    // A file's 666667 microseconds a quarter are 89.99996 quarters a minute.
    ECTempo* mark = AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 60000000.0f / 666667.0f);
    // Guards the premise that the stored value lies below 90, so the shown "90" is rounding up
    // rather than truncation.
    ASSERT_LT(mark->GetTempo(1.0f), 90.0f);
    Show(page, {mark});
    EXPECT_EQ(Item<MCSpinEdit>(PCsqTempo::formConst, PCsqTempoConstForm::IDC_BPM)->text(), "90");
    ASSERT_TRUE(page.onApply());
    // Apply with nothing edited returns true but adds no undo step.
    EXPECT_EQ(UndoTitle(), "");
}

TEST_F(TempoPageTest, TempoOutsideItsRangeIsRefusedAndNothingApplied)
{
    ECTempo* mark = AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 100.0f);
    ECTempo* accel = AddTempo(ECTempo::typeAccelerando, 2.0f, 2.0f);
    const std::string before = Map();
    struct Case {
        const char* what;
        ECTempo* mark;
        int form;
        int id;
        const char* typed;
        const char* message;
    };
    // 500 lies above the range and 10 below it; both the constant form's BPM and the change form's
    // To field give the same prompt.
    const Case cases[] = {
        {"500 beats a minute", mark, PCsqTempo::formConst, PCsqTempoConstForm::IDC_BPM, "500",
         "Enter a whole number from 20 to 400."},
        {"a change to 10", accel, PCsqTempo::formChange, PCsqTempoChangeForm::IDC_TO, "10",
         "Enter a whole number from 20 to 400."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show(page, {c.mark});
        Type(Item<MCSpinEdit>(c.form, c.id), c.typed);
        m_prompts.Clear();
        EXPECT_FALSE(page.onApply());
        ASSERT_EQ(m_prompts.Texts().size(), 1u);
        EXPECT_EQ(m_prompts.Texts()[0], c.message);
        // A refused Apply keeps the page modified, so the typed value is not lost.
        EXPECT_TRUE(page.IsModified());
        EXPECT_EQ(Map(), before);
        EXPECT_EQ(UndoTitle(), "");
    }
}

// A file may hold tempos the page does not take: the page shows them as they are, a move of
// the mark keeps its tempo, and only a tempo the user types is held to the range.
TEST_F(TempoPageTest, ATempoOutsideTheRangeShowsAsItIsAndIsKeptWhenOnlyTheTimeChanges)
{
    AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 80.0f);
    struct Case {
        float bpm;
        float at;
    };
    // 10 and 500 both lie outside the 20 to 400 range, at times 2 and 6.
    for (const Case c : {Case{10.0f, 2.0f}, Case{500.0f, 6.0f}}) {
        SCOPED_TRACE(c.bpm);
        ECTempo* mark = AddTempo(ECTempo::typeMetronome, c.at, 0.0f, c.bpm);
        Show(page, {mark});
        auto* edit = Item<MCSpinEdit>(PCsqTempo::formConst, PCsqTempoConstForm::IDC_BPM);
        EXPECT_EQ(edit->text(), QString::number(int(c.bpm)));
        // Moving the mark one unit later, with the tempo untouched, must apply without a prompt
        // and keep the stored tempo.
        TypeTime(Item<MCTimeEdit>(PCsqTempo::formConst, PCsqTempoConstForm::IDC_TIME), MCTime(c.at + 1.0f));
        m_prompts.Clear();
        ASSERT_TRUE(page.onApply());
        EXPECT_TRUE(m_prompts.Texts().empty());
        EXPECT_FLOAT_EQ(mark->GetTempo(1.0f), c.bpm);
        EXPECT_EQ(*mark->GetTime(), MCTime(c.at + 1.0f));

        Show(page, {mark});
        // A typed tempo inside the range replaces the stored one, and one Undo brings back the
        // value outside the range.
        Type(edit, "30");
        ASSERT_TRUE(page.onApply());
        EXPECT_FLOAT_EQ(mark->GetTempo(1.0f), 30.0f);
        doc.OnEditUndo();
        EXPECT_FLOAT_EQ(mark->GetTempo(1.0f), c.bpm);
    }
}

// An undo or redo while a new time waits to be applied: the tempo follows the mark, the typed
// time stays, and Apply moves the mark keeping the tempo it has then.
TEST_F(TempoPageTest, UndoAndRedoRefreshTheTempoAndKeepTheTimeBeingTyped)
{
    AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 80.0f);
    ECTempo* mark = AddTempo(ECTempo::typeMetronome, 2.0f, 0.0f, 100.0f);
    Show(page, {mark});
    auto* bpm = Item<MCSpinEdit>(PCsqTempo::formConst, PCsqTempoConstForm::IDC_BPM);
    auto* time = Item<MCTimeEdit>(PCsqTempo::formConst, PCsqTempoConstForm::IDC_TIME);
    Type(bpm, "120");
    ASSERT_TRUE(page.onApply());
    Show(page, {mark});
    TypeTime(time, MCTime(3.0f));
    const QString typed = time->text();
    for (const bool undo : {true, false}) {
        documenttest::UndoOrRedo(doc, page, undo);
        // The tempo shows 100 after the undo and 120 after the redo, and Apply then writes 120.
        EXPECT_EQ(bpm->text(), undo ? "100" : "120");
        EXPECT_EQ(time->text(), typed);
        EXPECT_TRUE(page.IsModified());
    }
    ASSERT_TRUE(page.onApply());
    EXPECT_EQ(*mark->GetTime(), MCTime(3.0f));
    EXPECT_FLOAT_EQ(mark->GetTempo(1.0f), 120.0f);
}

TEST_F(TempoPageTest, AGradualChangeShowsItsSpanAndTheTempoAtEachEnd)
{
    AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 100.0f);
    ECTempo* accel = AddTempo(ECTempo::typeAccelerando, 2.0f, 2.0f);
    const std::string before = Map();
    Show(page, {accel});
    auto* form = static_cast<PCsqTempoChangeForm*>(page.GetForm(PCsqTempo::formChange));
    auto* start = Item<MCTimeEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_START);
    auto* duration = Item<MCTimeEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_DURATION);
    auto* stop = Item<MCTimeEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_STOP);
    auto* from = Item<MCSpinEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_FROM);
    auto* to = Item<MCSpinEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_TO);
    // The change runs from 2 for 2 and stops at 4, starting from the preceding mark's 100.
    EXPECT_EQ(start->GetTimeValue(), MCTime(2.0f));
    EXPECT_EQ(duration->GetTimeValue(), MCTime(2.0f));
    EXPECT_EQ(stop->GetTimeValue(), MCTime(4.0f));
    EXPECT_EQ(from->text(), "100");
    EXPECT_EQ(to->text(), "133");

    // A stop before the start gives no duration.
    TypeTime(stop, MCTime(1.0f));
    EXPECT_EQ(duration->GetTimeValue(), MCTime::TimeZero());
    EXPECT_EQ(form->GetDurationState(), PCsqTempoChangeForm::stateChanged);
    EXPECT_EQ(form->GetStartState(), PCsqTempoChangeForm::stateCommon);
    // A note value sets the duration and the stop follows.
    Pick(Item<MCMenuButton>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_DURATIONS), "Whole Note (&1)");
    EXPECT_EQ(duration->GetTimeValue(), MCTime(4.0f));
    EXPECT_EQ(PCsqTempo::ScoreTime(&doc, stop->GetTimeValue()), MCTime(6.0f));
    // A word picked beside To goes to To.
    Pick(Item<MCMenuButton>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_TO_WORDS), "Andante");
    EXPECT_EQ(to->GetValue(), GetTempoValue(kAndante));
    EXPECT_EQ(from->text(), "100");
    EXPECT_EQ(form->GetFromState(), PCsqTempoChangeForm::stateCommon);
    Pick(Item<MCMenuButton>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_FROM_WORDS), "Presto");
    EXPECT_EQ(from->GetValue(), GetTempoValue(kPresto));

    ASSERT_TRUE(page.onApply());
    EXPECT_EQ(*accel->GetTime(), MCTime(2.0f));
    EXPECT_EQ(*accel->GetDuration(), MCTime(4.0f));
    // The change's anchor list holds its end tempos: the first point takes From (Presto) and the
    // last takes To (Andante).
    MCEventList anchors;
    ASSERT_TRUE(accel->GetAnchorList(anchors));
    EXPECT_FLOAT_EQ(static_cast<ECEnvPoint*>(anchors.GetHead())->GetValue(), float(GetTempoValue(kPresto)));
    EXPECT_FLOAT_EQ(static_cast<ECEnvPoint*>(anchors.GetTail())->GetValue(), float(GetTempoValue(kAndante)));
    EXPECT_EQ(UndoTitle(), "Undo Edit Tempo");
    doc.OnEditUndo();
    // One Undo restores the whole map, duration included.
    EXPECT_EQ(Map(), before);
    EXPECT_EQ(*accel->GetDuration(), MCTime(2.0f));
}

// An undo or redo while a time or tempo of a gradual change waits to be applied: the fields the
// user left alone follow the marks, the times the typed one gives follow it from them, the typed
// one stays, and Apply writes what the page then shows.
TEST_F(TempoPageTest, UndoAndRedoRefreshTheGradualFormAndKeepTheFieldBeingTyped)
{
    AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 100.0f);
    ECTempo* changes[] = {AddTempo(ECTempo::typeAccelerando, 2.0f, 2.0f),
                          AddTempo(ECTempo::typeAccelerando, 10.0f, 1.0f)};
    auto* start = Item<MCTimeEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_START);
    auto* duration = Item<MCTimeEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_DURATION);
    auto* stop = Item<MCTimeEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_STOP);
    auto* to = Item<MCSpinEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_TO);
    auto* wholeNote = Item<MCMenuButton>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_DURATIONS);
    // A time control's score time in beats, or -1 when it is left blank over marks that differ.
    const auto shown = [this](MCTimeEdit* edit) {
        return edit->text().isEmpty() ? -1.0f : PCsqTempo::ScoreTime(&doc, edit->GetTimeValue()).GetSeconds();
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
    // Case 1 applies a whole note (2 for 4), then types start 3: the undo shows 3, 2 and stop 5,
    // the redo shows 3, 4 and 7. Case 2 applies start 3, then types stop 8: the duration is 8 - 2
    // = 6 after the undo and 8 - 3 = 5 after the redo. Case 3 applies start 6 to marks at 2 and
    // 10, so the undo blanks start and stop. Case 4 leaves every time alone, so both show 3, 2 and
    // 5.
    const std::vector<Case> cases = {
        {"duration applied, start typed", {0}, [&] { Pick(wholeNote, "Whole Note (&1)"); },
         [&] { TypeTime(start, MCTime(3.0f)); }, {3, 2, 5}, {3, 4, 7}, {{3, 4}}},
        {"start applied, stop typed", {0}, [&] { TypeTime(start, MCTime(3.0f)); },
         [&] { TypeTime(stop, MCTime(8.0f)); }, {2, 6, 8}, {3, 5, 8}, {{3, 5}}},
        {"start applied to two, duration typed", {0, 1}, [&] { TypeTime(start, MCTime(6.0f)); },
         [&] { Pick(wholeNote, "Whole Note (&1)"); }, {-1, 4, -1}, {6, 4, 10}, {{6, 4}, {6, 4}}},
        {"to applied, start typed", {0}, [&] { Type(to, "150"); }, [&] { TypeTime(start, MCTime(3.0f)); },
         {3, 2, 5}, {3, 2, 5}, {{3, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ECBase*> selected;
        for (int i : c.marks)
            selected.push_back(changes[i]);
        const std::string before = Map();
        Show(page, selected);
        const QString toBefore = to->text();
        c.apply();
        ASSERT_TRUE(page.onApply());
        const std::string applied = Map();
        Show(page, selected);
        const QString toApplied = to->text();
        c.type();
        for (const bool undo : {true, false}) {
            documenttest::UndoOrRedo(doc, page, undo);
            // shown gives -1 for a blank time control, so a blank field can sit in the expected
            // list.
            EXPECT_EQ((std::vector<float>{shown(start), shown(duration), shown(stop)}), undo ? c.undone : c.redone)
                << (undo ? "undone" : "redone");
            EXPECT_EQ(to->text(), undo ? toBefore : toApplied);
            EXPECT_TRUE(page.IsModified());
        }
        ASSERT_TRUE(page.onApply());
        std::vector<std::vector<float>> after;
        for (int i : c.marks)
            after.push_back({changes[i]->GetTime()->GetSeconds(), changes[i]->GetDuration()->GetSeconds()});
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(to->text(), toApplied);
        // Two Undos take back the second Apply and then the first, so the map must match its state
        // before the case.
        doc.OnEditUndo();
        doc.OnEditUndo();
        EXPECT_EQ(Map(), before);
    }
}

TEST_F(TempoPageTest, GradualChangesMergeAndOnlyChangedFieldsApply)
{
    AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 100.0f);
    ECTempo* first = AddTempo(ECTempo::typeAccelerando, 2.0f, 2.0f);
    ECTempo* second = AddTempo(ECTempo::typeRitardando, 8.0f, 1.0f);
    Show(page, {first, second});
    auto* form = static_cast<PCsqTempoChangeForm*>(page.GetForm(PCsqTempo::formChange));
    EXPECT_EQ(form->GetStartState(), PCsqTempoChangeForm::stateMixed);
    EXPECT_EQ(form->GetDurationState(), PCsqTempoChangeForm::stateMixed);
    EXPECT_EQ(form->GetStopState(), PCsqTempoChangeForm::stateMixed);
    EXPECT_EQ(form->GetFromState(), PCsqTempoChangeForm::stateMixed);
    // Mixed starts, durations, stops and start tempos all leave their fields blank.
    for (int id : {PCsqTempoChangeForm::IDC_START, PCsqTempoChangeForm::IDC_DURATION, PCsqTempoChangeForm::IDC_STOP,
                   PCsqTempoChangeForm::IDC_FROM})
        EXPECT_TRUE(Item<MCSpinEdit>(PCsqTempo::formChange, id)->text().isEmpty()) << id;

    // A new end tempo for both: each keeps its own start and length.
    auto* to = Item<MCSpinEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_TO);
    Type(to, "200");
    ASSERT_TRUE(page.onApply());
    EXPECT_EQ(*first->GetTime(), MCTime(2.0f));
    EXPECT_EQ(*second->GetTime(), MCTime(8.0f));
    EXPECT_EQ(*first->GetDuration(), MCTime(2.0f));
    EXPECT_EQ(*second->GetDuration(), MCTime(1.0f));
    for (ECTempo* mark : {first, second}) {
        MCEventList anchors;
        ASSERT_TRUE(mark->GetAnchorList(anchors));
        EXPECT_FLOAT_EQ(static_cast<ECEnvPoint*>(anchors.GetTail())->GetValue(), 200.0f);
    }
    doc.OnEditUndo();
    EXPECT_EQ(UndoTitle(), "");
}

TEST_F(TempoPageTest, AStopTypedOverDifferentStartsEndsEachChangeThereFromItsOwnStart)
{
    AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 100.0f);
    ECTempo* first = AddTempo(ECTempo::typeAccelerando, 2.0f, 1.0f);
    ECTempo* second = AddTempo(ECTempo::typeRitardando, 5.0f, 1.0f);
    Show(page, {first, second});
    auto* duration = Item<MCTimeEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_DURATION);
    // Both changes last 1, so the duration is shown despite their different starts at 2 and 5.
    EXPECT_FALSE(duration->GetIndeterminate());
    TypeTime(Item<MCTimeEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_STOP), MCTime(7.0f));
    // No duration is shown that holds for both.
    EXPECT_TRUE(duration->text().isEmpty());
    ASSERT_TRUE(page.onApply());
    EXPECT_EQ(*first->GetTime(), MCTime(2.0f));
    EXPECT_EQ(*second->GetTime(), MCTime(5.0f));
    // Stop 7 ends each change from its own start: 7 - 2 = 5 and 7 - 5 = 2.
    EXPECT_EQ(*first->GetDuration(), MCTime(5.0f));
    EXPECT_EQ(*second->GetDuration(), MCTime(2.0f));
    EXPECT_EQ(UndoTitle(), "Undo Edit Tempo");
    doc.OnEditUndo();
    EXPECT_EQ(*first->GetDuration(), MCTime(1.0f));
    EXPECT_EQ(*second->GetDuration(), MCTime(1.0f));

    // Changes that end together but are of different lengths: one start leaves them ending
    // apart, so no stop is shown.
    ECTempo* longer = AddTempo(ECTempo::typeAccelerando, 8.0f, 3.0f);
    ECTempo* shorter = AddTempo(ECTempo::typeRitardando, 10.0f, 1.0f);
    Show(page, {longer, shorter});
    auto* stop = Item<MCTimeEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_STOP);
    // 8 + 3 and 10 + 1 both end at 11, so a common stop is shown.
    EXPECT_FALSE(stop->text().isEmpty());
    TypeTime(Item<MCTimeEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_START), MCTime(12.0f));
    // Start 12 would end them at 15 and 13, so no common stop is shown, and Apply keeps each
    // duration.
    EXPECT_TRUE(stop->text().isEmpty());
    ASSERT_TRUE(page.onApply());
    EXPECT_EQ(*longer->GetDuration(), MCTime(3.0f));
    EXPECT_EQ(*shorter->GetDuration(), MCTime(1.0f));
}

TEST_F(TempoPageTest, AMarkWithoutEndsTakesNoEndTempo)
{
    // A change that never joined the tempo map has no anchor group.
    auto* loose = new ECTempo(ECTempo::typeAccelerando, MCTime(2.0f));
    // The RefPtr holds the mark for the whole test.
    const plat::RefPtr<ECTempo> held(loose);
    Show(page, {loose});
    EXPECT_EQ(page.GetShownForm(), PCsqTempo::formChange);
    Type(Item<MCSpinEdit>(PCsqTempo::formChange, PCsqTempoChangeForm::IDC_TO), "200");
    // Apply succeeds but writes nothing, since the mark has no end points to take the tempo.
    EXPECT_TRUE(page.onApply());
    EXPECT_EQ(UndoTitle(), "");
}

TEST_F(TempoPageTest, ThePauseSliderAndPercentFollowEachOther)
{
    AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 100.0f);
    ECTempo* pause = AddTempo(ECTempo::typePause, 4.0f, 1.0f);
    Show(page, {pause});
    auto* form = static_cast<PCsqTempoPauseForm*>(page.GetForm(PCsqTempo::formPause));
    auto* slider = Item<QSlider>(PCsqTempo::formPause, PCsqTempoPauseForm::IDC_SLIDER);
    auto* percent = Item<MCSpinEdit>(PCsqTempo::formPause, PCsqTempoPauseForm::IDC_PERCENT);
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(percent->text(), "100");
    EXPECT_FALSE(page.IsModified());

    // Moving the slider to 250 updates the percent field and counts as an edit.
    slider->setValue(250);
    EXPECT_EQ(percent->text(), "250");
    EXPECT_EQ(form->GetPercentState(), PCsqTempoPauseForm::stateChanged);
    ASSERT_TRUE(page.onApply());
    EXPECT_FLOAT_EQ(pause->GetPausePercent(), 250.0f);
    doc.OnEditUndo();
    EXPECT_FLOAT_EQ(pause->GetPausePercent(), 100.0f);

    Show(page, {pause});
    Type(percent, "40");
    // Typing the percent moves the slider to match, and Apply leaves the pause's time at 4.
    EXPECT_EQ(slider->value(), 40);
    ASSERT_TRUE(page.onApply());
    EXPECT_FLOAT_EQ(pause->GetPausePercent(), 40.0f);
    EXPECT_EQ(*pause->GetTime(), MCTime(4.0f));
}

// An undo or redo while one field of a pause waits to be applied: the other field (and the
// slider with the percent) follows the pause, the typed one stays, and Apply writes only it.
TEST_F(TempoPageTest, UndoAndRedoRefreshThePauseAndKeepTheFieldBeingTyped)
{
    AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 100.0f);
    ECTempo* pause = AddTempo(ECTempo::typePause, 4.0f, 1.0f);
    auto* time = Item<MCTimeEdit>(PCsqTempo::formPause, PCsqTempoPauseForm::IDC_TIME);
    auto* slider = Item<QSlider>(PCsqTempo::formPause, PCsqTempoPauseForm::IDC_SLIDER);
    auto* percent = Item<MCSpinEdit>(PCsqTempo::formPause, PCsqTempoPauseForm::IDC_PERCENT);
    for (const bool percentFirst : {true, false}) {
        SCOPED_TRACE(percentFirst ? "percent applied, time typed" : "time applied, percent typed");
        Show(page, {pause});
        // One pass applies the percent and then types a time; the other applies the time and then
        // moves the slider, so each field is tried both as applied and as pending.
        if (percentFirst)
            Type(percent, "250");
        else
            TypeTime(time, MCTime(5.0f));
        ASSERT_TRUE(page.onApply());
        Show(page, {pause});
        if (percentFirst)
            TypeTime(time, MCTime(5.0f));
        else
            slider->setValue(250);
        const QString typedTime = time->text();
        for (const bool undo : {true, false}) {
            documenttest::UndoOrRedo(doc, page, undo);
            if (percentFirst) {
                EXPECT_EQ(percent->text(), undo ? "100" : "250");
                EXPECT_EQ(slider->value(), undo ? 100 : 250);
                EXPECT_EQ(time->text(), typedTime);
            } else {
                // In the time-first pass the time follows the history (4 after the undo, 5 after
                // the redo), and the pending 250 stays on both the slider and the percent.
                EXPECT_EQ(time->GetTimeValue(), MCTime(undo ? 4.0f : 5.0f));
                EXPECT_EQ(percent->text(), "250");
                EXPECT_EQ(slider->value(), 250);
            }
            EXPECT_TRUE(page.IsModified());
        }
        ASSERT_TRUE(page.onApply());
        // Both passes end at time 5 and 250 percent: one field from the first Apply, the other
        // from the second.
        EXPECT_EQ(*pause->GetTime(), MCTime(5.0f));
        EXPECT_FLOAT_EQ(pause->GetPausePercent(), 250.0f);
        // Back to the pause the case began with, through the history.
        doc.OnEditUndo();
        doc.OnEditUndo();
        EXPECT_EQ(*pause->GetTime(), MCTime(4.0f));
        EXPECT_FLOAT_EQ(pause->GetPausePercent(), 100.0f);
    }
}

TEST_F(TempoPageTest, Screenshots)
{
    ECTempo* quarters = AddTempo(ECTempo::typeMetronome, 0.0f, 0.0f, 100.0f);
    ECTempo* other = AddTempo(ECTempo::typeMetronome, 1.0f, 0.0f, 120.0f);
    ECTempo* accel = AddTempo(ECTempo::typeAccelerando, 2.0f, 2.0f);
    ECTempo* pause = AddTempo(ECTempo::typePause, 6.0f, 1.0f);
    // The page is sized and shown before the first Show, so each later Show switches forms on a
    // page already on screen.
    page.resize(QSize(320, 260));
    page.show();
    Show(page, {quarters, other});
    EXPECT_FALSE(widgettest::saveScreenshot(page, "inspector-tempo-constant-mixed").empty());
    Show(page, {accel});
    EXPECT_FALSE(widgettest::saveScreenshot(page, "inspector-tempo-change").empty());
    Show(page, {pause});
    EXPECT_FALSE(widgettest::saveScreenshot(page, "inspector-tempo-pause").empty());
}

}  // namespace
