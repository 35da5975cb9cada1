// The track strips and their list: value mapping, the controls of each layout, the track states
// that come back, selection by click with MIDI thru, renaming and clearing a track with their
// undo, the state buttons, and the scroll arithmetic of the list.

#include "mixer/tests/MixerTestSupport.h"

#include "mixer/controls/CLevelMeter.h"
#include "mixer/views/CTrackList.h"
#include "mixer/views/CTrackState.h"
#include "mixer/views/CTrackStrip.h"

#include "interface/controls/MCButton2.h"
#include "interface/controls/MCDial.h"
#include "interface/controls/MCSlider.h"
#include "interface/controls/MCStaticEdit.h"
#include "interface/views/ToolTipProtocol.h"
#include "notabase/actions/ACFindEvents.h"
#include "notabase/model/ECText.h"
#include "notabase/model/EventTypes.h"
#include "notabase/states/SCSelection.h"
#include "platform/core/Resources.h"
#include "platform/ui/dialog/ModalHooks.h"
#include "wavegate/CWavegate.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using mixertest::MixerTest;
using mixertest::SeenState;

// ---- Mapping, without windows ------------------------------------------------------------

TEST(TrackStripMappingTest, ValuesAndControlPositionsMapBothWays)
{
    // Each row pairs a slider position with the volume it gives: 0.0 is full volume and 1.0 is
    // silence, and the result is rounded to the nearest whole volume. For example, (1 - 0.254) *
    // 100 = 74.6 gives 75 and (1 - 0.256) * 100 = 74.4 gives 74. Positions outside 0..1 are held
    // to the ends.
    struct Volume {
        double slider;
        int volume;
    };
    for (const Volume& v : {Volume{0.0, 100}, Volume{1.0, 0}, Volume{0.5, 50}, Volume{0.254, 75}, Volume{0.256, 74},
                            Volume{-0.5, 100}, Volume{1.5, 0}})
        EXPECT_EQ(CTrackStrip::VolumeFromSlider(v.slider), v.volume) << v.slider;
    // Each whole volume from 0 to 100 must survive the trip to a slider position and back, so the
    // rounding in VolumeFromSlider has to undo SliderFromVolume exactly.
    for (int volume : {0, 1, 37, 99, 100})
        EXPECT_EQ(CTrackStrip::VolumeFromSlider(CTrackStrip::SliderFromVolume(volume)), volume);
    // Volumes outside 0..100 are held to the range before mapping, so 150 lands at the top of the
    // slider and -3 at the bottom.
    EXPECT_DOUBLE_EQ(CTrackStrip::SliderFromVolume(150), 0.0);
    EXPECT_DOUBLE_EQ(CTrackStrip::SliderFromVolume(-3), 1.0);

    // The dial runs from -1 to 1, and the pan is dial * 64 with no rounding. For example, -0.99 *
    // 64 = -63.36 gives -63 and not -64, and 0.015 * 64 = 0.96 gives 0.
    struct Pan {
        double dial;
        int pan;
    };
    // Truncated toward zero, held to -64..63.
    for (const Pan& p : {Pan{0.0, 0}, Pan{1.0, 63}, Pan{-1.0, -64}, Pan{0.99, 63}, Pan{-0.99, -63}, Pan{0.015, 0},
                         Pan{-0.015, 0}, Pan{0.5, 32}})
        EXPECT_EQ(CTrackStrip::PanFromDial(p.dial), p.pan) << p.dial;
    // The pan is held to -64..63 before it is divided by 64. So 64 is treated as 63 and gives
    // 63/64, and -65 is treated as -64 and gives -1.
    EXPECT_DOUBLE_EQ(CTrackStrip::DialFromPan(64), 63.0 / 64.0);
    EXPECT_DOUBLE_EQ(CTrackStrip::DialFromPan(-65), -1.0);

    // The level is dial * 127, rounded to the nearest whole number. For example, 0.5 gives 63.5,
    // which becomes 64; 0.003 gives 0.381, which becomes 0; and 0.004 gives 0.508, which becomes
    // 1.
    struct Level {
        double dial;
        int level;
    };
    for (const Level& l : {Level{0.0, 0}, Level{1.0, 127}, Level{0.5, 64}, Level{0.003, 0}, Level{0.004, 1}})
        EXPECT_EQ(CTrackStrip::LevelFromDial(l.dial), l.level) << l.dial;
    for (int level : {0, 1, 64, 126, 127})
        EXPECT_EQ(CTrackStrip::LevelFromDial(CTrackStrip::DialFromLevel(level)), level);
    // A level above 127 is held to 127 before mapping, so it puts the dial at its end, 1.0.
    EXPECT_DOUBLE_EQ(CTrackStrip::DialFromLevel(200), 1.0);
}

// Modes 0 and 1 each have their own colour while the track is active. Both show the same third
// colour while it is inactive. Any other mode gives 0, whether the track is active or not.
TEST(TrackStripMappingTest, TheMeterColourFollowsModeAndActivity)
{
    EXPECT_EQ(CTrackStrip::MeterColor(0, true), 0x00FF00u);
    EXPECT_EQ(CTrackStrip::MeterColor(1, true), 0x0000FFu);
    EXPECT_EQ(CTrackStrip::MeterColor(0, false), 0x7D7D7Du);
    EXPECT_EQ(CTrackStrip::MeterColor(1, false), 0x7D7D7Du);
    EXPECT_EQ(CTrackStrip::MeterColor(2, true), 0u);
    EXPECT_EQ(CTrackStrip::MeterColor(3, false), 0u);
}

// The page is the visible width's share of the whole extent, and the position is x's share, both
// scaled to 32768 and rounded. For example, 740 of 7400 gives 3276.8, which becomes 3277, and 74
// of 7400 gives 327.68, which becomes 328. An extent of 0 gives 0 for both, with no division.
TEST(TrackListScrollTest, ThePageAndPositionCountOverTheWholeWidthOfTheStrips)
{
    struct Case {
        int x;
        int extent;
        int client;
        int page;
        int position;
    };
    const Case cases[] = {
        {0, 740, 370, 16384, 0},     // half shows
        {185, 740, 370, 16384, 8192},
        {0, 740, 740, 32767, 0},     // everything shows
        {0, 740, 1000, 32768, 0},    // more room than strips
        {74, 7400, 740, 3277, 328},
        {0, 0, 500, 0, 0},           // no strips
    };
    // The failure messages name the x, extent and client width of the case, so a failing row can
    // be told apart from the others.
    for (const Case& c : cases) {
        const CTrackList::ScrollInfo info = CTrackList::ScrollInfoFor(c.x, c.extent, c.client);
        EXPECT_EQ(info.page, c.page) << c.x << " of " << c.extent << " in " << c.client;
        EXPECT_EQ(info.position, c.position) << c.x << " of " << c.extent << " in " << c.client;
    }
    // ThumbToX maps a thumb value back to pixels over the same scale. For example, 16384 of 740 is
    // half, 370, and 32767 rounds up to the full 740.
    EXPECT_EQ(CTrackList::ThumbToX(16384, 740), 370);
    EXPECT_EQ(CTrackList::ThumbToX(32767, 740), 740);
    EXPECT_EQ(CTrackList::ThumbToX(0, 740), 0);
}

// ---- Strips in a list ---------------------------------------------------------------------

class TrackStripTest : public MixerTest {
protected:
    // The fixture has three tracks in the full layout (mode 2, which has every dial). The list is
    // two strips and 10 pixels wide, so the third strip lies partly out of view.
    void SetUp() override
    {
        // The base fixture's setup runs first, since the piece and its staves are made on the
        // document it sets up.
        MixerTest::SetUp();
        MakePiece(3, 4);
        list = std::make_unique<CTrackList>();
        list->SetStripMode(2);
        // The strip count is set before GetStrip is called, because the loop below fills the
        // strips that this call makes.
        list->SetTrackCount(3);
        for (int track = 1; track <= 3; ++track) {
            CTrackStrip* strip = list->GetStrip(track - 1);
            strip->SetTrackNumber(track);
            // Each strip gets a one-based track number and that track's staff. This is the binding
            // that the later calls to OnTrackUpdate and UpdateSelection rely on.
            strip->SetTrack(Staff(track));
        }
        // The height leaves 30 pixels under one strip for the horizontal scroll bar and the frame.
        list->resize(CTrackStrip::GetStripSize().width() * 2 + 10, CTrackStrip::GetStripSize().height() + 30);
        list->show();
        // As the mixer does with the states the frame hands it.
        states.forward = [this](long code, SCBase* state) {
            // Track states 3400 to 3411 go to the list, and selection states 1700 to 1704 refresh
            // the marks on the strips, the same ranges that CMixerWnd::OnUpdate routes.
            if (code >= 3400 && code <= 3411)
                list->OnTrackUpdate(code, dynamic_cast<SCTrack*>(state));
            else if (code >= 1700 && code <= 1704)
                list->UpdateSelection(&doc);
        };
    }
    // The list is released before the base teardown runs, because its strips hold staves of the
    // document that the base fixture tears down.
    void TearDown() override
    {
        list.reset();
        MixerTest::TearDown();
    }
    // Strips are counted from 0 and tracks from 1, so track n is strip n - 1.
    CTrackStrip* Strip(int track) { return list->GetStrip(track - 1); }
    void Click(CTrackStrip* strip, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The click lands one pixel in from the strip's top-left corner, on the strip itself
        // rather than on one of its controls.
        QTest::mouseClick(strip, Qt::LeftButton, modifiers, QPoint(1, 1));
    }
    // Tracks are listed in the order the document's selection holds them, one entry for each
    // selected element.
    std::vector<int> SelectedTracks()
    {
        std::vector<int> tracks;
        for (ECBase* element : doc.GetSelection())
            tracks.push_back(element->GetTrack());
        return tracks;
    }
    // The number of note events found below the staff of the given track.
    int Notes(int track)
    {
        ACFindEvents find;
        find.AddEvtType(EventId::Note);
        find.Apply(Staff(track));
        return find.GetEventCount();
    }

    // The states seen from the frame, which are handed to forward as they arrive. Take() empties
    // it, and Take(from, to) returns the states it has kept whose codes fall in that range.
    mixertest::StateRecord states;
    // Owned here so that TearDown can release it before the document goes away.
    std::unique_ptr<CTrackList> list;
};

// Layouts 0, 1 and 2 are mini, normal and full. A setter whose control is not in the layout leaves
// the getter at its default, 100 for volume and 0 for pan and reverb.
TEST_F(TrackStripTest, EachLayoutHasItsControlsAndSettersOfMissingControlsDoNothing)
{
    CTrackStrip mini(nullptr, 0, nullptr);
    EXPECT_EQ(mini.VolumeSlider(), nullptr);
    EXPECT_EQ(mini.Meter(), nullptr);
    EXPECT_EQ(mini.Dial(CTrackStrip::kPan), nullptr);
    mini.SetVolume(20);
    mini.SetPan(-30);
    mini.SetMeterLevel(1.0f, true);
    EXPECT_EQ(mini.GetVolume(), 100);
    EXPECT_EQ(mini.GetPan(), 0);
    const QSize miniSize = mini.size();

    // The normal layout has a fader and a meter but no effect dials.
    CTrackStrip normal(nullptr, 1, nullptr);
    ASSERT_NE(normal.VolumeSlider(), nullptr);
    ASSERT_NE(normal.Meter(), nullptr);
    EXPECT_EQ(normal.Dial(CTrackStrip::kReverb), nullptr);
    normal.SetReverb(90);
    EXPECT_EQ(normal.GetReverb(), 0);
    normal.SetVolume(20);
    // A volume of 20 puts the slider at 1 - 20/100 = 0.8.
    EXPECT_DOUBLE_EQ(normal.VolumeSlider()->GetValue(), 0.8);

    // The full layout has all four dials. The pan dial works in mode 1 while the chorus dial works
    // in mode 0.
    CTrackStrip full(nullptr, 2, nullptr);
    for (int id : {CTrackStrip::kPan, CTrackStrip::kChorus, CTrackStrip::kReverb, CTrackStrip::kModulation})
        EXPECT_NE(full.Dial(id), nullptr) << id;
    EXPECT_EQ(full.Dial(CTrackStrip::kPan)->GetMode(), 1);
    EXPECT_EQ(full.Dial(CTrackStrip::kChorus)->GetMode(), 0);
    // The strip size is that of the last strip made; the layouts grow in height only.
    EXPECT_EQ(CTrackStrip::GetStripSize(), full.size());
    // The strip size is shared by every strip and is set by the strip made last, which is why
    // CMixerWnd builds a throwaway strip of the new mode before it lays out.
    EXPECT_EQ(miniSize.width(), full.width());
    EXPECT_LT(miniSize.height(), normal.height());
    EXPECT_LT(normal.height(), full.height());
}

// Each state is applied synchronously to the piece, so the forward hook has already updated the
// strips by the time apply returns.
TEST_F(TrackStripTest, TrackStatesThatComeBackSetTheStripsOfTheirTracks)
{
    auto apply = [this](SCTrack* state) {
        state->SetSynchronous(1);
        state->Apply(doc.GetBaseEvent());
    };
    // Type 1 stands for a MIDI track and is the default. The lambda allocates each state with new
    // and passes it straight to apply.
    auto state = [](int code, int track, int value, int type = 1) {
        auto* made = new SCTrack(code);
        made->SetTrack(track);
        made->SetValue(value);
        made->SetTrackType(type);
        return made;
    };
    // A pan of 64 is held to 63 and -65 to -64. The dial of track 3 rests at its smallest angle.
    apply(state(3407, 2, 64));
    apply(state(3407, 3, -65));
    EXPECT_EQ(Strip(2)->GetPan(), 63);
    EXPECT_EQ(Strip(3)->GetPan(), -64);
    EXPECT_GT(Strip(2)->Dial(CTrackStrip::kPan)->GetAngle(), 320);
    EXPECT_EQ(Strip(3)->Dial(CTrackStrip::kPan)->GetAngle(), MCDial::kMinAngle);
    // Volume 150 is held to 100 and reverb 300 to 127. Chorus 40 and modulation 5 are kept as they
    // are.
    apply(state(3406, 1, 150));
    apply(state(3409, 1, 40));
    apply(state(3410, 1, 300));
    apply(state(3411, 1, 5));
    EXPECT_EQ(Strip(1)->GetVolume(), 100);
    EXPECT_EQ(Strip(1)->GetChorus(), 40);
    EXPECT_EQ(Strip(1)->GetReverb(), 127);
    EXPECT_EQ(Strip(1)->GetModulation(), 5);
    // A wave track's state is none of the strips'.
    apply(state(3406, 1, 10, 2));
    EXPECT_EQ(Strip(1)->GetVolume(), 100);

    // Mode: record on one track, play on every other.
    Strip(1)->SetMode(1);
    // A mode state of 1 for track 3 puts every other strip back to 0, and track 3's meter takes
    // the record colour.
    apply(state(3402, 3, 1));
    EXPECT_EQ(Strip(1)->GetMode(), 0);
    EXPECT_EQ(Strip(3)->GetMode(), 1);
    EXPECT_EQ(Strip(3)->Meter()->GetLitColor(), CTrackStrip::kRecordColor);

    // Lists may name tracks without a strip (a staff just added, a stale state): those are
    // passed over.
    auto* active = state(3403, 0, 0);
    // Tracks 9 and -2 have no strip, so only track 1 is switched off and track 2 on. An inactive
    // strip's meter shows the silent colour.
    for (int track : {1, 9, -2})
        active->AddOffTrack(track);
    active->AddOnTrack(2);
    apply(active);
    EXPECT_EQ(Strip(1)->IsActive(), 0);
    EXPECT_EQ(Strip(2)->IsActive(), 1);
    EXPECT_EQ(Strip(1)->Meter()->GetLitColor(), CTrackStrip::kSilentColor);
    // Track 40 in the on list has no strip and is passed over, as in the list above.
    auto* modes = state(3404, 0, 0);
    modes->AddOffTrack(3);
    modes->AddOnTrack(2);
    modes->AddOnTrack(40);
    apply(modes);
    EXPECT_EQ(Strip(2)->GetMode(), 1);
    EXPECT_EQ(Strip(3)->GetMode(), 0);
    // Only track 3 of 3, 100 and 0 has a strip. Track 1 is not named in the list and stays
    // unmuted.
    auto* mutes = state(3405, 0, 0);
    for (int track : {3, 100, 0})
        mutes->AddMuteTrack(track);
    apply(mutes);
    EXPECT_EQ(Strip(3)->IsMute(), 1);
    EXPECT_EQ(Strip(1)->IsMute(), 0);
}

// The click routes MIDI thru to device 0 and to channel track - 1, so track 1 takes channel 0,
// replacing the 1 and 15 set before it, and track 3 takes channel 2.
TEST_F(TrackStripTest, AClickSelectsTheTrackAndRoutesMidiThruToIt)
{
    MemoryDevices devices;
    devices.Wavegate().ConnectMidiThru(1, 15);
    Click(Strip(1));
    EXPECT_EQ(SelectedTracks(), std::vector<int>{1});
    EXPECT_TRUE(Strip(1)->IsSelected());
    EXPECT_EQ(devices.Wavegate().GetMidiThruDevice(), 0);
    EXPECT_EQ(devices.Wavegate().GetMidiThruChannel(), 0);

    Click(Strip(3), Qt::ControlModifier);
    EXPECT_EQ(SelectedTracks(), (std::vector<int>{1, 3}));
    EXPECT_EQ(devices.Wavegate().GetMidiThruChannel(), 2);

    // Ctrl on a selected strip takes its track out and leaves the routing alone.
    devices.Wavegate().ConnectMidiThru(1, 9);
    // A Ctrl-click on a strip that is already selected only deselects it, so the routing set just
    // before stays at device 1, channel 9.
    Click(Strip(1), Qt::ControlModifier);
    EXPECT_EQ(SelectedTracks(), std::vector<int>{3});
    EXPECT_FALSE(Strip(1)->IsSelected());
    EXPECT_EQ(devices.Wavegate().GetMidiThruDevice(), 1);
    EXPECT_EQ(devices.Wavegate().GetMidiThruChannel(), 9);

    // With the automatic routing off a click only selects.
    SaveIntPreference("Sequencer\\Midi\\Thru", "AutoSetSelect", 0);
    Click(Strip(2));
    EXPECT_EQ(SelectedTracks(), std::vector<int>{2});
    EXPECT_EQ(devices.Wavegate().GetMidiThruChannel(), 9);

    // A click beside the strips clears the selection.
    const int besideX = CTrackStrip::GetStripSize().width() * 3 + 5;
    list->resize(besideX + 40, list->height());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(besideX, 5));
    EXPECT_TRUE(SelectedTracks().empty());
    EXPECT_FALSE(Strip(2)->IsSelected());
}

// A track starts without a name text. The first rename adds one, of text type 3, as a single
// undoable step named "Change Track Name".
TEST_F(TrackStripTest, ARenameIsOneUndoableStepThatAddsTheNameWhereThereIsNone)
{
    ASSERT_EQ(TrackData(2)->GetTrackName(), nullptr);
    MCStaticEdit* name = Strip(2)->NameEdit();
    // Only a selected strip's name can be edited.
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_FALSE(name->IsEditing());
    Click(Strip(2));
    QTest::mouseClick(name, Qt::LeftButton);
    ASSERT_TRUE(name->IsEditing());
    QTest::keyClicks(name, "Cello");
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_NE(TrackData(2)->GetTrackName(), nullptr);
    EXPECT_EQ(TrackData(2)->GetTrackName()->GetText(), "Cello");
    EXPECT_EQ(TrackData(2)->GetTrackName()->GetTextType(), 3);
    EXPECT_TRUE(doc.IsModified());
    const int steps = doc.GetBaseEvent()->GetUndoCount();
    std::string undo;
    doc.GetBaseEvent()->GetUndoString(undo, 0);
    EXPECT_EQ(undo, "Change Track Name");

    // Each later rename adds exactly one more step to the undo list.
    QTest::mouseClick(name, Qt::LeftButton);
    name->selectAll();
    QTest::keyClicks(name, "Viola");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(TrackData(2)->GetTrackName()->GetText(), "Viola");
    EXPECT_EQ(doc.GetBaseEvent()->GetUndoCount(), steps + 1);

    // Undoing twice goes back through both renames: first to "Cello", then to having no name text
    // at all.
    doc.GetBaseEvent()->Undo(1);
    EXPECT_EQ(TrackData(2)->GetTrackName()->GetText(), "Cello");
    doc.GetBaseEvent()->Undo(1);
    EXPECT_EQ(TrackData(2)->GetTrackName(), nullptr);

    // Leaving the name unchanged makes no step.
    doc.GetBaseEvent()->Redo(1);
    Strip(2)->SetTrackName("Cello");
    const int count = doc.GetBaseEvent()->GetUndoCount();
    const int index = doc.GetBaseEvent()->GetUndoIndex();
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_End);
    // Confirming the text without changing it leaves both the undo count and the undo index where
    // they were.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(doc.GetBaseEvent()->GetUndoCount(), count);
    EXPECT_EQ(doc.GetBaseEvent()->GetUndoIndex(), index);
}

// When a name is too wide for the strip, the start of the name is shown. A point 4 pixels in from
// the left maps to cursor position 0.
TEST_F(TrackStripTest, ANameWiderThanTheStripShowsItsBeginning)
{
    const QString wide = "Second violins of the chamber orchestra";
    MCStaticEdit* name = Strip(1)->NameEdit();
    ASSERT_GT(name->fontMetrics().horizontalAdvance(wide), name->width());
    Strip(1)->SetTrackName(wide.toStdString());
    // grab() paints the edit, so that its text layout is in place before cursorPositionAt is
    // asked.
    name->grab();
    EXPECT_EQ(name->cursorPositionAt(QPoint(4, name->height() / 2)), 0);
}

// The hooked popup menu chooses Clear straight away. Clearing removes track 1's notes only, as one
// step named "Clear Track".
TEST_F(TrackStripTest, ClearTrackRemovesTheTracksNotesInOneStepAndNothingLeftMakesNoStep)
{
    ASSERT_EQ(Notes(1), 4);
    const int before = doc.GetBaseEvent()->GetUndoCount();
    plat::ui::ModalHooks::Hooks hooks;
    hooks.popupMenu = [](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* action : menu.actions()) {
            if (action->data().toUInt() == CTrackStrip::kClearCommand)
                return action;
        }
        return nullptr;
    };
    const plat::ui::ModalHooks::Scoped scope(hooks);
    // The event is sent directly to strip 1 and carries the strip's own point mapped to the
    // screen, so the menu belongs to that strip.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(1, 1), Strip(1)->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(Strip(1), &menu);
    EXPECT_EQ(Notes(1), 0);
    EXPECT_EQ(Notes(2), 4);
    EXPECT_EQ(doc.GetBaseEvent()->GetUndoCount(), before + 1);
    std::string undo;
    doc.GetBaseEvent()->GetUndoString(undo, 0);
    EXPECT_EQ(undo, "Clear Track");
    EXPECT_TRUE(doc.IsModified());

    // A second Clear, with no notes left, adds no step. A single Undo then brings back all 4
    // notes.
    Strip(1)->onCommand(CTrackStrip::kClearCommand);
    EXPECT_EQ(doc.GetBaseEvent()->GetUndoCount(), before + 1);
    doc.GetBaseEvent()->Undo(1);
    EXPECT_EQ(Notes(1), 4);
}

// Take() empties the record first, so that only the states sent by the click are seen.
TEST_F(TrackStripTest, TheStateButtonsSendMuteSoloAndModeAndShowWhatComesBack)
{
    CTrackState* buttons = Strip(2)->TrackState();
    states.Take();
    QTest::mouseClick(buttons->Button(CTrackState::kMute), Qt::LeftButton);
    EXPECT_EQ(TrackData(2)->IsMuted(), 1);
    EXPECT_TRUE(doc.IsModified());
    // A mute click sends code 3400 for track 2 with value 1. What the strip shows comes from the
    // sequence's own states, which report the muted track as inactive and silent.
    const std::vector<SeenState> sent = states.Take(3400, 3400);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().track, 2);
    EXPECT_EQ(sent.front().value, 1);
    // The sequence's own states come back: the muted track is silent.
    EXPECT_EQ(Strip(2)->IsMute(), 1);
    EXPECT_EQ(Strip(2)->IsActive(), 0);
    EXPECT_EQ(Strip(2)->Meter()->GetLitColor(), CTrackStrip::kSilentColor);

    // Solo on another track; Reset All from its menu takes both off.
    QTest::mouseClick(Strip(3)->TrackState()->Button(CTrackState::kSolo), Qt::LeftButton);
    EXPECT_EQ(TrackData(3)->IsSoloed(), 1);
    Strip(1)->onCommand(CTrackStrip::kResetAllCommand);
    EXPECT_EQ(TrackData(2)->IsMuted(), 0);
    EXPECT_EQ(TrackData(3)->IsSoloed(), 0);
    EXPECT_EQ(Strip(2)->IsMute(), 0);
    EXPECT_EQ(Strip(3)->IsSolo(), 0);

    // The mode shows only what comes back.
    states.Take();
    // A mode click sends exactly one 3402 state, and the button shows the value that comes back.
    QTest::mouseClick(buttons->Button(CTrackState::kMode), Qt::LeftButton);
    const std::vector<SeenState> mode = states.Take(3402, 3402);
    ASSERT_EQ(mode.size(), 1u);
    EXPECT_EQ(mode.front().track, 2);
    EXPECT_EQ(mode.front().value, 1);
    EXPECT_EQ(Strip(2)->GetMode(), 1);
    EXPECT_EQ(buttons->Button(CTrackState::kMode)->GetButtonState(), 1);

    // While the sequence records, the mode button sends nothing and stays as it was.
    doc.GetSequence()->AddState(CSequence::stateRecording);
    QTest::mouseClick(buttons->Button(CTrackState::kMode), Qt::LeftButton);
    EXPECT_TRUE(states.Take(3402, 3402).empty());
    EXPECT_EQ(buttons->Button(CTrackState::kMode)->GetButtonState(), 1);
    doc.GetSequence()->ClearState(CSequence::stateRecording);

    // Setting what is shown changes nothing.
    buttons->SetMute(0);
    EXPECT_EQ(buttons->Button(CTrackState::kMute)->GetButtonState(), 0);
    buttons->SetMute(1);
    EXPECT_EQ(buttons->IsMute(), 1);
}

// Strip 1 is muted before the menu opens, so the first entry shows checked and the rest do not.
// Separators are left out of the list the hook records.
TEST_F(TrackStripTest, TheMenuShowsMuteAndSoloAsTheStripDoesAndSelectAllTakesEveryTrack)
{
    Strip(1)->SetMute(1);
    std::vector<std::pair<uint32_t, bool>> shown;
    uint32_t pick = CTrackStrip::kSelectAllCommand;
    plat::ui::ModalHooks::Hooks hooks;
    // The hook records each entry's id and check mark, and returns the entry whose id equals pick,
    // or null if there is none.
    hooks.popupMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
        QAction* picked = nullptr;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator())
                continue;
            shown.emplace_back(action->data().toUInt(), action->isChecked());
            if (action->data().toUInt() == pick)
                picked = action;
        }
        return picked;
    };
    const plat::ui::ModalHooks::Scoped scope(hooks);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(Strip(1), &menu);
    const std::vector<std::pair<uint32_t, bool>> expected = {
        {37120, true}, {37121, false}, {37122, false}, {37125, false}, {37126, false}};
    EXPECT_EQ(shown, expected);
    // Select All selects all three tracks and marks every strip selected.
    EXPECT_EQ(SelectedTracks(), (std::vector<int>{1, 2, 3}));
    for (int track = 1; track <= 3; ++track)
        EXPECT_TRUE(Strip(track)->IsSelected()) << track;

    // Mute from the menu sends the opposite of what shows.
    pick = CTrackStrip::kMuteCommand;
    states.Take();
    // The same event object is sent a second time; the hook now picks Mute.
    QApplication::sendEvent(Strip(1), &menu);
    const std::vector<SeenState> sent = states.Take(3400, 3400);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().value, 0);
}

TEST_F(TrackStripTest, ControlsOfTheStripSendTheirTrackStatesAndTipsComeFromTheMixer)
{
    states.Take();
    MCSlider* volume = Strip(1)->VolumeSlider();
    // This is the slider point for position 0.25, which gives volume (1 - 0.25) * 100 = 75 and
    // stores gain 0.75.
    const QPoint top = volume->Value2XY(0.25, false);
    QTest::mouseClick(volume, Qt::LeftButton, Qt::NoModifier, top);
    std::vector<SeenState> sent = states.Take(3406, 3406);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().value, 75);
    EXPECT_FLOAT_EQ(TrackData(1)->GetTrackGain(), 0.75f);

    MCDial* pan = Strip(3)->Dial(CTrackStrip::kPan);
    pan->setFocus();
    // Home turns the pan dial to its end, giving pan -64, stored as -1.0. processEvents lets any
    // posted work finish before the record is read.
    QTest::keyClick(pan, Qt::Key_Home);
    QApplication::processEvents();
    sent = states.Take(3407, 3407);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().track, 3);
    EXPECT_EQ(sent.back().value, -64);
    EXPECT_FLOAT_EQ(TrackData(3)->GetTrackPan(), -1.0f);

    // The tooltip texts are looked up in the Mixer module's resources while this switch is in
    // scope.
    const plat::Resources::ModuleSwitch own("Mixer");
    EXPECT_EQ(tooltips::ToolTipText(5152).value_or(""), "Mute");
    EXPECT_EQ(tooltips::ToolTipText(5154).value_or(""), "Toggle play/record");
    EXPECT_EQ(tooltips::ToolTipText(5157).value_or(""), "Pan");
}

// Each case starts from an unmodified document. The cases run in order and build on each other:
// solo is switched on and off again, and Reset All clears the mute and solo set by the earlier
// cases.
TEST_F(TrackStripTest, EveryChangeTheUserMakesToATracksMixLeavesThePieceToBeSaved)
{
    // Gives the dial focus so it takes the key press, then lets any posted work finish.
    auto key = [this](int track, int dial, Qt::Key pressed) {
        MCDial* control = Strip(track)->Dial(dial);
        control->setFocus();
        QTest::keyClick(control, pressed);
        QApplication::processEvents();
    };
    const struct {
        const char* change;
        std::function<void()> make;
        std::function<bool()> kept;
    } cases[] = {
        {"volume fader",
         [this] {
             MCSlider* volume = Strip(1)->VolumeSlider();
             QTest::mouseClick(volume, Qt::LeftButton, Qt::NoModifier, volume->Value2XY(0.25, false));
         },
         [this] { return TrackData(1)->GetTrackGain() == 0.75f; }},
        {"pan knob", [&] { key(2, CTrackStrip::kPan, Qt::Key_Home); },
         [this] { return TrackData(2)->GetTrackPan() == -1.0f; }},
        {"chorus knob", [&] { key(2, CTrackStrip::kChorus, Qt::Key_End); },
         [this] { return TrackData(2)->GetTrackChorus() == 1.0f; }},
        {"reverb knob", [&] { key(3, CTrackStrip::kReverb, Qt::Key_End); },
         [this] { return TrackData(3)->GetTrackReverb() == 1.0f; }},
        {"modulation knob", [&] { key(3, CTrackStrip::kModulation, Qt::Key_End); },
         [this] { return TrackData(3)->GetTrackModulation() == 1.0f; }},
        {"mute from the menu", [this] { Strip(1)->onCommand(CTrackStrip::kMuteCommand); },
         [this] { return TrackData(1)->IsMuted() == 1; }},
        {"solo from the menu", [this] { Strip(2)->onCommand(CTrackStrip::kSoloCommand); },
         [this] { return TrackData(2)->IsSoloed() == 1; }},
        {"solo button", [this] { QTest::mouseClick(Strip(3)->TrackState()->Button(CTrackState::kSolo), Qt::LeftButton); },
         [this] { return TrackData(3)->IsSoloed() == 1; }},
        {"solo button again",
         [this] { QTest::mouseClick(Strip(3)->TrackState()->Button(CTrackState::kSolo), Qt::LeftButton); },
         [this] { return TrackData(3)->IsSoloed() == 0; }},
        {"Reset All", [this] { Strip(3)->onCommand(CTrackStrip::kResetAllCommand); },
         [this] { return TrackData(1)->IsMuted() == 0 && TrackData(2)->IsSoloed() == 0; }},
    };
    // Each change must store its value in the track data and must set the document's modified
    // flag.
    for (const auto& c : cases) {
        doc.SetModifiedFlag(0);
        c.make();
        EXPECT_TRUE(c.kept()) << c.change;
        EXPECT_TRUE(doc.IsModified()) << c.change;
    }

    // Reset All with nothing muted or soloed changes nothing to save.
    doc.SetModifiedFlag(0);
    Strip(1)->onCommand(CTrackStrip::kResetAllCommand);
    EXPECT_FALSE(doc.IsModified());
}

// With 12 strips the extent is 12 strip widths. A line is one strip, and a page is five.
TEST_F(TrackStripTest, TheListScrollsByStripsAndPagesOfFiveAndKeepsItsBarWhenAllShows)
{
    const int width = CTrackStrip::GetStripSize().width();
    list->SetTrackCount(12);
    EXPECT_EQ(list->GetExtent().width(), 12 * width);
    EXPECT_EQ(list->GetLineStep(), width);
    EXPECT_EQ(list->GetPageStep(), 5 * width);
    list->UpdateScrollRange();
    QScrollBar* bar = list->horizontalScrollBar();
    EXPECT_TRUE(bar->isEnabled());
    // After one step right, the list scrolls by one strip width, so strip index 1 sits at the
    // viewport's left edge.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(list->GetScrollPosition().x(), width);
    EXPECT_EQ(list->GetStrip(1)->x(), 0);
    // A page adds 5 widths to the one already scrolled, which makes 6 in all.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(list->GetScrollPosition().x(), 6 * width);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    // The furthest scroll leaves the last strip at the right edge: the whole extent less the
    // viewport's width.
    const int last = 12 * width - list->viewport()->width();
    EXPECT_EQ(list->GetScrollPosition().x(), last);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(list->GetScrollPosition().x(), last - 5 * width);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(list->GetScrollPosition().x(), 0);

    // Fewer strips than room: the list goes back to the origin and the bar stays, disabled.
    list->SetTrackCount(1);
    list->UpdateScrollRange();
    EXPECT_EQ(list->GetScrollPosition().x(), 0);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isEnabled());
    list->RemoveAllStrips();
    EXPECT_EQ(list->GetStripCount(), 0);
    EXPECT_FALSE(bar->isEnabled());
}

}  // namespace
