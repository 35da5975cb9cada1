/*
 * Tests the envelope inspector page over two envelopes: the conductor staff's tempo envelope and a
 * controller envelope made by the fixture. The two share a comment and a spacing but have
 * different names. Each test selects envelopes and shows the page. It then checks the merged field
 * states, types into the name or comment as a user does, and compares what onApply writes and what
 * one undo restores. Fields() snapshots name, comment and spacing of both envelopes in a fixed
 * order, so one comparison covers both.
 */
#include "NotePagesTestSupport.h"

#include "inspector/pages/PCsqEnvelope.h"

#include "notabase/model/ECControllerEnv.h"
#include "notabase/model/ECTempoEnv.h"
#include "notabase/score/ECConductorStaff.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using namespace notepagestest;

class EnvelopePageTest : public NotePagesTest {
public:
    void SetUp() override
    {
        NotePagesTest::SetUp();
        // The tempo envelope is fetched from the performance, not created; the ASSERT stops the
        // test before the setters below could run on a null pointer.
        m_tempo = Performance()->GetConductor()->GetConductorStaff()->GetTempoEnv();
        ASSERT_NE(m_tempo, nullptr);
        // Different names but equal comments and spacings, so a joint selection gives a mixed name
        // and a common comment and spacing.
        m_tempo->SetEnvelopeName("Tempo");
        m_tempo->SetEnvelopeComment("Steady");
        m_tempo->SetMinDeltaTime(MCTime(0.25f));
        m_controller->SetEnvelopeName("Volume");
        m_controller->SetEnvelopeComment("Steady");
        m_controller->SetMinDeltaTime(MCTime(0.25f));
    }
    using Envelopes = std::vector<std::vector<std::string>>;
    Envelopes Fields()
    {
        Envelopes all;
        // The casts to the common base let one initializer list hold both types; rows come out
        // tempo first, then controller, matching the order of each Case::after.
        for (ECEnvelope* e : {static_cast<ECEnvelope*>(m_tempo), static_cast<ECEnvelope*>(m_controller.get())})
            all.push_back({e->GetEnvelopeName(), e->GetEnvelopeComment(),
                           std::to_string(e->GetMinDeltaTime().GetSeconds())});
        return all;
    }
    QLineEdit* Name() { return plat::ui::item<QLineEdit>(&m_page, PCsqEnvelope::kName); }
    QPlainTextEdit* Comment() { return plat::ui::item<QPlainTextEdit>(&m_page, PCsqEnvelope::kComment); }

    // Not owned by the fixture, unlike m_controller, which the RefPtr keeps alive for the whole
    // test.
    ECTempoEnv* m_tempo = nullptr;
    plat::RefPtr<ECControllerEnv> m_controller{new ECControllerEnv};
    PCsqEnvelope m_page;
};

TEST_F(EnvelopePageTest, ATempoMapAndAControllerEnvelopeShareThePageAndItsMergedFields)
{
    using S = PCsqEnvelope::FieldState;
    Select({m_tempo, m_controller.get()});
    Show(m_page);
    // "Tempo" and "Volume" differ, so the name is mixed and its edit shows empty, while the
    // agreeing comment and spacing show their shared value.
    EXPECT_EQ(m_page.GetFieldState(PCsqEnvelope::fieldName), S::stateMixed);
    EXPECT_EQ(Name()->text(), "");
    EXPECT_EQ(m_page.GetFieldState(PCsqEnvelope::fieldComment), S::stateCommon);
    EXPECT_EQ(Comment()->toPlainText(), "Steady");
    EXPECT_EQ(m_page.GetFieldState(PCsqEnvelope::fieldSpacing), S::stateCommon);
    EXPECT_EQ(m_page.GetSpacing(), MCTime(0.25f));
    EXPECT_FALSE(m_page.IsModified()) << "loading the edits changes nothing";
    // The spacing control exists but is hidden and disabled, yet GetSpacing still reports the
    // merged 0.25.
    auto* spacing = plat::ui::itemWidget(&m_page, PCsqEnvelope::kSpacing);
    ASSERT_NE(spacing, nullptr);
    EXPECT_TRUE(spacing->isHidden());
    EXPECT_FALSE(spacing->isEnabled());

    // Showing again re-merges from the envelopes: spacing 0.25 against 0.5 and comment "Rushing"
    // against "Steady" both become mixed, and a mixed spacing reads as TimeNull.
    m_controller->SetMinDeltaTime(MCTime(0.5f));
    m_tempo->SetEnvelopeComment("Rushing");
    Show(m_page);
    EXPECT_EQ(m_page.GetFieldState(PCsqEnvelope::fieldComment), S::stateMixed);
    EXPECT_EQ(Comment()->toPlainText(), "");
    EXPECT_EQ(m_page.GetFieldState(PCsqEnvelope::fieldSpacing), S::stateMixed);
    EXPECT_EQ(m_page.GetSpacing(), MCTime::TimeNull());
    EXPECT_FALSE(m_page.IsModified());
}

TEST_F(EnvelopePageTest, ApplyWritesWhatWasTypedToEveryEnvelopeAndOneUndoTakesItBack)
{
    struct Case {
        const char* name;
        std::function<void(EnvelopePageTest&)> edit;
        Envelopes after;
    };
    const std::vector<Case> cases = {
        {"a comment of several lines",
         [](EnvelopePageTest& t) {
             t.Comment()->setFocus();
             t.Comment()->selectAll();
             QTest::keyClicks(t.Comment(), "Slow");
             // Return starts a new line in a QPlainTextEdit, so after selectAll replaced "Steady"
             // the comment becomes "Slow\nthen faster" on both envelopes.
             QTest::keyClick(t.Comment(), Qt::Key_Return);
             QTest::keyClicks(t.Comment(), "then faster");
         },
         {{"Tempo", "Slow\nthen faster", "0.250000"}, {"Volume", "Slow\nthen faster", "0.250000"}}},
        {"a name; the other fields stay as they were",
         [](EnvelopePageTest& t) { QTest::keyClicks(t.Name(), "Swell"); },
         {{"Swell", "Steady", "0.250000"}, {"Swell", "Steady", "0.250000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the comment the fixture set, so every case starts from the same two envelopes.
        m_tempo->SetEnvelopeComment("Steady");
        Select({m_tempo, m_controller.get()});
        Show(m_page);
        const Envelopes before = Fields();
        // In the name case nothing is selected first; the mixed name shows empty, so typing yields
        // "Swell" for both envelopes while the untouched comment stays "Steady".
        c.edit(*this);
        EXPECT_TRUE(m_page.IsModified());
        ASSERT_TRUE(m_page.onApply());
        EXPECT_EQ(Fields(), c.after);
        EXPECT_EQ(UndoName(), "Undo Edit ");
        // A single undo must restore both envelopes, which shows the apply was recorded as one
        // step.
        m_doc.OnEditUndo();
        EXPECT_EQ(Fields(), before);
    }
}

TEST_F(EnvelopePageTest, ApplyingWithoutTypingLeavesDifferentNamesAsTheyWere)
{
    Select({m_tempo, m_controller.get()});
    Show(m_page);
    // Something else was changed: the mixed, empty name is not written.
    QTest::keyClicks(Comment(), "!");
    // "!" goes in at the cursor's start, giving "!Steady"; the untouched, empty mixed name is not
    // written, so each envelope keeps its own name.
    ASSERT_TRUE(m_page.onApply());
    EXPECT_EQ(m_tempo->GetEnvelopeName(), "Tempo");
    EXPECT_EQ(m_controller->GetEnvelopeName(), "Volume");
    EXPECT_EQ(m_tempo->GetEnvelopeComment(), "!Steady");
}

// An undo or redo while a comment waits to be applied: the name follows the envelope, the typed
// comment stays, and Apply writes only it.
TEST_F(EnvelopePageTest, UndoAndRedoRefreshTheNameAndKeepTheCommentBeingTyped)
{
    Select({m_tempo});
    Show(m_page);
    Name()->selectAll();
    QTest::keyClicks(Name(), "Pace");
    // First apply renames the tempo to "Pace"; this is the step the loop below undoes and redoes.
    ASSERT_TRUE(m_page.onApply());
    Show(m_page);
    Comment()->selectAll();
    QTest::keyClicks(Comment(), "Slower");
    // Undo brings the name back to "Tempo" and redo to "Pace"; the unapplied "Slower" survives
    // both and the page stays modified.
    for (const bool undo : {true, false}) {
        documenttest::UndoOrRedo(m_doc, m_page, undo);
        EXPECT_EQ(Name()->text(), undo ? "Tempo" : "Pace");
        EXPECT_EQ(Comment()->toPlainText(), "Slower");
        EXPECT_TRUE(m_page.IsModified());
    }
    ASSERT_TRUE(m_page.onApply());
    EXPECT_EQ(m_tempo->GetEnvelopeName(), "Pace");
    EXPECT_EQ(m_tempo->GetEnvelopeComment(), "Slower");
}

TEST_F(EnvelopePageTest, Screenshot)
{
    Select({m_tempo, m_controller.get()});
    Show(m_page);
    // Only checks that the capture produced something, not what it looks like.
    EXPECT_FALSE(Screenshot(m_page, "inspector-envelope-page-mixed-name").empty());
}

}  // namespace
