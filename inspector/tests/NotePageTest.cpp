/*
 * Tests the note inspector page PCsqNote and the play action ACPlayNotes against the fixture
 * document of NotePagesTest, with its quarter notes on staves 1 and 2. Each page test sets the
 * selection, shows the page, edits fields by typed text, typed times or the duration menu, and
 * then calls onApply. It then checks the stored notes, the questions asked, the undo name, and
 * that one undo restores the snapshot taken before the edit. NotePlayTest adds in-memory output
 * devices and checks the MIDI bytes sent when the page is noticed of Play. In every test the
 * selection is set before ShowPage, and edits follow ShowPage.
 */
#include "NotePagesTestSupport.h"

#include "inspector/pages/ACPlayNotes.h"
#include "inspector/pages/PCsqNote.h"

#include "interface/controls/MCNoteEdit.h"
#include "interface/document/SCNotationInfo.h"
#include "notabase/commands/MCCommandMgr.h"
#include "notabase/model/ECGraceNote.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/values/MCVoiceMap.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace notepagestest;

// Wraps one PCsqNote page for the tests; the selection, document and typing helpers come from
// NotePagesTest.
class NotePageTest : public NotePagesTest {
public:
    void ShowPage() { Show(m_page); }
    bool Apply() { return m_page.onApply(); }
    PCsqNote::FieldState State(PCsqNote::Field field) const { return m_page.GetFieldState(field); }
    QString Text(int id) { return plat::ui::item<QLineEdit>(&m_page, id)->text(); }
    // Looks in the submenu of the duration menu's first action and triggers the action whose data
    // equals command. A command not in that submenu triggers nothing and leaves the page
    // unchanged.
    void PickDuration(int command)
    {
        for (QAction* action : m_page.GetDurationMenu()->actions().value(0)->menu()->actions())
            if (action->data().toInt() == command)
                action->trigger();
    }

    PCsqNote m_page;
    // Records the text of each question the page asks in asked, and answers it from the queue in
    // answers.
    WarningLog m_warnings;
};

TEST_F(NotePageTest, SharedFieldsShowTheirValueAndDifferingOnesShowNothing)
{
    using F = PCsqNote::Field;
    using S = PCsqNote::FieldState;
    // notes holds (staff, quarter index) pairs that are resolved through Note().
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> notes;
        std::vector<S> states;  // start, duration, stop, pitch, velocity
    };
    // For example, "a row of one staff" selects quarters 0 to 2 of staff 1. Their starts, stops
    // and pitches differ, so those fields are mixed, while all three share a length of one quarter
    // and velocity 100.
    const std::vector<Case> cases = {
        {"one note", {{1, 1}}, {S::stateCommon, S::stateCommon, S::stateCommon, S::stateCommon, S::stateCommon}},
        {"a row of one staff", {{1, 0}, {1, 1}, {1, 2}},
         {S::stateMixed, S::stateCommon, S::stateMixed, S::stateMixed, S::stateCommon}},
        {"a chord of two staves", {{1, 2}, {2, 2}},
         {S::stateCommon, S::stateCommon, S::stateCommon, S::stateMixed, S::stateCommon}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_selection.RemoveAll();
        for (auto [staff, q] : c.notes)
            m_selection.AddTail(Note(staff, q));
        // Something that is not a note is not looked at.
        m_selection.AddTail(Performance()->GetConductor()->GetMeasure(1, MCTime(0.0f), 0, 0));
        ShowPage();
        const int ids[] = {PCsqNote::kStart, PCsqNote::kDuration, PCsqNote::kStop, PCsqNote::kPitch,
                           PCsqNote::kVelocity};
        // Field indices run from 0 to fieldCount - 1 in the order of ids and of each states
        // vector, so both need fieldCount entries.
        for (int f = 0; f < PCsqNote::fieldCount; ++f) {
            EXPECT_EQ(State(F(f)), c.states[size_t(f)]) << "field " << f;
            // A mixed field shows an empty box, and a common field shows its value.
            EXPECT_EQ(Text(ids[f]).isEmpty(), c.states[size_t(f)] == S::stateMixed) << "field " << f;
        }
        ECNote* first = Note(c.notes[0].first, c.notes[0].second);
        // The velocity is read back as 100 in every case, because the fixture notes share that
        // velocity.
        EXPECT_EQ(m_page.GetVelocity(), 100);
        if (c.states[0] == S::stateCommon) {
            EXPECT_EQ(m_page.GetStart(), *first->GetTime());
        }
        if (c.states[3] == S::stateCommon) {
            EXPECT_EQ(m_page.GetPitch(), Key(first));
        }
        // Only showing the values does not mark the page modified.
        EXPECT_FALSE(m_page.IsModified());
    }
}

// One apply of what the user changed, and one undo taking all of it back.
TEST_F(NotePageTest, ApplyWritesOnlyWhatTheUserChangedAsOneUndoStep)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> notes;
        std::function<void(NotePageTest&)> edit;
        std::function<void(NotePageTest&)> check;
    };
    const std::vector<Case> cases = {
        {"velocity of two notes of different pitch", {{1, 0}, {1, 1}},
         [](NotePageTest& t) { t.TypeText(&t.m_page, PCsqNote::kVelocity, "90"); },
         [](NotePageTest& t) {
             EXPECT_EQ(t.Velocity(t.Note(1, 0)), 90);
             EXPECT_EQ(t.Velocity(t.Note(1, 1)), 90);
             // The velocity edit leaves the differing fixture keys as they were.
             EXPECT_EQ(t.Key(t.Note(1, 0)), 40 + 1);
             EXPECT_EQ(t.Key(t.Note(1, 1)), 40 + 8);
         }},
        {"pitch by name, note-off too", {{1, 0}, {2, 3}},
         [](NotePageTest& t) { t.TypeText(&t.m_page, PCsqNote::kPitch, "E4"); },
         [](NotePageTest& t) {
             for (ECNote* n : {t.Note(1, 0), t.Note(2, 3)}) {
                 // A pitch typed by name sets both the note-on key and the note-off key.
                 EXPECT_EQ(t.Key(n), 64);
                 EXPECT_EQ(t.OffKey(n), 64);
                 EXPECT_EQ(t.Velocity(n), 100);
             }
         }},
        {"a stop before the start gives no length", {{1, 2}},
         [](NotePageTest& t) { t.TypeTime(&t.m_page, PCsqNote::kStop, MCTime(1.0f)); },
         [](NotePageTest& t) {
             // The stop of 1.0 lies before the start of 2.0, so the length becomes 0 while the
             // start stays put.
             EXPECT_EQ(t.Length(t.Note(1, 2)), 0.0f);
             EXPECT_EQ(t.Start(t.Note(1, 2)), 2.0f);
         }},
        {"a later start moves the note alone", {{2, 1}},
         [](NotePageTest& t) { t.TypeTime(&t.m_page, PCsqNote::kStart, MCTime(1.5f)); },
         [](NotePageTest& t) {
             // The note now ends at 2.5, over the next note at 2.0, yet that note is not moved and
             // the page asks nothing.
             EXPECT_EQ(t.Start(t.Note(2, 1)), 1.5f);
             EXPECT_EQ(t.Start(t.Note(2, 2)), 2.0f);
             EXPECT_EQ(t.Length(t.Note(2, 1)), 1.0f);
         }},
        {"an eighth from the menu shortens without moving anything", {{1, 1}},
         [](NotePageTest& t) { t.PickDuration(36870); },
         [](NotePageTest& t) {
             EXPECT_EQ(t.Length(t.Note(1, 1)), 0.5f);
             EXPECT_EQ(t.Start(t.Note(1, 2)), 2.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_selection.RemoveAll();
        for (auto [staff, q] : c.notes)
            m_selection.AddTail(Note(staff, q));
        ShowPage();
        // The snapshot is compared after undo to prove that the one step took back every change.
        const auto before = Everything();
        c.edit(*this);
        EXPECT_TRUE(m_page.IsModified());
        ASSERT_TRUE(Apply());
        c.check(*this);
        EXPECT_TRUE(m_warnings.asked.empty());
        EXPECT_EQ(UndoName(), "Undo Edit Note");
        EXPECT_TRUE(m_doc.IsModified());
        m_doc.OnEditUndo();
        EXPECT_EQ(Everything(), before);
        // Clears the document's modified flag, so that the next case's check of m_doc.IsModified()
        // tests its own apply.
        m_doc.SetModifiedFlag(0);
    }
}

TEST_F(NotePageTest, TheStopFollowsStartAndDurationAndTheDurationFollowsTheStop)
{
    Select({Note(1, 1)});
    // Note (1,1) starts at 1.0 and lasts one beat.
    ShowPage();
    TypeTime(&m_page, PCsqNote::kStart, MCTime(1.5f));
    // The stop is derived from the typed start: 1.5 + 1.0 = 2.5.
    EXPECT_EQ(m_page.GetStop(), MCTime(2.5f));
    // A stop recomputed from a typed start still reads as common. After a duration pick it reads
    // as changed, as asserted below.
    EXPECT_EQ(State(PCsqNote::fieldStop), PCsqNote::stateCommon);
    PickDuration(36864);
    EXPECT_EQ(m_page.GetDuration(), MCTime(4.0f));
    // 1.5 + 4.0 = 5.5.
    EXPECT_EQ(m_page.GetStop(), MCTime(5.5f));
    EXPECT_EQ(State(PCsqNote::fieldStop), PCsqNote::stateChanged);
    TypeTime(&m_page, PCsqNote::kStop, MCTime(1.75f));
    // A typed stop sets the duration back from it: 1.75 - 1.5 = 0.25.
    EXPECT_EQ(m_page.GetDuration(), MCTime(0.25f));
    EXPECT_EQ(PCsqNote::DurationBeats(36867), 1.5f);
    EXPECT_EQ(PCsqNote::DurationBeats(36873), 0.0625f);
    // The command after the last tested duration yields 0 beats.
    EXPECT_EQ(PCsqNote::DurationBeats(36874), 0.0f);
}

TEST_F(NotePageTest, LengtheningIntoTheNextNoteMovesTheLaterNotesOfThatVoiceAfterAsking)
{
    // Beside the quarters of voice 0: a note of voice 1 on the same staff and a chord mate.
    ECNote* otherVoice = AddNote(1, 2.0f, 1.0f, 1, 70);
    ECNote* mate = AddNote(1, 1.0f, 1.0f, 0, 72);
    // m_extra makes the added notes part of what Everything() compares.
    m_extra = {otherVoice, mate};
    struct Case {
        const char* name;
        std::vector<ECBase*> selected;
        int command;        // duration menu pick, 0 for none
        float start;        // typed start, < 0 for none
        bool answer;
        bool warns;
        std::vector<float> starts;  // then: staff 1 quarters 0..3, other voice, mate, staff 2 quarter 2
    };
    // In the first case, a dotted quarter from 1.0 ends at 2.5, half a beat into the voice-0 note
    // at 2. The later voice-0 notes of staff 1 shift by 0.5, while the other voice and staff 2
    // stay.
    const std::vector<Case> cases = {
        {"dotted quarter reaches the next note", {Note(1, 1)}, 36867, -1, true, true,
         {0, 1, 2.5f, 3.5f, 2, 1, 2}},
        {"the user declines", {Note(1, 1)}, 36867, -1, false, true, {0, 1, 2, 3, 2, 1, 2}},
        {"an eighth still ends before the next note", {Note(1, 1)}, 36870, -1, true, false,
         {0, 1, 2, 3, 2, 1, 2}},
        {"the last note has nothing after it", {Note(1, 3)}, 36866, -1, true, false, {0, 1, 2, 3, 2, 1, 2}},
        {"a chord lengthened together leaves its mate", {Note(1, 1), mate}, 36867, -1, true, true,
         {0, 1, 2.5f, 3.5f, 2, 1, 2}},
        {"moved and lengthened", {Note(1, 0)}, 36867, 0.5f, true, true, {0.5f, 1.5f, 2.5f, 3.5f, 2, 1.5f, 2}},
        {"only the start", {Note(1, 1)}, 0, 1.25f, true, false, {0, 1.25f, 2, 3, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_warnings.asked.clear();
        // One queued answer per case; the count check below proves that at most one question is
        // asked.
        m_warnings.answers = {c.answer};
        m_selection.RemoveAll();
        for (ECBase* e : c.selected)
            m_selection.AddTail(e);
        ShowPage();
        const auto before = Everything();
        if (c.start >= 0)
            TypeTime(&m_page, PCsqNote::kStart, MCTime(c.start));
        if (c.command)
            PickDuration(c.command);
        // Apply fails only when the page asked and the user declined.
        EXPECT_EQ(Apply(), c.answer || !c.warns);
        ASSERT_EQ(m_warnings.asked.size(), c.warns ? 1u : 0u);
        if (c.warns) {
            EXPECT_EQ(m_warnings.asked[0],
                      "Change Note Times|In order to accomodate the specified durations and/or start times, some "
                      "notes will be moved.  Are you sure you want to do this?");
        }
        const std::vector<float> starts = {Start(Note(1, 0)), Start(Note(1, 1)), Start(Note(1, 2)),
                                           Start(Note(1, 3)), Start(otherVoice), Start(mate), Start(Note(2, 2))};
        EXPECT_EQ(starts, c.starts);
        // After a refusal nothing is stored and no undo step exists, but the page keeps the typed
        // values.
        if (!c.answer && c.warns) {
            EXPECT_TRUE(m_page.IsModified()) << "the page keeps what the user entered";
            EXPECT_EQ(UndoName(), "");
            EXPECT_EQ(Everything(), before);
            continue;
        }
        EXPECT_EQ(UndoName(), "Undo Edit Note");
        m_doc.OnEditUndo();
        EXPECT_EQ(Everything(), before);
        // The apply was the only step on the undo stack, so after the undo nothing is left to
        // undo.
        EXPECT_EQ(UndoName(), "");
    }
}

// The whole piece as stored: every element under the performance, depth first, with its kind,
// time, duration and the key and velocity of a note.
void DumpElement(ECBase* element, int depth, std::vector<std::string>& out)
{
    // Each line reads "depth eventId @seconds +seconds kKey vVelocity", with the time, duration
    // and note parts only where the element has them.
    std::string line = std::to_string(depth) + " " + std::to_string(element->GetEventId());
    if (const MCTime* time = element->GetTime())
        line += " @" + std::to_string(time->GetSeconds());
    if (const MCTime* duration = element->GetDuration())
        line += " +" + std::to_string(duration->GetSeconds());
    // Only elements whose data at (0, 0) is a DCsqNote get the key and velocity of their note-on
    // message.
    if (auto* data = plat::dynamicDowncast<DCsqNote>(element->GetData(0, 0)))
        line += " k" + std::to_string(data->GetNoteOnData().GetDataByte1()) + " v" +
                std::to_string(data->GetNoteOnData().GetDataByte2());
    out.push_back(line);
    // Children follow their parent at depth + 1, so the dump also captures nesting and order.
    if (MCEventList* children = element->GetChildren())
        for (ECBase* child : *children)
            DumpElement(child, depth + 1, out);
}

TEST_F(NotePageTest, ManyNotesGivenOneDurationEndWhereGivingItNoteByNoteLeavesThem)
{
    // Beside the quarters: a second voice and a chord mate on staff 1, an eighth on staff 2 and,
    // in a second voice there, a long note that overlaps the note after it.
    ECNote* otherVoice = AddNote(1, 2.0f, 1.0f, 1, 70);
    ECNote* mate = AddNote(1, 1.0f, 1.0f, 0, 72);
    ECNote* eighth = AddNote(2, 3.5f, 0.5f, 0, 74);
    ECNote* overlapping = AddNote(2, 0.0f, 3.0f, 1, 50);
    ECNote* overlapped = AddNote(2, 0.5f, 1.0f, 1, 52);
    std::vector<ECBase*> quarters;
    // m_notes is the fixture's map of quarter notes, so this collects every quarter of both
    // staves.
    for (auto& [where, note] : m_notes)
        quarters.push_back(note);
    std::vector<ECBase*> everything = quarters;
    everything.insert(everything.end(), {otherVoice, mate, eighth});
    std::vector<ECBase*> withOverlap = everything;
    withOverlap.insert(withOverlap.end(), {overlapping, overlapped});
    std::vector<ECBase*> staffOne;
    for (int q = 0; q < kQuarters; ++q)
        staffOne.push_back(Note(1, q));
    staffOne.push_back(mate);
    struct Case {
        const char* name;
        std::vector<ECBase*> selected;
        int command;
        const char* velocity;  // typed too, or null
    };
    const std::vector<Case> cases = {
        {"every note a dotted quarter, past the last bar", everything, 36867, nullptr},
        {"a staff of half notes and a new velocity", staffOne, 36866, "90"},
        {"a whole note each", quarters, 36864, nullptr},
        {"a quarter each, the long note growing shorter", withOverlap, 36868, nullptr},
    };
    // The whole performance as text, so equality covers every stored element and not just the
    // selected notes.
    const auto piece = [this] {
        std::vector<std::string> all;
        DumpElement(Performance(), 0, all);
        return all;
    };
    const auto edit = [this](std::vector<ECBase*> notes, const Case& c) {
        // Select({}) clears the selection before the given notes are added.
        Select({});
        for (ECBase* note : notes)
            m_selection.AddTail(note);
        ShowPage();
        PickDuration(c.command);
        if (c.velocity)
            TypeText(&m_page, PCsqNote::kVelocity, c.velocity);
        EXPECT_TRUE(Apply());
    };
    // Room to undo every step of the note-by-note edits.
    struct UndoLevels {
        // Keeps the previous undo depth and restores it in the destructor, so it is put back even
        // when an ASSERT leaves the test early.
        int kept = MCCommandMgr::GetUndoLevels();
        UndoLevels() { MCCommandMgr::SetUndoLevels(100); }
        ~UndoLevels() { MCCommandMgr::SetUndoLevels(kept); }
    } levels;
    const std::vector<std::string> before = piece();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One note after another, in time order.
        std::vector<ECBase*> ordered = c.selected;
        // stable_sort keeps the selection order among notes with equal starts, such as note (1,1)
        // and its mate at 1.0.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](ECBase* a, ECBase* b) { return Start(a) < Start(b); });
        for (ECBase* note : ordered)
            edit({note}, c);
        const std::vector<std::string> oneByOne = piece();
        // Each case must change the piece, or the comparisons below would prove nothing.
        ASSERT_NE(oneByOne, before);
        // One undo per single-note apply.
        for (size_t step = 0; step < ordered.size(); ++step)
            m_doc.OnEditUndo();
        ASSERT_EQ(piece(), before);

        edit(c.selected, c);
        // Applying to all the notes at once must store exactly what the note-by-note edits stored.
        EXPECT_EQ(piece(), oneByOne);
        EXPECT_EQ(UndoName(), "Undo Edit Note");
        m_doc.OnEditUndo();
        EXPECT_EQ(piece(), before);
        EXPECT_EQ(UndoName(), "");
        // Redo must give back the same piece as the one apply did.
        m_doc.OnEditRedo();
        EXPECT_EQ(piece(), oneByOne);
        m_doc.OnEditUndo();
        ASSERT_EQ(piece(), before);
    }
}

// With duration functions (a played length nine tenths of the written one) a move of the start
// alone keeps the later notes where they are.
MCTime Played(MCTime* written, void*)
{
    // For example, a written length of 1.0 plays as 0.9, and Written maps 0.9 back to about 1.0.
    return MCTime(written->GetSeconds() * 0.9f);
}
MCTime Written(MCTime* played, void*)
{
    return MCTime(played->GetSeconds() / 0.9f);
}

TEST_F(NotePageTest, AMoveOfTheStartAloneNeverMovesOtherNotesWhateverTheDurationFunctions)
{
    // The functions are installed only around this apply and removed right after it, so other
    // tests see plain lengths.
    ECNote::SetDurationFuncs(&Played, &Written, nullptr);
    Select({Note(1, 1)});
    ShowPage();
    TypeTime(&m_page, PCsqNote::kStart, MCTime(1.5f));
    EXPECT_TRUE(Apply());
    ECNote::SetDurationFuncs(nullptr, nullptr, nullptr);
    // A start move with no duration change asks nothing, even though the played length differs
    // from the written one.
    EXPECT_TRUE(m_warnings.asked.empty());
    EXPECT_EQ(Start(Note(1, 1)), 1.5f);
    EXPECT_EQ(Start(Note(1, 2)), 2.0f);
    EXPECT_EQ(Start(Note(1, 3)), 3.0f);
}

TEST_F(NotePageTest, PitchAndVelocityNeverAskNorMoveAndAGraceNoteMovesNothing)
{
    auto* grace = new ECGraceNote;
    const MCTime at(1.0f);
    grace->SetTime(&at);
    grace->SetVoiceTrack(0, 1);
    ASSERT_TRUE(Note(1, 1)->AddChild(grace, 1));
    // The grace note must have data under its parent before its pitch can be edited.
    ASSERT_NE(grace->GetData(0, 1), nullptr);
    Select({Note(1, 1), grace});
    ShowPage();
    TypeText(&m_page, PCsqNote::kPitch, "61");
    EXPECT_TRUE(Apply());
    EXPECT_EQ(Key(Note(1, 1)), 61);
    // The typed pitch reaches the grace note as well as the note.
    EXPECT_EQ(Key(grace), 61);
    Select({grace});
    ShowPage();
    PickDuration(36864);
    EXPECT_TRUE(Apply());
    // A whole-note length on the grace note moves no later note and asks nothing.
    EXPECT_EQ(Length(grace), 4.0f);
    EXPECT_TRUE(m_warnings.asked.empty());
    EXPECT_EQ(Start(Note(1, 2)), 2.0f);
}

TEST_F(NotePageTest, ABadTypedValueIsRefusedAndNothingIsApplied)
{
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {PCsqNote::kVelocity, "300", "Enter a whole number from 0 to 127."},
        {PCsqNote::kPitch, "H9", "Enter a note number from 0 to 127, or a note name such as C4 or F#3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_prompts.Clear();
        Select({Note(1, 0), Note(1, 1)});
        ShowPage();
        const auto before = Everything();
        // A good change beside the bad one is not applied either.
        PickDuration(36870);
        TypeText(&m_page, c.id, c.text);
        // A refused value blocks the whole apply, including the duration picked beside it.
        EXPECT_FALSE(Apply());
        // Exactly one prompt, naming the accepted range of the field.
        ASSERT_EQ(m_prompts.Texts().size(), 1u);
        EXPECT_EQ(m_prompts.Texts()[0], c.message);
        EXPECT_EQ(Everything(), before);
        // After the refusal the page keeps the user's entries for another try.
        EXPECT_TRUE(m_page.IsModified());
        EXPECT_EQ(UndoName(), "");
    }
}

TEST_F(NotePageTest, ThePageAsksTheNotationViewsWhereTheNotesAreWritten)
{
    // A view that writes every note of staff 1 a quarter earlier than it plays (as a swung part
    // might): the second note then reaches into the third sooner.
    struct View {
        // Answers only SCNotationInfo requests and ignores every other state. For each event on
        // track 1 it reports a written time 0.25 before the played time; returning 0 in both paths
        // lets the request carry on.
        static int Answer(ECBase*, int, void* state, void*)
        {
            auto* info = dynamic_cast<SCNotationInfo*>(static_cast<SCBase*>(state));
            if (!info || info->GetCode() != SCNotationInfo::kRequest)
                return 0;
            for (ECBase* e : info->GetEvents())
                if (e->GetTrack() == 1)
                    info->SetInfo(e, 1, MCTime(e->GetTime()->GetSeconds() - 0.25f));
            return 0;
        }
    };
    // Once installed, the handler is asked by the page for written times.
    Performance()->AddStateHandler(&View::Answer, nullptr);
    Select({Note(1, 1)});
    ShowPage();
    // A quarter and a sixteenth from the written 0.75 end at 2.0: the written start of the next
    // note is 1.75, so it is in the way.
    TypeTime(&m_page, PCsqNote::kDuration, MCTime(1.25f));
    EXPECT_TRUE(Apply());
    EXPECT_EQ(m_warnings.asked.size(), 1u);
    // The next note moves by the overlap in written time, 2.0 - 1.75 = 0.25, from 2.0 to 2.25.
    EXPECT_EQ(Start(Note(1, 2)), 2.25f);
    // Staff 2 is on another track, so the handler reports nothing for it and its note stays.
    EXPECT_EQ(Start(Note(2, 2)), 2.0f);
}

class NotePlayTest : public NotePageTest {
protected:
    // Settles the devices and returns every message played on the device so far. Later calls
    // include the earlier messages.
    std::vector<std::vector<uint8_t>> Sent(int device)
    {
        m_devices.Settle();
        std::vector<std::vector<uint8_t>> all;
        for (const auto& message : m_devices.Out(device).played())
            all.push_back(message.bytes);
        return all;
    }
    MemoryDevices m_devices;
};

TEST_F(NotePlayTest, PlaySoundsEachSelectedNoteOnceOnItsVoicesOutputAndClampsTheKey)
{
    m_devices.Start();
    MCOpusDoc::SetActiveDoc(&m_doc);
    Select({Note(1, 0)});
    ShowPage();
    // Nothing selected in the document: nothing sent.
    m_page.onNotice(PCsqNote::kPlay, 0, nullptr);
    EXPECT_TRUE(Sent(0).empty());
    EXPECT_TRUE(Sent(1).empty());

    DCsqTrack* track = DCsqTrack::GetTrackData(Note(1, 0), 1, m_doc.GetSequence());
    ASSERT_NE(track, nullptr);
    // Voice 0 goes to device 1 on channel index 3, so its note-on status byte is 0x90 | 3 = 0x93.
    track->GetVoiceMap(0)->SetDevice(1);
    track->GetVoiceMap(0)->SetChannel(3);
    // The twin has the key and time of note (1,0), so the two selected notes are equal.
    ECNote* twin = AddNote(1, 0.0f, 1.0f, 0, Key(Note(1, 0)));
    for (ECBase* e : {static_cast<ECBase*>(Note(1, 0)), static_cast<ECBase*>(twin)})
        m_doc.GetSelection().AddTail(e);
    m_page.onNotice(PCsqNote::kPlay, 0, nullptr);
    const std::vector<std::vector<uint8_t>> once = {{0x93, uint8_t(Key(twin)), 100}};
    EXPECT_EQ(Sent(1), once) << "two equal notes sound once";
    // After 300 ms the note's sound has ended.
    m_devices.Step(300);
    EXPECT_EQ(Sent(1).size(), 2u);
    // The output ends the note with a note-on of velocity 0.
    const std::vector<uint8_t> end = {0x93, uint8_t(Key(twin)), 0};
    EXPECT_EQ(Sent(1)[1], end);

    // A transposition beyond the keyboard plays its last key.
    ACPlayNotes play;
    play.SetDocument(&m_doc);
    // A transposition of +200 pushes the key past 127, so the key is clamped to 127. Below, -200
    // clamps it to 0.
    track->SetTrackTransposition(200.0f);
    play.Apply(&m_doc.GetSelection(), 1);
    ASSERT_EQ(play.GetSounds().size(), 1u);
    EXPECT_EQ((play.GetSounds()[0].noteOn >> 8) & 0xFF, 127u);
    track->SetTrackTransposition(-200.0f);
    ACPlayNotes again;
    again.SetDocument(&m_doc);
    again.Apply(&m_doc.GetSelection(), 1);
    ASSERT_EQ(again.GetSounds().size(), 1u);
    EXPECT_EQ((again.GetSounds()[0].noteOn >> 8) & 0xFF, 0u);
}

// Play pressed twice on one note within its quarter second: the key sounds on until a quarter
// second after the second press (the first press's end cut the second short).
TEST_F(NotePlayTest, PlayPressedAgainSoundsTheNoteAQuarterSecondFromTheSecondPress)
{
    m_devices.Start();
    MCOpusDoc::SetActiveDoc(&m_doc);
    Select({Note(1, 0)});
    ShowPage();
    m_doc.GetSelection().AddTail(Note(1, 0));
    m_page.onNotice(PCsqNote::kPlay, 0, nullptr);
    // The voice maps here keep their defaults, so the sound goes to device 0.
    ASSERT_EQ(Sent(0).size(), 1u);
    const std::vector<uint8_t> on = Sent(0)[0];
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[1], uint8_t(Key(Note(1, 0))));
    // The end is the same status and key with velocity 0.
    const std::vector<uint8_t> off = {on[0], on[1], 0};
    m_devices.Step(100);
    m_page.onNotice(PCsqNote::kPlay, 0, nullptr);
    // At 340 ms from the first press the key still sounds, so the first press's end was dropped.
    m_devices.Step(240);
    EXPECT_EQ(Sent(0), (std::vector<std::vector<uint8_t>>{on, on})) << "still sounding 240 ms after the second press";
    m_devices.Step(20);
    // At 260 ms after the second press the key is ended.
    EXPECT_EQ(Sent(0), (std::vector<std::vector<uint8_t>>{on, on, off}));
    m_devices.Step(500);
    EXPECT_EQ(Sent(0).size(), 3u) << "the key is released once";
}

// A stored transposition of any float plays a key of the keyboard: one beyond what an int holds
// plays the last key its way, one that is no number leaves the key as written.
TEST_F(NotePlayTest, AnyStoredTranspositionPlaysAKeyOfTheKeyboard)
{
    MCOpusDoc::SetActiveDoc(&m_doc);
    m_doc.GetSelection().AddTail(Note(1, 0));
    DCsqTrack* track = DCsqTrack::GetTrackData(Note(1, 0), 1, m_doc.GetSequence());
    ASSERT_NE(track, nullptr);
    const unsigned written = unsigned(Key(Note(1, 0)));
    const struct {
        float transposition;
        unsigned key;
    } cases[] = {
        {3e9f, 127u},
        {-3e9f, 0u},
        {std::numeric_limits<float>::infinity(), 127u},
        {-std::numeric_limits<float>::infinity(), 0u},
        {std::numeric_limits<float>::quiet_NaN(), written},
        {2.9f, written + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transposition);
        track->SetTrackTransposition(c.transposition);
        ACPlayNotes play;
        play.SetDocument(&m_doc);
        play.Apply(&m_doc.GetSelection(), 1);
        ASSERT_EQ(play.GetSounds().size(), 1u);
        EXPECT_EQ((play.GetSounds()[0].noteOn >> 8) & 0xFF, c.key);
    }
    // Resets the transposition so that later notes of the fixture play as written.
    track->SetTrackTransposition(0.0f);
}

TEST_F(NotePageTest, Screenshots)
{
    Select({Note(1, 1)});
    ShowPage();
    // Saves a picture of the page for one note and then for a mixed selection of three notes; only
    // that the result is non-empty is checked.
    EXPECT_FALSE(Screenshot(m_page, "inspector-note-page").empty());
    Select({Note(1, 0), Note(1, 1), Note(2, 1)});
    ShowPage();
    EXPECT_FALSE(Screenshot(m_page, "inspector-note-page-mixed").empty());
}

}  // namespace
