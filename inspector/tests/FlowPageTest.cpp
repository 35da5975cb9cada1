/*
 * Tests the flow-control inspector page against three marks on the conductor staff: a repeat at 1
 * s that is obeyed, a repeat at 2 s that is ignored, and a coda at 3 s that is obeyed. The page
 * picks a form from the kinds of mark selected: the repeat form for repeats only, the time form
 * for a coda, and none for a mix or for no marks. Both forms have the ignore box and the time
 * field; the repeat form adds a count. Tests select marks, show the page and drive its widgets.
 * They then compare Marks() rows taken before apply, after apply and after undo.
 */
#include "NotePagesTestSupport.h"

#include "inspector/forms/PCsqFlowRepeatForm.h"
#include "inspector/forms/PCsqFlowTimeForm.h"
#include "inspector/pages/PCsqFlow.h"

#include "interface/controls/MCCheckBox.h"
#include "notabase/model/ECFlowControl.h"
#include "notabase/score/ECConductorStaff.h"
#include "sequencer/data/DCsqFlowControl.h"

#include <QTest>

namespace {

using namespace notepagestest;

// Type codes handed to the ECFlowControl constructor; the tests rely on kRepeat leading to the
// repeat form and kCoda to the time form.
constexpr int kRepeat = 1;
constexpr int kCoda = 13;

class FlowPageTest : public NotePagesTest {
public:
    // EXPECT_NE rather than ASSERT_NE, because gtest's ASSERT macros only work in functions
    // returning void and this one returns the mark.
    ECFlowControl* Mark(float time, int type, bool enabled, int repetitions)
    {
        auto* mark = new ECFlowControl(static_cast<unsigned char>(type));
        const MCTime at(time);
        mark->SetTime(&at);
        Performance()->GetConductor()->GetConductorStaff()->AddChild(mark, 1);
        auto* data = plat::dynamicDowncast<DCsqFlowControl>(mark->GetData(0, 1));
        EXPECT_NE(data, nullptr);
        if (data) {
            // Enabled is stored as 1 or 0; the tests treat 0 as "ignored", as in the case where
            // checking the box on both repeats gives {1, 0, 2} and {2, 0, 2}.
            data->SetEnabled(enabled ? 1 : 0);
            data->SetNumRepetitions(repetitions);
        }
        return mark;
    }
    static DCsqFlowControl* Data(ECBase* mark) { return plat::dynamicDowncast<DCsqFlowControl>(mark->GetData(0, 0)); }
    // Time, enabled and repetitions of each mark.
    std::vector<std::vector<float>> Marks()
    {
        std::vector<std::vector<float>> all;
        for (ECBase* m : m_marks)
            all.push_back({Start(m), float(Data(m)->IsEnabled()), float(Data(m)->GetNumRepetitions())});
        return all;
    }
    // Index 0 is the time form and 1 the repeat form, as the tests use them; the cast gives both
    // the time form's shared controls.
    PCsqFlowTimeForm* Form(int index) { return dynamic_cast<PCsqFlowTimeForm*>(m_page.GetForm(index)); }
    MCCheckBox* IgnoreBox(int form) { return plat::ui::item<MCCheckBox>(Form(form), PCsqFlowTimeForm::kIgnore); }

    // Selects the marks of those indexes, and nothing else.
    void SelectMarks(const std::vector<int>& indexes)
    {
        // Fills m_selection directly, so callers can add non-mark elements afterwards.
        m_selection.RemoveAll();
        for (int i : indexes)
            m_selection.AddTail(m_marks[size_t(i)]);
    }

    void SetUp() override
    {
        NotePagesTest::SetUp();
        // This order fixes the row order of Marks() and the indexes used by SelectMarks.
        m_marks = {Mark(1.0f, kRepeat, true, 2), Mark(2.0f, kRepeat, false, 2), Mark(3.0f, kCoda, true, 1)};
    }
    std::vector<ECFlowControl*> m_marks;
    PCsqFlow m_page;
};

TEST_F(FlowPageTest, TheFormFollowsTheKindsOfMarkSelected)
{
    struct Case {
        const char* name;
        std::vector<int> marks;
        int form;
    };
    const Case cases[] = {
        {"a repeat", {0}, PCsqFlow::kRepeatForm},
        {"two repeats", {0, 1}, PCsqFlow::kRepeatForm},
        {"a coda", {2}, PCsqFlow::kTimeForm},
        {"a repeat and a coda", {0, 2}, -1},
        {"nothing that is a mark", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectMarks(c.marks);
        // A note joins every selection, so the form must depend on the marks alone; with no marks
        // the form is -1.
        m_selection.AddTail(Note(1, 0));
        Show(m_page);
        EXPECT_EQ(m_page.GetCurrentForm(), c.form);
        EXPECT_EQ(m_page.GetShownForm(), c.form);
        // Only the chosen form is visible; with -1 both are hidden.
        for (int f = 0; f < 2; ++f)
            EXPECT_EQ(Form(f)->isVisibleTo(&m_page), f == c.form) << f;
    }
    // With no event list the page shows no form.
    m_page.SetEventList(nullptr);
    m_page.UpdatePage();
    EXPECT_EQ(m_page.GetCurrentForm(), -1);
}

TEST_F(FlowPageTest, AnIgnoredAndAnObeyedMarkShowAnIndeterminateBoxThatChangesNothingUntouched)
{
    Select({m_marks[0], m_marks[1]});
    Show(m_page);
    PCsqFlowTimeForm* form = Form(PCsqFlow::kRepeatForm);
    // Repeat 0 is obeyed and repeat 1 ignored, so the box is mixed; their times 1 and 2 differ, so
    // the time is mixed and empty; both counts are 2, so the count is common.
    EXPECT_EQ(form->GetIgnoreState(), PCsqFlowTimeForm::stateMixed);
    EXPECT_EQ(IgnoreBox(1)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(form->GetTimeState(), PCsqFlowTimeForm::stateMixed);
    EXPECT_TRUE(plat::ui::item<QLineEdit>(form, PCsqFlowTimeForm::kTime)->text().isEmpty());
    EXPECT_EQ(static_cast<PCsqFlowRepeatForm*>(form)->GetRepeatState(), PCsqFlowTimeForm::stateCommon);
    EXPECT_FALSE(m_page.IsModified());

    // A click that comes round to the indeterminate state again leaves both as they were.
    const auto before = Marks();
    // A tri-state box cycles through its three states, so three clicks come back to
    // PartiallyChecked; the page is modified, yet apply writes nothing and leaves no undo entry.
    for (int i = 0; i < 3; ++i)
        IgnoreBox(1)->click();
    ASSERT_EQ(IgnoreBox(1)->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(m_page.IsModified());
    ASSERT_TRUE(m_page.onApply());
    EXPECT_EQ(Marks(), before);
    EXPECT_EQ(UndoName(), "");
}

TEST_F(FlowPageTest, ApplyWritesWhatTheUserChangedAsOneUndoStep)
{
    struct Case {
        const char* name;
        std::vector<int> marks;
        std::function<void(FlowPageTest&)> edit;
        std::vector<std::vector<float>> after;
    };
    const std::vector<Case> cases = {
        {"three repeats keep their ignore settings", {0, 1},
         [](FlowPageTest& t) { t.TypeText(t.Form(1), PCsqFlowRepeatForm::kRepeat, "3"); },
         {{1, 1, 3}, {2, 0, 3}, {3, 1, 1}}},
        {"both repeats ignored", {0, 1},
         [](FlowPageTest& t) {
             // Indeterminate, then checked.
             t.IgnoreBox(1)->click();
         },
         {{1, 0, 2}, {2, 0, 2}, {3, 1, 1}}},
        {"a coda moved and ignored", {2},
         [](FlowPageTest& t) {
             // The coda moves to 3.5 s and one click checks its box, so its enabled value becomes
             // 0.
             t.TypeTime(t.Form(0), PCsqFlowTimeForm::kTime, MCTime(3.5f));
             t.IgnoreBox(0)->click();
         },
         {{1, 1, 2}, {2, 0, 2}, {3.5f, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectMarks(c.marks);
        Show(m_page);
        const auto before = Marks();
        c.edit(*this);
        ASSERT_TRUE(m_page.onApply());
        EXPECT_EQ(Marks(), c.after);
        // rfind at position 0 checks only that the undo name starts with "Undo Edit ".
        EXPECT_EQ(UndoName().rfind("Undo Edit ", 0), 0u) << UndoName();
        m_doc.OnEditUndo();
        EXPECT_EQ(Marks(), before);
    }
}

// An undo or redo while one field waits to be applied: the fields the user left alone follow the
// marks, the typed one stays, and Apply writes only it.
TEST_F(FlowPageTest, UndoAndRedoRefreshTheFieldsAndKeepTheOneBeingTyped)
{
    struct Case {
        const char* name;
        std::vector<int> marks;
        std::function<void(FlowPageTest&)> apply;
        std::function<void(FlowPageTest&)> type;
        // What the page shows after an undo (true) or the redo (false).
        std::function<void(FlowPageTest&, bool undo)> shown;
        std::vector<std::vector<float>> after;
    };
    // Reads the repeat form's count as text, so cases can compare it with what was typed.
    const auto count = [](FlowPageTest& t) {
        return plat::ui::item<MCSpinEdit>(t.Form(PCsqFlow::kRepeatForm), PCsqFlowRepeatForm::kRepeat)->text();
    };
    const auto time = [](FlowPageTest& t, int form) {
        return plat::ui::item<MCTimeEdit>(t.Form(form), PCsqFlowTimeForm::kTime)->GetTimeValue();
    };
    const std::vector<Case> cases = {
        {"ignore applied, count typed", {0}, [](FlowPageTest& t) { t.IgnoreBox(1)->click(); },
         [](FlowPageTest& t) { t.TypeText(t.Form(1), PCsqFlowRepeatForm::kRepeat, "3"); },
         [&](FlowPageTest& t, bool undo) {
             EXPECT_EQ(t.IgnoreBox(1)->isChecked(), !undo);
             EXPECT_EQ(count(t), "3");
         },
         {{1, 0, 3}, {2, 0, 2}, {3, 1, 1}}},
        {"count applied, time typed", {0},
         [](FlowPageTest& t) { t.TypeText(t.Form(1), PCsqFlowRepeatForm::kRepeat, "5"); },
         [](FlowPageTest& t) { t.TypeTime(t.Form(1), PCsqFlowTimeForm::kTime, MCTime(1.5f)); },
         [&](FlowPageTest& t, bool undo) {
             EXPECT_EQ(count(t), undo ? "2" : "5");
             EXPECT_EQ(time(t, 1), MCTime(1.5f));
         },
         {{1.5f, 1, 5}, {2, 0, 2}, {3, 1, 1}}},
        {"repeats that differ in ignoring: count applied, time typed", {0, 1},
         [](FlowPageTest& t) { t.TypeText(t.Form(1), PCsqFlowRepeatForm::kRepeat, "4"); },
         [](FlowPageTest& t) { t.TypeTime(t.Form(1), PCsqFlowTimeForm::kTime, MCTime(1.5f)); },
         [&](FlowPageTest& t, bool undo) {
             EXPECT_EQ(count(t), undo ? "2" : "4");
             // The repeats still differ in ignoring after undo and redo, so the box stays
             // indeterminate.
             EXPECT_EQ(t.IgnoreBox(1)->checkState(), Qt::PartiallyChecked);
             EXPECT_EQ(time(t, 1), MCTime(1.5f));
         },
         {{1.5f, 1, 4}, {1.5f, 0, 4}, {3, 1, 1}}},
        {"coda: time applied, ignore typed", {2},
         [](FlowPageTest& t) { t.TypeTime(t.Form(0), PCsqFlowTimeForm::kTime, MCTime(3.5f)); },
         [](FlowPageTest& t) { t.IgnoreBox(0)->click(); },
         [&](FlowPageTest& t, bool undo) {
             EXPECT_EQ(time(t, 0), MCTime(undo ? 3.0f : 3.5f));
             EXPECT_TRUE(t.IgnoreBox(0)->isChecked());
         },
         {{1, 1, 2}, {2, 0, 2}, {3.5f, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectMarks(c.marks);
        // Taken before any apply, so the two undos at the end must return exactly here.
        const auto before = Marks();
        Show(m_page);
        c.apply(*this);
        ASSERT_TRUE(m_page.onApply());
        // Shows again after the first apply, so the next typing starts from a page with nothing
        // pending.
        Show(m_page);
        c.type(*this);
        for (const bool undo : {true, false}) {
            documenttest::UndoOrRedo(m_doc, m_page, undo);
            c.shown(*this, undo);
            EXPECT_TRUE(m_page.IsModified());
        }
        ASSERT_TRUE(m_page.onApply());
        EXPECT_EQ(Marks(), c.after);
        // Two undos, one for each apply.
        m_doc.OnEditUndo();
        m_doc.OnEditUndo();
        EXPECT_EQ(Marks(), before);
    }
}

TEST_F(FlowPageTest, ARepeatCountOutOfRangeIsRefusedAndNothingApplied)
{
    Select({m_marks[0]});
    Show(m_page);
    const auto before = Marks();
    IgnoreBox(1)->click();
    // 10001 is one past the range the prompt names; validation fails, so even the valid ignore
    // click is not written, and the page keeps its edits as modified.
    TypeText(Form(1), PCsqFlowRepeatForm::kRepeat, "10001");
    EXPECT_FALSE(m_page.onApply());
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_EQ(m_prompts.Texts()[0], "Enter a whole number from 0 to 10000.");
    EXPECT_EQ(Marks(), before);
    EXPECT_TRUE(m_page.IsModified());
}

TEST_F(FlowPageTest, Screenshots)
{
    Select({m_marks[0], m_marks[1]});
    Show(m_page);
    EXPECT_FALSE(Screenshot(m_page, "inspector-flow-repeat-indeterminate").empty());
    // Selecting the coda alone shows the time form for the second capture.
    Select({m_marks[2]});
    Show(m_page);
    EXPECT_FALSE(Screenshot(m_page, "inspector-flow-time").empty());
}

}  // namespace
