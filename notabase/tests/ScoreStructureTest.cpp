/*
 * Tests how a performance's conductor keeps its structure: the conductor staff made on first use,
 * the table of staves and wave tracks whose places are also the track numbers of what they hold,
 * the bar tables with a measure per staff for each bar, and the tempo and meter maps. Pieces are
 * built through the ScoreTest fixture's m_performance, m_conductor and helpers, or with CCAddTrack
 * and CCRemoveTrack commands applied synchronously. plat::RefPtr holds objects through their
 * removal so they can still be inspected. trackOrder reduces the conductor's children to (event
 * id, track) pairs, so order and numbering are checked in one expectation.
 */
#include "notabase/actions/ACFindEvents.h"
#include "notabase/commands/CCAddTrack.h"
#include "notabase/commands/CCRemoveTrack.h"
#include "notabase/model/ECMeter.h"
#include "notabase/model/ECMeterEnv.h"
#include "notabase/model/ECTempo.h"
#include "notabase/model/ECTempoEnv.h"
#include "notabase/score/ECConductorMeasure.h"
#include "notabase/score/ECMeasure.h"
#include "notabase/score/ECStaff.h"
#include "notabase/score/ECWaveTrack.h"
#include "notabase/tests/ScorePiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Returns a new meter at the given time for a meter map to take with AddChild; the third
// constructor argument is 255 in every call here.
ECMeter* meterAt(float time, unsigned char numerator, unsigned char denominator)
{
    auto* meter = new ECMeter(numerator, denominator, 255);
    MCTime t(time);
    meter->SetTime(&t);
    return meter;
}

// Collects the track of each element in list order, so a listing can be compared with an expected
// vector.
std::vector<int> tracksOf(MCEventList& list)
{
    std::vector<int> tracks;
    for (ECBase* element : list)
        tracks.push_back(element->GetTrack());
    return tracks;
}

std::vector<float> timesOf(MCEventList& list)
{
    std::vector<float> times;
    for (ECBase* element : list)
        times.push_back(element->GetTime()->GetSeconds());
    return times;
}

// The child list of the conductor as event ids with track numbers.
std::vector<std::pair<int, int>> trackOrder(ECConductor& conductor)
{
    std::vector<std::pair<int, int>> order;
    for (ECBase* child : *conductor.GetChildren())
        order.emplace_back(child->GetEventId(), child->GetTrack());
    return order;
}

class ScoreStructureTest : public ScoreTest {};

}  // namespace

TEST_F(ScoreStructureTest, TheConductorStaffIsMadeOnFirstUse)
{
    // A fresh conductor has no children and reports no staves, because the conductor staff only
    // appears on the first GetConductorStaff call.
    EXPECT_TRUE(m_conductor->GetChildren()->IsEmpty());
    EXPECT_EQ(m_performance->GetConductor(), m_conductor);
    EXPECT_EQ(m_conductor->GetMaxTrackNumber(ECConductor::staffTrack), 0);
    ECConductorStaff* staff = m_conductor->GetConductorStaff();
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(m_conductor->GetChildren()->GetHead(), staff);
    EXPECT_EQ(staff->GetVoice(), 14);
    EXPECT_EQ(staff->GetTrack(), 0);
    EXPECT_EQ(*staff->GetTime(), MCTime::TimeZero());
    EXPECT_EQ(staff->GetConductor(), m_conductor);
    // A second call returns the same staff without adding another child, so the count stays 1.
    EXPECT_EQ(m_conductor->GetConductorStaff(), staff) << "once";
    EXPECT_EQ(m_conductor->GetChildren()->GetCount(), 1);

    EXPECT_EQ(m_conductor->GetMaxTrackNumber(ECConductor::conductorTrack), 1);
    EXPECT_EQ(m_conductor->GetMaxTrackNumber(7), 0);
    // The conductor track is answered with the conductor staff whatever number is asked, here 5.
    EXPECT_EQ(m_conductor->GetTrack(ECConductor::conductorTrack, 5, 0), staff);
    EXPECT_EQ(m_conductor->GetTrackNumber(ECConductor::conductorTrack, nullptr), 0);
    // The conductor staff is number 0 of its own table, and numbers past the last staff or below 0
    // give null.
    EXPECT_EQ(staff->GetStaffNumber(staff), 0);
    EXPECT_EQ(staff->GetStaff(0, 0), staff);
    EXPECT_EQ(staff->GetStaff(1, 0), nullptr);
    EXPECT_EQ(staff->GetStaff(-1, 1), nullptr) << "no number below 0 makes a staff";
}

TEST_F(ScoreStructureTest, ThePerformanceAnswersItsConductorAsTheConductorClass)
{
    // An element that only reports the conductor's id is found, but is no conductor.
    ECPerformance other;
    // The id lookup finds the TEConductor, but GetConductor also checks the class and so returns
    // null.
    other.AddChild(new TEConductor, 0);
    EXPECT_NE(other.FindConductor(), nullptr);
    EXPECT_EQ(other.GetConductor(), nullptr);
    // A conductor that left its performance looks for it again.
    auto* loose = new ECConductor;
    // keep holds a reference, so the conductor can be taken out of other and added to third.
    plat::RefPtr<ECConductor> keep(loose);
    other.AddChild(loose, 0);
    EXPECT_EQ(loose->GetPerformance(), &other);
    other.RemoveChild(loose, 0);
    ECPerformance third;
    third.AddChild(loose, 0);
    EXPECT_EQ(loose->GetPerformance(), &third);
}

TEST_F(ScoreStructureTest, AConductorMovedToAnotherPerformanceAppliesItsCommandsThere)
{
    ECConductorStaff& cs = conductorStaff();
    plat::RefPtr<ECConductor> keep(m_conductor);
    // cs was fetched before the move, so it belongs to the conductor that moves.
    m_performance->RemoveChild(m_conductor, 0);
    auto* other = new ECPerformance;
    // other gets a manual Ref here and goes to releasePiece at the end, after the conductor is
    // back in m_performance.
    other->Ref();
    other->AddChild(m_conductor, 0);
    EXPECT_EQ(cs.GetPerformance(), other);
    EXPECT_NE(cs.GetTempoEnv(), nullptr) << "made by a command of the performance it is in now";
    other->RemoveChild(m_conductor, 0);
    m_performance->AddChild(m_conductor, 0);
    releasePiece(other);
}

TEST_F(ScoreStructureTest, TracksStandInNumberOrder)
{
    addStaves(3);
    ECConductorStaff& staff = conductorStaff();
    ASSERT_EQ(staff.GetMaxStaffNumber(), 3);
    // Each command is made synchronous before Apply, so its changes are in place when the next
    // lines check them.
    auto* added = new CCAddTrack;
    added->AddWaveTrack(2);
    added->SetSynchronous(1);
    added->Apply(m_performance);
    // A staff placed first: the conductor's children follow the new numbers.
    auto* front = new CCAddTrack(new ECStaff(1), 1);
    front->SetSynchronous(1);
    front->Apply(m_performance);
    using P = std::pair<int, int>;
    // The four staves come in number order, with the type-1 staff put first at 1 and the three
    // earlier staves moved from 1..3 to 2..4. Both wave tracks follow all the staves.
    EXPECT_EQ(trackOrder(*m_conductor),
              (std::vector<P>{{17, 0}, {55, 1}, {55, 2}, {55, 3}, {55, 4}, {71, 1}, {71, 2}}));
    EXPECT_EQ(staff.GetStaff(1, 0)->GetStaffType(), 1);
    EXPECT_EQ(m_conductor->GetTrackNumber(ECConductor::staffTrack, staff.GetStaff(4, 0)), 4);
}

TEST_F(ScoreStructureTest, InsertingAndRemovingAStaffRenumbersTheStavesAndWhatTheyHold)
{
    addStaves(3);
    // Bars here are 4 seconds long, so bars up to 8 start at 0 and 4, as the inserted staff's
    // measure times show.
    addBarsUpTo(8.0f);
    for (int s = 1; s <= 3; ++s)
        addNote(s, 1.0f + s);
    ECConductorStaff& cs = conductorStaff();
    std::vector<ECStaff*> before{cs.GetStaff(1, 0), cs.GetStaff(2, 0), cs.GetStaff(3, 0)};

    auto* inserted = new ECStaff;
    plat::RefPtr<ECStaff> keep(inserted);
    // Inserting at 1 shifts the three staves to 2..4. The loop checks that every event under each
    // staff, not just the staff itself, carries the new track number.
    EXPECT_EQ(cs.InsertStaff(inserted, 1), 1);
    EXPECT_EQ(cs.GetStaff(1, 0), inserted);
    for (int s = 0; s < 3; ++s) {
        ECStaff* old = before[static_cast<size_t>(s)];
        EXPECT_EQ(cs.GetStaffNumber(old), s + 2);
        ACFindEvents all;
        all.Apply(old);
        for (ECBase* element : all.GetEvents())
            EXPECT_EQ(element->GetTrack(), s + 2) << element->runtimeClass()->name;
        EXPECT_EQ(cs.GetMeasure(s + 2, 1)->GetParents()->GetHead(), old) << "the bars follow their staves";
    }
    // The new staff got a measure for each bar, at the bars' times, on its track.
    ASSERT_EQ(inserted->GetChildren()->GetCount(), 2);
    EXPECT_EQ(timesOf(*inserted->GetChildren()), (std::vector<float>{0.0f, 4.0f}));
    EXPECT_EQ(cs.GetMeasure(1, 2), inserted->GetChildren()->GetTail());
    EXPECT_EQ(inserted->GetChildren()->GetTail()->GetTrack(), 1);

    // Removal takes the staff out of its parents and shifts the others, with their measures, back
    // to 1..3.
    cs.RemoveStaff(inserted);
    EXPECT_EQ(inserted->GetParents()->GetCount(), 0);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(cs.GetStaffNumber(before[static_cast<size_t>(s)]), s + 1);
        EXPECT_EQ(before[static_cast<size_t>(s)]->GetChildren()->GetHead()->GetTrack(), s + 1);
        EXPECT_EQ(cs.GetMeasure(s + 1, 2)->GetParents()->GetHead(), before[static_cast<size_t>(s)]);
    }
    EXPECT_EQ(inserted->GetChildren()->GetCount(), 2) << "a removed staff keeps its measures";
    // The removed staff still owns its two measures, so they are cleared here.
    inserted->RemoveChildren(1);

    // Outside 1 .. count + 1 a staff goes last.
    EXPECT_EQ(cs.InsertStaff(new ECStaff, 0), 4);
    EXPECT_EQ(cs.InsertStaff(new ECStaff, 9), 5);
}

// A grand staff inserted comes into the staff groups as a group of its own (kind 1), a plain
// staff as a single staff (kind 2), and grouping decides from those kinds: a group of kind 1
// may not take in a grand staff, one of kind 2 may, and the grand staff stays a group of the
// secondary table.
TEST_F(ScoreStructureTest, AGrandStaffInsertedIsRegisteredAsAGroupOfItsOwn)
{
    addStaves(3);
    ECConductorStaff& cs = conductorStaff();
    auto* grand = new ECStaff(1);
    plat::RefPtr<ECStaff> keep(grand);
    ASSERT_EQ(cs.InsertStaff(grand, 2), 2);
    ASSERT_EQ(cs.InsertStaff(new ECStaff, 5), 5);
    // Returns the kind of the entry in use that covers exactly the given staff, or -1 when there
    // is none.
    const auto kindOf = [](const MCGroup::Table& table, int staff) {
        for (const MCGroup::tag_group& entry : table) {
            if (entry.inUse() && entry.first() == staff && entry.last() == staff)
                return entry.kind();
        }
        return -1;
    };
    const MCGroup& groups = cs.GetGroup();
    EXPECT_EQ(kindOf(groups.GetPrimaryGroup(), 2), MCGroup::kindGroup);
    for (const int staff : {1, 3, 4, 5})
        EXPECT_EQ(kindOf(groups.GetPrimaryGroup(), staff), MCGroup::kindSingle) << "staff " << staff;

    int id = -1;
    // A refused grouping returns 0. A successful one returns 1 and sets id, which GetGroupInfo
    // then reads back.
    EXPECT_EQ(cs.GroupStaves(1, 3, MCGroup::kindGroup, id), 0) << "a group of kind 1 over the grand staff";
    ASSERT_EQ(cs.GroupStaves(1, 3, MCGroup::kindSingle, id), 1);
    int first = 0, last = 0, kind = 0;
    ASSERT_EQ(cs.GetGroupInfo(id, first, last, kind), 1);
    EXPECT_EQ(std::vector<int>({first, last, kind}), std::vector<int>({1, 3, MCGroup::kindSingle}));
    EXPECT_EQ(kindOf(groups.GetSecondaryGroup(), 2), MCGroup::kindGroup) << "the grand staff stays a group";
}

TEST_F(ScoreStructureTest, OnlyTheStavesThatMoveAreRenumbered)
{
    addStaves(3);
    ECConductorStaff& cs = conductorStaff();
    // A staff the conductor holds outside its table has no place among the staves: no insertion
    // or removal moves it.
    auto* outside = new ECStaff;
    // Track 7 with only three staves: the conductor holds this staff as a child, but the staff
    // table has no place for it.
    outside->SetVoiceTrack(14, 7);
    m_conductor->AddChild(outside, 1);
    ECStaff* last = cs.GetStaff(3, 0);

    auto* front = new ECStaff;
    plat::RefPtr<ECStaff> keep(front);
    EXPECT_EQ(cs.InsertStaff(front, 1), 1);
    EXPECT_EQ(last->GetTrack(), 4);
    EXPECT_EQ(outside->GetTrack(), 7);
    cs.RemoveStaff(front);
    EXPECT_EQ(last->GetTrack(), 3);
    EXPECT_EQ(outside->GetTrack(), 7);

    // Staves appended one after another keep the children in order, the unknown staff last.
    addStaves(2);
    using P = std::pair<int, int>;
    // The two appended staves become 4 and 5 and are placed before the track-7 staff.
    EXPECT_EQ(trackOrder(*m_conductor), (std::vector<P>{{17, 0}, {55, 1}, {55, 2}, {55, 3}, {55, 4}, {55, 5}, {55, 7}}));
}

// Staves taken out together end as taking them out one after another leaves them, every element
// of every staff, kept or taken out, with the same number: random pieces whose notes may also
// stand under a measure of another staff (so the last staff walked decides their number), some
// on every track, on track 0 or on none, and some whose staves' own numbers are not their
// places; random staves taken out in a random order, a staff named twice, or one outside the
// table.
TEST_F(ScoreStructureTest, StavesTakenOutTogetherEndAsTakenOutOneAfterAnother)
{
    // A fixed seed makes every trial the same on each run, so a failure can be replayed.
    std::mt19937 random(5150);
    // below(count) draws uniformly from 0 .. count - 1, so count must be at least 1.
    const auto below = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        // Each trial has 2 to 10 staves.
        const int staves = 2 + below(9);
        auto* piece = new ECPerformance;
        plat::RefPtr<ECPerformance> owner(piece);
        piece->AddChild(new ECConductor, 0);
        auto* add = new CCAddTrack;
        add->AddMidiTrack(0, staves);
        add->SetSynchronous(1);
        add->Apply(piece);
        ECConductor* conductor = piece->GetConductor();
        // Bars are made here up to 11 seconds. The GetMeasure calls below pass 0, 0, which gives
        // null when no bar exists, so they rely on these bars being there.
        conductor->GetConductorStaff()->GetConductorMeasureAtTime(MCTime(11.0f), 1, 1);
        for (int note = 0; note < 4 * staves; ++note) {
            const int staff = 1 + below(staves);
            const MCTime time(float(below(12)));
            auto* element = new CountedNote(time.GetSeconds());
            const int word = below(8);
            // Out of eight draws, 0 puts the note on track 0, 1 on track 2046 and 2 on noTrack;
            // the other five give it its own staff's number.
            element->SetVoiceTrack(0, word == 0 ? 0 : word == 1 ? 2046 : word == 2 ? MCVoiceTrack::noTrack : staff);
            conductor->GetMeasure(staff, time, 0, 0)->AddChild(element, 1);
            // In a third of cases the same note is also put under a measure of a random staff,
            // which may be its own.
            if (below(3) == 0)
                conductor->GetMeasure(1 + below(staves), time, 0, 0)->AddChild(element, 1);
        }
        // In a quarter of trials one staff's own track word is set to a random number, so the word
        // no longer matches the staff's place.
        if (below(4) == 0)
            conductor->GetConductorStaff()->GetStaff(1 + below(staves), 0)->SetVoiceTrack(14, 1 + below(staves));
        // The copy is made by storing and loading, and it must match the piece before any removal.
        // Any difference afterwards therefore comes from RemoveStaves against repeated
        // RemoveStaff.
        ECPerformance* copy = loadPiece(storePiece(*piece));
        // Describes the whole piece, then each staff still in the table in number order.
        const auto graph = [](ECPerformance* performance) {
            std::string all = describePiece(performance);
            ECConductorStaff* table = performance->GetConductor()->GetConductorStaff();
            for (int n = 1; n <= table->GetMaxStaffNumber(); ++n)
                all += describePiece(table->GetStaff(n, 0));
            return all;
        };
        ASSERT_EQ(graph(copy), graph(piece));

        std::vector<int> chosen;
        for (int n = 1; n <= staves; ++n) {
            if (below(2) == 0)
                chosen.push_back(n);
        }
        std::shuffle(chosen.begin(), chosen.end(), random);
        // One trial in three names the first chosen staff twice.
        if (!chosen.empty() && below(3) == 0)
            chosen.push_back(chosen.front());
        const auto named = [&chosen](ECPerformance* performance) {
            ECConductorStaff* table = performance->GetConductor()->GetConductorStaff();
            std::vector<plat::RefPtr<ECStaff>> list;
            for (int n : chosen)
                list.emplace_back(table->GetStaff(n, 0));
            // Each list ends with a fresh staff that belongs to no table.
            list.emplace_back(new ECStaff);
            return list;
        };
        // The RefPtrs keep the removed staves alive so their contents can be compared afterwards.
        // Index i names the same place in both pieces.
        const std::vector<plat::RefPtr<ECStaff>> oneByOne = named(piece);
        const std::vector<plat::RefPtr<ECStaff>> together = named(copy);
        for (const auto& staff : oneByOne)
            piece->GetConductor()->GetConductorStaff()->RemoveStaff(staff.get());
        std::vector<ECStaff*> list;
        for (const auto& staff : together)
            list.push_back(staff.get());
        copy->GetConductor()->GetConductorStaff()->RemoveStaves(list);

        EXPECT_EQ(graph(copy), graph(piece));
        for (size_t i = 0; i < oneByOne.size(); ++i)
            EXPECT_EQ(describePiece(together[i].get()), describePiece(oneByOne[i].get())) << "staff " << i;
        EXPECT_EQ(storePiece(*copy), storePiece(*piece));
        // Removed staves still hold their children. Those children are cleared, the copy released,
        // and the piece's undo cleared and its children removed before the next trial.
        for (const auto& staff : oneByOne)
            staff->RemoveChildren(1);
        for (const auto& staff : together)
            staff->RemoveChildren(1);
        releasePiece(copy);
        piece->ClearUndo();
        piece->RemoveChildren(1);
    }
}

// Staves appended one at a time keep their place before the wave tracks, whatever came between
// them (a wave track, a staff put first, one taken out), and each is found by its number, also
// when its track word no longer says it.
TEST_F(ScoreStructureTest, StavesAppendedOneByOneStandInOrderAndAreFoundByNumber)
{
    using P = std::pair<int, int>;
    ECConductorStaff& staff = conductorStaff();
    for (int i = 0; i < 3; ++i)
        addStaves(1);
    // A wave track is added between staves, and the staff appended after it still stands before it
    // among the children.
    auto* wave = new CCAddTrack;
    wave->AddWaveTrack(1);
    wave->SetSynchronous(1);
    wave->Apply(m_performance);
    addStaves(1);
    EXPECT_EQ(trackOrder(*m_conductor), (std::vector<P>{{17, 0}, {55, 1}, {55, 2}, {55, 3}, {55, 4}, {71, 1}}));

    auto* front = new CCAddTrack(new ECStaff(1), 1);
    front->SetSynchronous(1);
    front->Apply(m_performance);
    auto* removal = new CCRemoveTrack(staff.GetStaff(3, 0));
    removal->SetSynchronous(1);
    removal->Apply(m_performance);
    addStaves(1);
    addStaves(1);
    EXPECT_EQ(trackOrder(*m_conductor),
              (std::vector<P>{{17, 0}, {55, 1}, {55, 2}, {55, 3}, {55, 4}, {55, 5}, {55, 6}, {71, 1}}));
    // Number 0 is the conductor staff, and every number from 0 to the last maps back to itself.
    for (int number = 0; number <= staff.GetMaxStaffNumber(); ++number)
        EXPECT_EQ(staff.GetStaffNumber(staff.GetStaff(number, 0)), number) << number;

    ECStaff* third = staff.GetStaff(3, 0);
    // Changing the track word does not change the lookup, which goes by place in the table; the
    // word is restored afterwards.
    third->SetVoiceTrack(14, 5);
    EXPECT_EQ(staff.GetStaffNumber(third), 3) << "found by its place, not its word";
    third->SetVoiceTrack(14, 3);
    ECStaff stranger;
    stranger.SetVoiceTrack(14, 2);
    // A staff in no table gives -1 even though its word says 2.
    EXPECT_EQ(staff.GetStaffNumber(&stranger), -1);
}

TEST_F(ScoreStructureTest, ATrackAddedPutsChildrenOutOfOrderBackInOrder)
{
    addStaves(2);
    // A mark added after the tracks at their time stands after them until a track is added.
    auto* mark = new ECTempo;
    mark->SetTime(&MCTime::TimeZero());
    // The mark is appended after the two staves even though it has the same time, 0.
    m_conductor->AddChild(mark, 1);
    addStaves(1);
    std::vector<int> ids;
    for (ECBase* child : *m_conductor->GetChildren())
        ids.push_back(child->GetEventId());
    // After a track is added, the mark must be among the first two children, and the new staff
    // comes last with track 3.
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids.back(), 55);
    EXPECT_EQ(trackOrder(*m_conductor).back(), (std::pair<int, int>{55, 3}));
    EXPECT_NE(std::find(ids.begin(), ids.begin() + 2, mark->GetEventId()), ids.begin() + 2)
        << "the other children stand before the tracks of their time";
}

TEST_F(ScoreStructureTest, AStaffBroughtInIsMatchedToTheBars)
{
    addStaves(1);
    addBarsUpTo(32.0f);
    // Bars up to 32 give eight bars of 4 seconds.
    ASSERT_EQ(m_conductor->GetMaxMeasureNumber(), 8);
    // Its own two measures take the first two bars; six more are made.
    auto* staff = new ECStaff;
    // The measures are added at 40 and 10 seconds, neither of them a bar start.
    for (float t : {40.0f, 10.0f}) {
        auto* measure = new ECMeasure;
        MCTime at(t);
        measure->SetTime(&at);
        staff->AddChild(measure, 1);
    }
    ECMeasure* first = static_cast<ECMeasure*>(staff->GetChildren()->GetHead());
    // -1 is outside the insert range, so the staff is appended as number 2. Its measures are moved
    // to bar times, the head one to 0 as bar 1, and measures are made for the remaining bars.
    conductorStaff().InsertStaff(staff, -1);
    EXPECT_EQ(staff->GetChildren()->GetCount(), 8);
    EXPECT_EQ(conductorStaff().GetMeasure(2, 1), first);
    EXPECT_EQ(first->GetTime()->GetSeconds(), 0.0f);
    for (int bar = 1; bar <= 8; ++bar) {
        ECMeasure* measure = conductorStaff().GetMeasure(2, bar);
        ASSERT_NE(measure, nullptr);
        EXPECT_EQ(measure->GetTime()->GetSeconds(), 4.0f * (bar - 1));
        EXPECT_EQ(measure->GetTrack(), 2);
        EXPECT_EQ(measure->GetParents()->GetHead(), staff);
    }
}

TEST_F(ScoreStructureTest, BarsAreAppendedForTimesAsked)
{
    addStaves(1);
    ECConductorStaff& cs = conductorStaff();
    // Before any bar exists, every time answers bar 0.
    for (float t : {0.0f, 3.0f, 100.0f})
        EXPECT_EQ(cs.GetMeasureNumberBeforeTime(MCTime(t)), 0);
    // With the last two arguments 0 no bar is made and null comes back. A negative time is refused
    // even with them on.
    EXPECT_EQ(m_conductor->GetMeasure(1, MCTime(2.0f), 0, 0), nullptr);
    EXPECT_EQ(m_conductor->GetMeasure(1, MCTime(-1.0f), 1, 1), nullptr);

    // With no meter, bars are 4 seconds long. Covering 9.5 needs bars at 0, 4 and 8, so three bars
    // end at 12, and the measure returned belongs to bar 3.
    ECMeasure* measure = m_conductor->GetMeasure(1, MCTime(9.5f), 1, 1);
    ASSERT_EQ(m_conductor->GetMaxMeasureNumber(), 3) << "no meter: bars of 4 quarter notes";
    EXPECT_EQ(m_conductor->GetMaxMeasureEndTime().GetSeconds(), 12.0f);
    EXPECT_EQ(measure, cs.GetMeasure(1, 3));
    EXPECT_EQ(measure->GetTime()->GetSeconds(), 8.0f);

    struct Case {
        float time;
        int at, before;
    };
    // At-time gives the bar containing the time, or the last bar when past the end, so 12.0 gives
    // 3. Before-time gives the last bar starting strictly before the time, so 4.0 gives 1 and 0.0
    // gives 0.
    for (const Case& c : {Case{0.0f, 1, 0}, Case{3.99f, 1, 1}, Case{4.0f, 2, 1}, Case{4.5f, 2, 2}, Case{11.9f, 3, 3},
                          Case{12.0f, 3, 3}}) {
        EXPECT_EQ(m_conductor->GetMeasureNumberAtTime(MCTime(c.time)), c.at) << c.time;
        EXPECT_EQ(m_conductor->GetMeasureNumberBeforeTime(MCTime(c.time)), c.before) << c.time;
    }

    // Appended several at a time, under the meter in force.
    ECMeterEnv* meters = cs.GetMeterEnv();
    meters->AddChild(meterAt(0.0f, 4, 4), 1);
    meters->AddChild(meterAt(12.0f, 3, 4), 1);
    // From 12 on the meter is 3/4, giving bars of 3 seconds. The call adds four bars at 12, 15, 18
    // and 21, for seven in all ending at 24.
    m_conductor->GetMeasure(1, MCTime(13.0f), 1, 4);
    EXPECT_EQ(m_conductor->GetMaxMeasureNumber(), 7);
    EXPECT_EQ(m_conductor->GetMaxMeasureEndTime().GetSeconds(), 24.0f);
}

TEST_F(ScoreStructureTest, MeasuresAreListedByBarsAndTimes)
{
    addStaves(2);
    addBarsUpTo(12.0f);
    MCEventList list;
    // The range is half open: only the bar starting at 4 lies in 4..8, listed for staff 1. Each
    // call replaces the list's contents, and returns 0 when it leaves the list empty.
    EXPECT_EQ(m_conductor->GetMeasures(1, MCTime(4.0f), MCTime(8.0f), list), 1);
    EXPECT_EQ(timesOf(list), (std::vector<float>{4.0f}));
    EXPECT_EQ(tracksOf(list), (std::vector<int>{1}));
    EXPECT_EQ(m_conductor->GetMeasures(1, MCTime(12.0f), MCTime(20.0f), list), 0);
    EXPECT_TRUE(list.IsEmpty());

    // With allTracks, bars 1..3 come grouped by track, starting with track 0 and its conductor
    // measures.
    EXPECT_EQ(m_conductor->GetMeasures(ECConductorMeasure::allTracks, 1, 3, list), 1);
    EXPECT_EQ(tracksOf(list), (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(list.GetHead()->GetEventId(), EventId::ConductorMeasure);
    // Numbers are held to the bars there are.
    m_conductor->GetMeasures(2, -5, 99, list);
    EXPECT_EQ(timesOf(list), (std::vector<float>{0.0f, 4.0f, 8.0f}));
    EXPECT_EQ(m_conductor->GetMeasure(3, 1), nullptr);
    EXPECT_EQ(m_conductor->GetMeasure(2, 4), nullptr);
    EXPECT_EQ(m_conductor->GetMeasure(0, 2)->GetEventId(), EventId::ConductorMeasure);

    // What a bar holds, on one track or on all.
    ECMeasure* second = m_conductor->GetMeasure(2, 2);
    addNote(2, 5.0f);
    // Bar 2 on track 0 is the conductor measure. Its event list for track 2 has staff 2's measure
    // first, then the note added at 5 seconds, and it returns 0 for a track with no staff.
    auto* bar = static_cast<ECConductorMeasure*>(m_conductor->GetMeasure(0, 2));
    EXPECT_EQ(bar->GetMeasureEvents(2, list), 1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetHead(), second);
    bar->GetMeasureEvents(ECConductorMeasure::allTracks, list);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(bar->GetMeasureEvents(7, list), 0);
}

TEST_F(ScoreStructureTest, BarLookupsAgreeWithALinearSearch)
{
    addStaves(1);
    ECMeterEnv* meters = conductorStaff().GetMeterEnv();
    const unsigned char numerators[] = {2, 3, 4, 5, 7, 6, 9};
    std::mt19937 random(1114);
    float time = 0.0f;
    for (int m = 0; m < 12; ++m) {
        // Each of the 12 meters gets a random numerator and a denominator of 4 or 8, and lasts 1
        // to 6 of its own bars before the next begins.
        ECMeter* meter = meterAt(time, numerators[random() % 7], random() % 2 ? 4 : 8);
        const float length = meter->GetMeasureLength();
        meters->AddChild(meter, 1);
        time += length * static_cast<float>(1 + random() % 6);
    }
    addBarsUpTo(time);
    ECConductorStaff& cs = conductorStaff();
    std::vector<float> starts;
    for (int n = 1; n <= cs.GetMaxMeasureNumber(); ++n)
        starts.push_back(cs.GetMeasure(0, n)->GetTime()->GetSeconds());
    // linear is the reference answer: the last bar whose start is at or before t. Since t >= 0 and
    // bar 1 starts at 0, it is at least 1, so starts[containing - 1] below stays in range.
    auto linear = [&](float t) {
        int number = 0;
        for (size_t i = 0; i < starts.size(); ++i) {
            if (starts[i] <= t)
                number = static_cast<int>(i) + 1;
        }
        return number;
    };
    std::uniform_real_distribution<float> anywhere(0.0f, time);
    float sweep = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        // Advancing times, as playback asks, mixed with jumps.
        const float t = i % 3 == 0 ? anywhere(random) : (sweep += 0.37f);
        if (t >= time)
            sweep = 0.0f;
        if (t >= time)
            continue;
        ASSERT_EQ(cs.GetMeasureNumberAtTime(MCTime(t)), linear(t)) << t;
        const int containing = linear(t);
        // Before-time is the same bar unless t is exactly a bar start, in which case it is the bar
        // before; for t equal to bar 5's start it is 4.
        const int before = starts[static_cast<size_t>(containing) - 1] == t ? containing - 1 : containing;
        ASSERT_EQ(cs.GetMeasureNumberBeforeTime(MCTime(t)), before) << t;
    }
    // Each bar is as long as the meter it starts under.
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        // Each difference between consecutive starts must equal the measure length of the meter in
        // force at the earlier start.
        ECMeter* meter = m_conductor->GetMeterAtTime(MCTime(starts[i]));
        EXPECT_FLOAT_EQ(starts[i + 1] - starts[i], meter->GetMeasureLength()) << i;
    }
}

TEST_F(ScoreStructureTest, BarsAskedForFarOutAreBounded)
{
    addStaves(1);
    // A time no bar can reach: the piece grows to its bound and the lookup gives up.
    EXPECT_EQ(m_conductor->GetMeasure(1, MCTime(1.0e9f), 1, 1), nullptr);
    EXPECT_EQ(m_conductor->GetMaxMeasureNumber(), ECConductorStaff::maxAppendedMeasureCount);
    EXPECT_EQ(m_conductor->GetMeasure(1, MCTime::TimeMax(), 1, 1000), nullptr);
    EXPECT_EQ(m_conductor->GetMaxMeasureNumber(), ECConductorStaff::maxAppendedMeasureCount);
    // Times within the piece still answer.
    EXPECT_NE(m_conductor->GetMeasure(1, MCTime(1000.0f), 0, 0), nullptr);
}

TEST_F(ScoreStructureTest, BarsAreInsertedAndRemovedInTheTables)
{
    addStaves(2);
    ECConductorStaff& cs = conductorStaff();
    // Inserting 3 bars at -1 with no meter appends 4-second bars, ending at 12.
    EXPECT_EQ(cs.InsertMeasures(-1, 3, MCTime(0.0f), nullptr), 1);
    EXPECT_EQ(cs.GetMaxMeasureEndTime().GetSeconds(), 12.0f);
    ECMeter waltz(3, 4, 255);
    // A single 3/4 bar inserted at 4 seconds makes four bars, and the end grows by its 3 seconds
    // to 15.
    cs.InsertMeasures(1, 1, MCTime(4.0f), &waltz);
    EXPECT_EQ(cs.GetMaxMeasureNumber(), 4);
    EXPECT_EQ(cs.GetMaxMeasureEndTime().GetSeconds(), 15.0f);
    EXPECT_EQ(cs.GetMeasure(2, 2)->GetTime()->GetSeconds(), 4.0f);
    EXPECT_EQ(cs.GetMeasure(2, 3)->GetTime()->GetSeconds(), 4.0f) << "moving later bars is the caller's";

    // Removing bar 2 of three shortens the piece by the meter in force there.
    ECMeterEnv* meters = cs.GetMeterEnv();
    meters->AddChild(meterAt(0.0f, 4, 4), 1);
    meters->AddChild(meterAt(4.0f, 2, 4), 1);
    ECConductorMeasure* third = static_cast<ECConductorMeasure*>(cs.GetMeasure(0, 3));
    // With 2/4 in force from 4 seconds, removing one bar at index 1 shortens the end from 15 by 2
    // to 13. The former bar 3 becomes bar 2, starting at 4.
    EXPECT_EQ(cs.RemoveMeasures(1, 1), 1);
    EXPECT_EQ(cs.GetMaxMeasureNumber(), 3);
    EXPECT_EQ(cs.GetMaxMeasureEndTime().GetSeconds(), 13.0f);
    EXPECT_EQ(cs.GetMeasure(0, 2), third);
    EXPECT_EQ(third->GetTime()->GetSeconds(), 4.0f);
    // Bars outside the tables are no bars to remove.
    EXPECT_EQ(cs.RemoveMeasures(7, 2), 1);
    EXPECT_EQ(cs.GetMaxMeasureNumber(), 3);
}

TEST_F(ScoreStructureTest, BarsPutBackFromAListKeepWhatTheyHeld)
{
    addStaves(2);
    addBarsUpTo(12.0f);
    ECConductorStaff& cs = conductorStaff();
    auto* bar = static_cast<ECConductorMeasure*>(cs.GetMeasure(0, 2));
    auto* barline = new TENote(4.0f);  // stands in for a barline of the bar
    bar->AddChild(barline, 1);
    CountedNote* note = addNote(2, 5.0f);

    // The saved bar: its conductor measure and the measures of both staves.
    MCEventList saved;
    // Index 0 gives the conductor measure, and 1 and 2 give the staves' measures of bar 2.
    for (int s = 0; s <= 2; ++s)
        saved.AddTail(cs.GetMeasure(s, 2));
    cs.RemoveMeasures(1, 1);
    // Detaching the measures from their parents means putting them back depends only on
    // InsertMeasures restoring the links.
    for (ECBase* measure : saved)
        measure->RemoveFromParents();
    ASSERT_EQ(cs.GetMaxMeasureNumber(), 2);

    // The same objects return as bar 2 at 4 seconds, with the barline and note still under them
    // and the conductor measure linked to each track's measure.
    ASSERT_EQ(cs.InsertMeasures(1, saved, MCTime(4.0f), nullptr), 1);
    EXPECT_EQ(cs.GetMaxMeasureNumber(), 3);
    EXPECT_EQ(cs.GetMeasure(0, 2), bar) << "the bar comes back with its barline";
    EXPECT_EQ(bar->GetChildren()->GetHead(), barline);
    EXPECT_EQ(note->GetParents()->GetHead(), cs.GetMeasure(2, 2));
    EXPECT_EQ(bar->GetMeasureOnTrack(2), cs.GetMeasure(2, 2));
    EXPECT_EQ(bar->GetLastTrack(), 2);

    MCEventList nothing;
    // An empty list inserts nothing and returns 0.
    EXPECT_EQ(cs.InsertMeasures(0, nothing, MCTime(0.0f), nullptr), 0);
}

TEST_F(ScoreStructureTest, TheMapsAreMadeOnFirstUseAndAnswerLookups)
{
    ECConductorStaff& cs = conductorStaff();
    // Both maps are made on first request and added as children of the conductor staff, on voice
    // 14, track 0.
    ECTempoEnv* tempo = cs.GetTempoEnv();
    ECMeterEnv* meters = cs.GetMeterEnv();
    ASSERT_NE(tempo, nullptr);
    ASSERT_NE(meters, nullptr);
    EXPECT_EQ(cs.GetTempoEnv(), tempo);
    EXPECT_TRUE(cs.GetChildren()->Find(tempo));
    EXPECT_EQ(tempo->GetVoice(), 14);
    EXPECT_EQ(tempo->GetTrack(), 0);
    EXPECT_EQ(meters->GetDefaultValue(), 60.0f);

    auto* slow = new ECTempo;
    slow->SetTime(&MCTime::TimeZero());
    auto* fast = new ECTempo;
    MCTime four(4.0f);
    fast->SetTime(&four);
    fast->SetTempo(120.0f, 1.0f);
    tempo->AddChild(slow, 1);
    tempo->AddChild(fast, 1);
    // At-time includes a point at exactly that time, while before-time takes the one strictly
    // earlier.
    EXPECT_EQ(m_conductor->GetTempoAtTime(MCTime(4.0f)), fast);
    EXPECT_EQ(m_conductor->GetTempoBeforeTime(MCTime(4.0f)), slow);

    ECMeter* common = meterAt(0.0f, 4, 4);
    ECMeter* waltz = meterAt(8.0f, 3, 4);
    meters->AddChild(common, 1);
    meters->AddChild(waltz, 1);
    // With 4/4 up to 8 and 3/4 after, bars up to 14 start at 0, 4, 8 and 11, so the last bar ends
    // at 14.
    addBarsUpTo(14.0f);
    EXPECT_EQ(m_conductor->GetMeterAtTime(MCTime(9.0f)), waltz);
    EXPECT_EQ(m_conductor->GetMeterBeforeTime(MCTime(8.0f)), common);

    MCTime start;
    MCTime end;
    m_conductor->GetMeterScope(common, start, end);
    EXPECT_EQ(start.GetSeconds(), 0.0f);
    EXPECT_EQ(end.GetSeconds(), 8.0f);
    m_conductor->GetMeterScope(waltz, start, end);
    EXPECT_EQ(end.GetSeconds(), 14.0f) << "the last meter holds to the end of the last bar";
    // A meter that is not in the map gives TimeNull for both ends.
    ECMeter foreign(5, 8, 255);
    m_conductor->GetMeterScope(&foreign, start, end);
    EXPECT_EQ(start, MCTime::TimeNull());
    EXPECT_EQ(end, MCTime::TimeNull());

    // A map removed is made anew on the next use.
    cs.RemoveChild(tempo, 1);
    ECTempoEnv* again = cs.GetTempoEnv();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(again->GetPointCount(), 0);
}

TEST_F(ScoreStructureTest, WaveTracksAreNumberedByTheirPlaces)
{
    // A third argument of 1 creates a missing wave track, while 0 returns null for one. Number 0
    // gives null even with creation on.
    EXPECT_EQ(m_conductor->GetTrack(ECConductor::waveTrack, 0, 0), nullptr);
    EXPECT_EQ(m_conductor->GetTrack(ECConductor::waveTrack, 1, 0), nullptr);
    ECTrack* first = m_conductor->GetTrack(ECConductor::waveTrack, 1, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetEventId(), EventId::WaveTrack);
    EXPECT_EQ(m_conductor->GetMaxTrackNumber(ECConductor::waveTrack), 1);
    EXPECT_EQ(m_conductor->GetTrack(ECConductor::waveTrack, 0, 1), nullptr) << "no wave track 0";
    // Asking for number 5 with only one wave track appends the next one, number 2.
    ECTrack* second = m_conductor->GetTrack(ECConductor::waveTrack, 5, 1);
    EXPECT_EQ(m_conductor->GetTrackNumber(ECConductor::waveTrack, second), 2) << "the next number, not the one asked";

    // One placed first moves the others up, numbers and all.
    auto* clip = new TENote(1.0f);
    clip->SetVoiceTrack(0, 1);
    first->AddChild(clip, 1);
    // A wave track inserted at place 0 moves the others, and the clips they hold, up by one, so
    // the clip on track 1 goes to 2.
    auto* front = new CCAddTrack(new ECWaveTrack, 0);
    front->SetSynchronous(1);
    front->Apply(m_performance);
    EXPECT_EQ(first->GetTrack(), 2);
    EXPECT_EQ(clip->GetTrack(), 2);
    EXPECT_EQ(second->GetTrack(), 3);
    EXPECT_EQ(m_conductor->GetTrackNumber(ECConductor::waveTrack, second), 3);

    // And one taken out moves them down.
    auto* removal = new CCRemoveTrack(m_conductor->GetTrack(ECConductor::waveTrack, 1, 0));
    removal->SetSynchronous(1);
    removal->Apply(m_performance);
    EXPECT_EQ(first->GetTrack(), 1);
    EXPECT_EQ(clip->GetTrack(), 1);
    EXPECT_EQ(second->GetTrack(), 2);
}

TEST_F(ScoreStructureTest, ATrackTakenOutDirectlyLeavesTheTablesToo)
{
    addStaves(3);
    addBarsUpTo(8.0f);
    ECConductorStaff& cs = conductorStaff();
    ECStaff* middle = cs.GetStaff(2, 0);
    ECStaff* last = cs.GetStaff(3, 0);
    // Taking the staff out with RemoveChild, without a command, still removes it from the staff
    // table and renumbers the last staff and its measures to 2.
    m_conductor->RemoveChild(middle, 1);
    EXPECT_EQ(cs.GetMaxStaffNumber(), 2);
    EXPECT_EQ(cs.GetStaff(2, 0), last);
    EXPECT_EQ(last->GetTrack(), 2);
    EXPECT_EQ(cs.GetMeasure(2, 1)->GetParents()->GetHead(), last);
}

TEST_F(ScoreStructureTest, StavesAndTracksCompareAndKeepTheirFlags)
{
    // A staff constructed with 200 reports type 72. The empty flag and the type are set
    // independently: each setter leaves the other unchanged.
    ECStaff wide(200);
    EXPECT_EQ(wide.GetStaffType(), 72);
    EXPECT_EQ(wide.IsStaffEmpty(), 1);
    wide.SetStaffEmpty(0);
    EXPECT_EQ(wide.GetStaffType(), 72);
    wide.SetStaffType(3);
    EXPECT_EQ(wide.IsStaffEmpty(), 0);
    ECStaff other(3);
    other.SetVoiceTrack(14, 9);
    // Staves compare by type alone, so other equals wide despite its different track word.
    EXPECT_TRUE(wide == other) << "a staff is its type";

    ECTrack a;
    ECTrack b;
    // Tracks compare their voice-track words, and assignment copies the word.
    EXPECT_TRUE(a == b);
    b.SetVoiceTrack(14, 2);
    EXPECT_FALSE(a == b);
    a = b;
    EXPECT_TRUE(a == b);

    // Storing and loading wide keeps its type 3, its cleared empty flag and its voice.
    std::unique_ptr<ECStaff> loaded(static_cast<ECStaff*>(loadObject(storeObject(&wide))));
    EXPECT_EQ(loaded->GetStaffType(), 3);
    EXPECT_EQ(loaded->IsStaffEmpty(), 0);
    EXPECT_EQ(loaded->GetVoice(), 14);
}
