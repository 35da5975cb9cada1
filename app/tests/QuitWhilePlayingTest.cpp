// Quitting while a piece plays, answered in turn: a Cancel keeps the program running with the
// piece still playing and every window saying so; a document saved on the way stops as a save
// does, and its windows show the stop; answers that close everything quit as before.

#include "app/frame/CMainStatusBar.h"
#include "app/frame/CTransportBar.h"
#include "app/tests/AppTestSupport.h"
#include "interface/controls/MCButton2.h"
#include "interface/controls/MCStaticEdit.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/MessageLoop.h"
#include "sequencer/transport/CSequence.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using plat::UserPrompt;

struct PlayingQuitCase {
    const char* name;
    // The document playing: the file (asked first) or the new one.
    bool filePlays;
    std::vector<UserPrompt::Answer> answers;
    bool quits;
    // Whether the piece still plays after the answers.
    bool stillPlays;
};

void PrintTo(const PlayingQuitCase& c, std::ostream* out)
{
    *out << c.name;
}

class QuitWhilePlayingTest : public apptest::FrameTest, public ::testing::WithParamInterface<PlayingQuitCase> {
protected:
    void SetUp() override
    {
        apptest::FrameTest::SetUp();
        // Neither piece may reach its end and stop of itself while the questions are answered,
        // however slowly the test runs.
        SaveIntPreference("Sequencer\\Shuttle", "AutoStop", 0);
        // The program in front, with its devices open, as the user plays it.
        m_frame->OnActivateApp(true);
        m_frame->EnableMediaDevices(1);
    }

    // The status bar and the transport bar show what the active document's piece does.
    void ExpectWindowsShow(MCOpusDoc* doc)
    {
        plat::ui::test::deliverPosted();
        QCoreApplication::processEvents();
        const uint32_t word = doc->GetSequence()->GetState();
        EXPECT_EQ(m_frame->StatusBar()->TransportField()->text(), CMainStatusBar::TransportLookOf(word).text);
        MCButton2* play = m_frame->TransportBar()->Button(778);
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->GetButtonState(), CTransportBar::CodeOfStateWord(word) == 3302 ? 1 : 0);
    }

};

TEST_P(QuitWhilePlayingTest, CancelLeavesTheTransportAsEveryWindowShowsIt)
{
    MCOpusDoc* file = nullptr;
    MCOpusDoc* fresh = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenChangedFileAndNew(256, file, fresh));
    // A new document has no bars, and a piece without bars ends at its first slice whatever
    // AutoStop says: bars as long as the file's keep it playing.
    fresh->GetBaseEvent()->GetConductor()->GetConductorStaff()->GetConductorMeasureAtTime(MCTime(255.999f), 1, 1);
    fresh->GetSequence()->CheckDataIntegrity();
    MCOpusDoc* played = GetParam().filePlays ? file : fresh;
    m_template->GetFrames(played).front()->ActivateFrame();
    ASSERT_EQ(MCOpusDoc::GetActiveDoc(), played);

    m_frame->onCommand(778);
    plat::MessageLoop::current().pump();
    ASSERT_TRUE(played->GetSequence()->TestState(CSequence::statePlaying)) << std::hex << played->GetSequence()->GetState();
    ExpectWindowsShow(played);
    ASSERT_EQ(m_frame->StatusBar()->TransportField()->text(), "Play ");

    EXPECT_EQ(QuitAnswering(GetParam().answers), GetParam().quits);
    ASSERT_NO_FATAL_FAILURE(ExpectQuitLeft(GetParam().answers.size(), GetParam().quits, file, fresh));
    if (GetParam().quits)
        return;
    EXPECT_EQ(played->GetSequence()->TestState(CSequence::statePlaying) != 0, GetParam().stillPlays);
    ExpectWindowsShow(played);
    EXPECT_EQ(m_frame->StatusBar()->TransportField()->text(), GetParam().stillPlays ? "Play " : "");
}

constexpr auto kYes = UserPrompt::Answer::yes;
constexpr auto kNo = UserPrompt::Answer::no;
constexpr auto kCancel = UserPrompt::Answer::cancel;

INSTANTIATE_TEST_SUITE_P(Answers, QuitWhilePlayingTest,
                         ::testing::Values(PlayingQuitCase{"CancelFirst", true, {kCancel}, false, true},
                                           PlayingQuitCase{"NoThenCancel", true, {kNo, kCancel}, false, true},
                                           PlayingQuitCase{"NewPlaysNoThenCancel", false, {kNo, kCancel}, false, true},
                                           PlayingQuitCase{"SavedThenCancel", true, {kYes, kCancel}, false, false},
                                           PlayingQuitCase{"OtherSavedThenCancel", false, {kYes, kCancel}, false, true},
                                           PlayingQuitCase{"NoThenNo", true, {kNo, kNo}, true, false},
                                           PlayingQuitCase{"SavedThenNo", true, {kYes, kNo}, true, false}),
                         [](const ::testing::TestParamInfo<PlayingQuitCase>& info) { return std::string(info.param.name); });

}  // namespace
