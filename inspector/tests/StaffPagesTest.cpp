/*
 * Tests the staff inspector pages on a document built by the shared mark-pages fixture. The
 * appearance page edits a staff's name and staff type. The performance page edits transposition
 * through octaves, half steps, an interval list and a direction button. Each test selects staves,
 * loads the page with Show, drives its controls as a user does, applies, then checks the staves,
 * the undo name, and that one Undo restores them. Several tests run an undo or redo between an
 * edit and Apply, to check that fields left alone refresh from the document while an edited field
 * keeps its text and the page stays modified.
 */
#include "MarkPagesTestSupport.h"

#include "inspector/pages/PCsqStaffAppearance.h"
#include "inspector/pages/PCsqStaffPerform.h"
#include "interface/pickers/MCIntervalBox.h"

#include <QComboBox>

#include <limits>

namespace {

using namespace markpagestest;
using Appearance = PCsqStaffAppearance;
using Perform = PCsqStaffPerform;

class StaffAppearanceTest : public MarkPagesTest {
protected:
    // Reads the channel of each of the staff's eight voice maps in voice order, so a whole staff
    // can be compared with eight copies of the drum channel.
    std::vector<unsigned int> Channels(int staff)
    {
        std::vector<unsigned int> channels;
        for (int voice = 0; voice < 8; ++voice)
            channels.push_back(TrackData(staff)->GetVoiceMap(voice)->GetChannel());
        return channels;
    }
    QComboBox* Types() { return plat::ui::item<QComboBox>(&m_page, Appearance::IDC_TYPE); }
    // activated is emitted by hand after setCurrentIndex, because Qt emits activated only for a
    // user's choice and the page reacts to that signal.
    void Choose(int index)
    {
        Types()->setCurrentIndex(index);
        emit Types()->activated(index);
    }

    Appearance m_page;
};

TEST_F(StaffAppearanceTest, TheTypeChosenIsAppliedAloneAndADrumStaffPlaysOnChannelTen)
{
    ECText* flute = NameStaff(1, "Flute");
    ECText* oboe = NameStaff(2, "Oboe");
    const std::vector<unsigned int> before1 = Channels(1);
    const std::vector<unsigned int> before2 = Channels(2);
    // Staff 1 must not already play every voice on the drum channel; otherwise the non-drum cases
    // could not show that the channels were left alone.
    ASSERT_NE(before1, std::vector<unsigned int>(8, Appearance::kDrumChannel));
    const struct {
        const char* item;
        int type;
        bool drums;
    } cases[] = {{"Vocal Staff", 6, false}, {"Drum Staff", 3, true}, {"Grand Staff (Piano)", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Two staves with different names start the name field mixed, so the test also checks that
        // a type change leaves both names untouched.
        Select({Staff(1), Staff(2)});
        Show(m_page);
        // Different names show none; the name is left as it is.
        EXPECT_EQ(Text(m_page, Appearance::IDC_NAME), "");
        EXPECT_EQ(m_page.GetFieldState(Appearance::fieldName), Appearance::stateMixed);
        // Both staves are back at type 0 at the start of each case because the previous case ended
        // with an Undo.
        EXPECT_EQ(Types()->currentText(), "Normal Staff");
        Choose(Types()->findText(c.item));
        ASSERT_TRUE(m_page.onApply());
        for (const int staff : {1, 2}) {
            EXPECT_EQ(Staff(staff)->GetStaffType(), c.type);
            EXPECT_EQ(Channels(staff) == std::vector<unsigned int>(8, Appearance::kDrumChannel), c.drums);
        }
        EXPECT_EQ(flute->GetText(), "Flute");
        EXPECT_EQ(oboe->GetText(), "Oboe");
        EXPECT_EQ(UndoName(), "Edit Staff");
        // A single Undo must restore both the type and the channels of both staves, and the empty
        // undo name after it shows the Apply made exactly one step.
        Undo();
        EXPECT_EQ(Staff(1)->GetStaffType(), 0);
        EXPECT_EQ(Channels(1), before1);
        EXPECT_EQ(Channels(2), before2);
        EXPECT_EQ(UndoName(), "");
    }
}

TEST_F(StaffAppearanceTest, ATypedNameRenamesTheStavesThatHaveANameText)
{
    ECText* flute = NameStaff(1, "Flute");
    // Staff 2 has no track name text, which the name shown and the rename must both skip.
    ASSERT_EQ(TrackData(2)->GetTrackName(), nullptr);
    Select({Staff(1), Staff(2)});
    Show(m_page);
    // The staff without a name text is left out of the name shown.
    EXPECT_EQ(Text(m_page, Appearance::IDC_NAME), "Flute");
    Type(m_page, Appearance::IDC_NAME, "Piccolo");
    EXPECT_EQ(m_page.GetFieldState(Appearance::fieldName), Appearance::stateChanged);
    // The type field was never touched, so Apply must leave staff 1 at type 0.
    EXPECT_EQ(m_page.GetFieldState(Appearance::fieldType), Appearance::stateOne);
    ASSERT_TRUE(m_page.onApply());
    EXPECT_EQ(flute->GetText(), "Piccolo");
    // Renaming must not create a name text for the staff that had none.
    EXPECT_EQ(TrackData(2)->GetTrackName(), nullptr);
    EXPECT_EQ(Staff(1)->GetStaffType(), 0);
    Undo();
    EXPECT_EQ(flute->GetText(), "Flute");
}

// An undo or redo while a new name waits to be applied: the type shown follows the staff, the
// typed name stays, and Apply writes only the name.
TEST_F(StaffAppearanceTest, UndoAndRedoRefreshTheTypeAndKeepTheNameBeingTyped)
{
    ECText* flute = NameStaff(1, "Flute");
    Select({Staff(1)});
    Show(m_page);
    Choose(Types()->findText("Vocal Staff"));
    ASSERT_TRUE(m_page.onApply());
    Show(m_page);
    Type(m_page, Appearance::IDC_NAME, "Piccolo");
    // The first pass undoes the applied Vocal Staff type and the second redoes it; the typed name
    // must survive both.
    for (const bool undo : {true, false}) {
        documenttest::UndoOrRedo(m_doc, m_page, undo);
        EXPECT_EQ(Types()->currentText(), undo ? "Normal Staff" : "Vocal Staff");
        EXPECT_EQ(Text(m_page, Appearance::IDC_NAME), "Piccolo");
        EXPECT_TRUE(m_page.IsModified());
    }
    // The type change is undone once more and the page is sent an update before Apply, so the name
    // is written over the normal staff type.
    Undo();
    m_page.OnUpdate(500, nullptr);
    ASSERT_TRUE(m_page.onApply());
    EXPECT_EQ(flute->GetText(), "Piccolo");
    EXPECT_EQ(Staff(1)->GetStaffType(), 0);
}

TEST_F(StaffAppearanceTest, AStaffTypeTheListDoesNotOfferShowsNoChoice)
{
    const struct {
        int type;
        int index;
    } cases[] = {{0, 0}, {1, 1}, {3, 2}, {6, 3}, {2, -1}, {4, -1}, {5, -1}, {7, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The staff stores its type as an unsigned char, so the case's int is narrowed here.
        Staff(1)->SetStaffType(static_cast<unsigned char>(c.type));
        Select({Staff(1)});
        Show(m_page);
        EXPECT_EQ(Types()->currentIndex(), c.index);
        EXPECT_EQ(Appearance::IndexOfStaffType(c.type), c.index);
    }
}

class StaffPerformTest : public MarkPagesTest {
protected:
    // Sets the stored transpositions of staff 1 and staff 2, in half steps, as one test case
    // begins.
    void Transpose(float first, float second)
    {
        TrackData(1)->SetTrackTransposition(first);
        TrackData(2)->SetTrackTransposition(second);
    }
    std::vector<float> Transpositions()
    {
        return {TrackData(1)->GetTrackTransposition(), TrackData(2)->GetTrackTransposition()};
    }
    MCIntervalBox* Intervals() { return plat::ui::item<MCIntervalBox>(&m_page, Perform::IDC_INTERVAL); }
    MCButton* Direction() { return plat::ui::item<MCButton>(&m_page, Perform::IDC_DIRECTION); }
    // The assert fails the test if the button is not a two-state toggle. The page is shown first
    // so the simulated mouse click lands on a visible button.
    void ClickDirection()
    {
        ASSERT_EQ(Direction()->GetStateCount(), 2);
        m_page.show();
        QTest::mouseClick(Direction(), Qt::LeftButton);
    }
    void ChooseInterval(const QString& name)
    {
        // A missing interval name fails the test and prints the name, instead of choosing index
        // -1.
        const int index = Intervals()->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        Intervals()->setCurrentIndex(index);
        emit Intervals()->activated(index);
    }

    // As a member declared before the page, this profile folder is constructed before the page and
    // destroyed after it.
    widgettest::ProfileFolder m_settings;
    Perform m_page;
};

TEST_F(StaffPerformTest, WhatTheUserChangesIsWrittenAndWhatTheyLeftStaysEachStaffsOwn)
{
    const struct {
        const char* name;
        float first, second;
        QString octaves, halfSteps;
        int directionState;
        std::function<void()> edit;
        std::vector<float> after;
    } cases[] = {
        {"an interval, then down", 2, 2, "0", "2", Perform::stateOne,
         [this] {
             ChooseInterval("Perfect 5th");
             EXPECT_EQ(Text(m_page, Perform::IDC_OCTAVES), "0");
             EXPECT_EQ(Text(m_page, Perform::IDC_HALF_STEPS), "7");
             ClickDirection();
         },
         {-7, -7}},
        {"a size with the directions mixed", 2, -2, "0", "2", Perform::stateMixed,
         [this] { Type(m_page, Perform::IDC_HALF_STEPS, "5"); }, {5, -5}},
        {"down with the sizes mixed", 2, 7, "", "", Perform::stateOne,
         [this] { ClickDirection(); }, {-2, -7}},
        {"octaves typed with the sizes mixed", 3, -5, "", "", Perform::stateMixed,
         [this] { Type(m_page, Perform::IDC_OCTAVES, "1"); }, {12, -12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transpose(c.first, c.second);
        Select({Staff(1), Staff(2)});
        Show(m_page);
        EXPECT_EQ(Text(m_page, Perform::IDC_OCTAVES), c.octaves);
        EXPECT_EQ(Text(m_page, Perform::IDC_HALF_STEPS), c.halfSteps);
        EXPECT_EQ(m_page.GetFieldState(Perform::fieldDirection), c.directionState);
        c.edit();
        ASSERT_TRUE(m_page.onApply());
        EXPECT_EQ(Transpositions(), c.after);
        EXPECT_EQ(UndoName(), "Edit Staff");
        Undo();
        // One Undo must bring back both staves' own values, which shows Apply made one step.
        EXPECT_EQ(Transpositions(), (std::vector<float>{c.first, c.second}));
    }
}

// An undo or redo while a size or direction waits to be applied: the one the user left alone
// (the size with its edits and list) follows the staves, the changed one stays, and Apply writes
// only it.
TEST_F(StaffPerformTest, UndoAndRedoRefreshTheFieldLeftAloneAndKeepTheOneBeingChanged)
{
    struct Case {
        const char* name;
        float first, second;
        std::function<void()> apply;
        std::function<void()> change;
        // Octaves, half steps and interval after the undo, then after the redo; as the interval
        // "before" stands for what the list showed before the edits, "typed" for what it showed
        // for the size typed.
        std::vector<QString> undone, redone;
        // The direction button after the undo and after the redo.
        int directionUndone, directionRedone;
        std::vector<float> after;
    };
    // Case 1 applies down, turning +2 into -2, then types 5: the direction follows undo (0) and
    // redo (1), the typed 5 and its list text stay, and Apply gives -5. Case 2 applies Perfect 5th
    // (7), then clicks down: the size shows 2 after the undo and 7 after the redo, the click
    // stays, and Apply gives -7. Case 3 starts with sizes 2 and 7, so the undo brings back blank
    // fields and an empty list.
    const std::vector<Case> cases = {
        {"direction applied, size typed", 2, 2, [this] { ClickDirection(); },
         [this] { Type(m_page, Perform::IDC_HALF_STEPS, "5"); }, {"0", "5", "typed"}, {"0", "5", "typed"}, 0, 1,
         {-5, -5}},
        {"size applied, direction clicked", 2, 2, [this] { ChooseInterval("Perfect 5th"); },
         [this] { ClickDirection(); }, {"0", "2", "before"}, {"0", "7", "Perfect 5th"}, 1, 1, {-7, -7}},
        {"size applied over mixed sizes, direction clicked", 2, 7, [this] { ChooseInterval("Perfect 5th"); },
         [this] { ClickDirection(); }, {"", "", ""}, {"0", "7", "Perfect 5th"}, 1, 1, {-7, -7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transpose(c.first, c.second);
        Select({Staff(1), Staff(2)});
        Show(m_page);
        const QString listBefore = Intervals()->currentText();
        c.apply();
        ASSERT_TRUE(m_page.onApply());
        Show(m_page);
        c.change();
        const QString listChanged = Intervals()->currentText();
        for (const bool undo : {true, false}) {
            documenttest::UndoOrRedo(m_doc, m_page, undo);
            std::vector<QString> expected = undo ? c.undone : c.redone;
            // Replaces the placeholder names with the list texts captured while this case ran.
            if (expected[2] == "before")
                expected[2] = listBefore;
            else if (expected[2] == "typed")
                expected[2] = listChanged;
            EXPECT_EQ((std::vector<QString>{Text(m_page, Perform::IDC_OCTAVES), Text(m_page, Perform::IDC_HALF_STEPS),
                                            Intervals()->currentText()}),
                      expected)
                << (undo ? "undone" : "redone");
            EXPECT_EQ(Direction()->GetButtonState(), undo ? c.directionUndone : c.directionRedone);
            EXPECT_TRUE(m_page.IsModified());
        }
        ASSERT_TRUE(m_page.onApply());
        EXPECT_EQ(Transpositions(), c.after);
        // Two Undos are needed: one for the Apply after the refresh and one for the first Apply.
        Undo();
        Undo();
        EXPECT_EQ(Transpositions(), (std::vector<float>{c.first, c.second}));
    }
}

TEST_F(StaffPerformTest, TheListNamesTheIntervalOfTheSizeTyped)
{
    Transpose(0, 0);
    Select({Staff(1)});
    Show(m_page);
    // One octave is 12 half steps, and the list names it Octave.
    Type(m_page, Perform::IDC_OCTAVES, "1");
    EXPECT_EQ(Intervals()->currentText(), "Octave");
    EXPECT_EQ(m_page.GetIntervalName(), "Octave");
    // Half steps 1 with octave 1 gives 13, which the list names Minor 9th.
    Type(m_page, Perform::IDC_HALF_STEPS, "1");
    EXPECT_EQ(Intervals()->currentText(), "Minor 9th");
    // No interval spans 16 half steps.
    Type(m_page, Perform::IDC_HALF_STEPS, "4");
    EXPECT_EQ(Intervals()->currentIndex(), -1);
    EXPECT_EQ(m_page.GetIntervalName(), "");
    ASSERT_TRUE(m_page.onApply());
    // Only staff 1 was selected, so staff 2 keeps 0, and 1 octave plus 4 half steps is stored as
    // 16.
    EXPECT_EQ(Transpositions(), (std::vector<float>{16, 0}));

    // A staff shown again names its own interval, not the one typed before.
    Transpose(4, 0);
    Show(m_page);
    EXPECT_EQ(Intervals()->currentText(), "Major 3rd");
}

TEST_F(StaffPerformTest, HalfStepsPastTheRangeAreRefusedAndNothingApplied)
{
    Transpose(2, 2);
    Select({Staff(1), Staff(2)});
    Show(m_page);
    // 300 lies past the 255 limit the prompt names. A refused Apply must leave both staves at 2
    // and add no undo step.
    Type(m_page, Perform::IDC_HALF_STEPS, "300");
    EXPECT_FALSE(m_page.onApply());
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_EQ(m_prompts.Texts()[0], "Enter a whole number from -255 to 255.");
    EXPECT_EQ(Transpositions(), (std::vector<float>{2, 2}));
    EXPECT_EQ(UndoName(), "");
}

TEST_F(StaffPerformTest, StoredTranspositionsPastTheEditsShowAtTheirEnds)
{
    const struct {
        float stored;
        QString octaves, halfSteps;
        int down;
    } cases[] = {
        {3e9f, "255", "11", 0},
        {-3e9f, "255", "11", 1},
        {std::numeric_limits<float>::max(), "255", "11", 0},
        {-std::numeric_limits<float>::max(), "255", "11", 1},
        {3071.9f, "255", "11", 0},
        {-24.5f, "2", "0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Transpose(c.stored, c.stored);
        Select({Staff(1)});
        Show(m_page);
        EXPECT_EQ(Text(m_page, Perform::IDC_OCTAVES), c.octaves);
        EXPECT_EQ(Text(m_page, Perform::IDC_HALF_STEPS), c.halfSteps);
        EXPECT_EQ(Direction()->GetButtonState(), c.down);
        // Turning only the direction keeps the staff's own size.
        ClickDirection();
        ASSERT_TRUE(m_page.onApply());
        // Only staff 1 is selected, so it turns to exactly the negated stored value while staff 2
        // keeps its own.
        EXPECT_EQ(Transpositions(), (std::vector<float>{-c.stored, c.stored}));
        Undo();
    }
}

TEST_F(StaffPerformTest, Screenshots)
{
    // Staves at 7 and -7 share a size of 7 but differ in direction, so the size fields and the
    // list show the common interval.
    Transpose(7, -7);
    Select({Staff(1), Staff(2)});
    Show(m_page);
    // Shown before it was ever placed, the page still names the common size's interval.
    EXPECT_EQ(Intervals()->currentText(), "Perfect 5th");
    m_page.resize(m_page.sizeHint().expandedTo(QSize(320, 160)));
    m_page.show();
    EXPECT_FALSE(widgettest::saveScreenshot(m_page, "inspector-staff-perform").empty());

    // The second screenshot shows the appearance page over two differently named staves, so its
    // name field is blank.
    NameStaff(1, "Flute");
    NameStaff(2, "Oboe");
    PCsqStaffAppearance appearance;
    Show(appearance);
    appearance.resize(appearance.sizeHint().expandedTo(QSize(320, 160)));
    appearance.show();
    EXPECT_FALSE(widgettest::saveScreenshot(appearance, "inspector-staff-appearance-mixed-name").empty());
}

}  // namespace
