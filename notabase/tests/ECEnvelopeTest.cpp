/*
 * Tests for ECEnvelope, an element whose children are ECEnvPoint objects kept in time order, one
 * per time and never before 0. Random tests compare every time lookup, by point and by index, with
 * a linear scan (Oracle) over the sorted times and with a sorted list of the points (Reference).
 * Meanwhile points are added and removed singly and in runs, a journal undoes a run, the envelope
 * is stored and loaded, times are swapped and the list resorted, and points are taken out behind
 * the envelope's back. Further tests cover range queries, value evaluation with steps, ramps,
 * limits and integer rounding, sliced value lists, anchor groups and storage.
 */
#include "notabase/model/ECEnvPoint.h"
#include "notabase/model/ECEnvelope.h"
#include "notabase/model/MCLinkJournal.h"
#include "notabase/tests/TestElements.h"
#include "platform/core/RefPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// Builds a loose point that the caller owns until an envelope accepts it; tests delete refused
// points themselves. Step is the style unless another is given.
ECEnvPoint* makePoint(float time, float value, int style = ECEnvPoint::styleStep)
{
    auto* point = new ECEnvPoint;
    MCTime t(time);
    point->SetTime(&t);
    point->SetValue(value);
    point->SetStyle(style);
    return point;
}

// Times in the envelope's index order, which the tests compare with sorted vectors to prove the
// order is kept.
std::vector<float> pointTimes(ECEnvelope& envelope)
{
    std::vector<float> times;
    for (int i = 0; i < envelope.GetPointCount(); ++i)
        times.push_back(envelope.GetPointAtIndex(i)->GetTime()->GetSeconds());
    return times;
}

// Flattens a value list to (seconds, value) pairs so whole lists compare in one expectation.
std::vector<std::pair<float, float>> valuesOf(const std::vector<EVALUE>& list)
{
    std::vector<std::pair<float, float>> result;
    for (const EVALUE& v : list)
        result.emplace_back(v.time.GetSeconds(), v.value);
    return result;
}

// The lookups answered by scanning the sorted point times.
struct Oracle {
    // Must be sorted ascending: lastWhere then finds the nearest earlier point and firstWhere the
    // nearest later one; -1 means none, as for the envelope's index lookups.
    std::vector<float> times;

    // before and beforeEqual differ only when t equals a point's time: with times {1, 2} and t =
    // 2, before gives 0 and beforeEqual gives 1.
    int before(float t) const { return lastWhere([t](float p) { return p < t; }); }
    int beforeEqual(float t) const { return lastWhere([t](float p) { return p <= t; }); }
    int afterEqual(float t) const { return firstWhere([t](float p) { return p >= t; }); }
    int after(float t) const { return firstWhere([t](float p) { return p > t; }); }
    // Exact float equality works because the test times are multiples of 0.25, which floats hold
    // exactly.
    int at(float t) const { return firstWhere([t](float p) { return p == t; }); }

    template <class Pred>
    int lastWhere(Pred pred) const
    {
        // Scans to the end and keeps the last match, so the cost is linear per query.
        int found = -1;
        for (int i = 0; i < static_cast<int>(times.size()); ++i) {
            if (pred(times[i]))
                found = i;
        }
        return found;
    }
    template <class Pred>
    int firstWhere(Pred pred) const
    {
        for (int i = 0; i < static_cast<int>(times.size()); ++i) {
            if (pred(times[i]))
                return i;
        }
        return -1;
    }
};

// Turns a returned point back into its index so pointer answers compare with the oracle; null
// becomes -1, like a missing index.
int indexOf(ECEnvelope& envelope, const ECEnvPoint* point)
{
    for (int i = 0; i < envelope.GetPointCount(); ++i) {
        if (envelope.GetPointAtIndex(i) == point)
            return i;
    }
    return -1;
}

// Checks all five lookups at one time twice, once in the form that returns a point and once in the
// form that returns an index.
void checkLookups(ECEnvelope& envelope, const Oracle& oracle, float t)
{
    const MCTime time(t);
    SCOPED_TRACE(testing::Message() << "time " << t << " points " << oracle.times.size());
    EXPECT_EQ(indexOf(envelope, envelope.GetPointBefore(time)), oracle.before(t));
    EXPECT_EQ(indexOf(envelope, envelope.GetPointBeforeEqual(time)), oracle.beforeEqual(t));
    EXPECT_EQ(indexOf(envelope, envelope.GetPointAfterEqual(time)), oracle.afterEqual(t));
    EXPECT_EQ(indexOf(envelope, envelope.GetPointAfter(time)), oracle.after(t));
    EXPECT_EQ(indexOf(envelope, envelope.GetPointAt(time)), oracle.at(t));
    EXPECT_EQ(envelope.GetIndexBefore(time), oracle.before(t));
    EXPECT_EQ(envelope.GetIndexBeforeEqual(time), oracle.beforeEqual(t));
    EXPECT_EQ(envelope.GetIndexAfterEqual(time), oracle.afterEqual(t));
    EXPECT_EQ(envelope.GetIndexAfter(time), oracle.after(t));
    EXPECT_EQ(envelope.GetIndexAt(time), oracle.at(t));
}

// The points of an envelope in time order, kept by plain sorted insertion beside the times the
// oracle scans.
struct Reference {
    // oracle.times and points are parallel: entry i of each describes the same point.
    Oracle oracle;
    std::vector<ECEnvPoint*> points;

    int size() const { return static_cast<int>(points.size()); }
    // Maps the oracle's -1 to null, the answer the envelope gives when no point qualifies.
    ECEnvPoint* at(int index) const { return index < 0 ? nullptr : points[static_cast<size_t>(index)]; }
    void insert(ECEnvPoint* point)
    {
        const float t = point->GetTime()->GetSeconds();
        // lower_bound gives the first time not less than t, keeping both vectors sorted; the tests
        // never insert a time already present.
        const auto place = std::lower_bound(oracle.times.begin(), oracle.times.end(), t) - oracle.times.begin();
        oracle.times.insert(oracle.times.begin() + place, t);
        points.insert(points.begin() + place, point);
    }
    void erase(int index)
    {
        oracle.times.erase(oracle.times.begin() + index);
        points.erase(points.begin() + index);
    }
};

// Every lookup at the time, and the points and indexes of some places, against the reference.
void checkAgainst(ECEnvelope& envelope, const Reference& reference, float t, std::mt19937& random)
{
    const Oracle& oracle = reference.oracle;
    const MCTime time(t);
    SCOPED_TRACE(testing::Message() << "time " << t << " points " << reference.size());
    // A failed ASSERT here ends only this helper; the callers check HasFailure to stop.
    ASSERT_EQ(envelope.GetPointCount(), reference.size());
    EXPECT_EQ(envelope.GetPointBefore(time), reference.at(oracle.before(t)));
    EXPECT_EQ(envelope.GetPointBeforeEqual(time), reference.at(oracle.beforeEqual(t)));
    EXPECT_EQ(envelope.GetPointAt(time), reference.at(oracle.at(t)));
    EXPECT_EQ(envelope.GetPointAfterEqual(time), reference.at(oracle.afterEqual(t)));
    EXPECT_EQ(envelope.GetPointAfter(time), reference.at(oracle.after(t)));
    EXPECT_EQ(envelope.GetIndexBefore(time), oracle.before(t));
    EXPECT_EQ(envelope.GetIndexBeforeEqual(time), oracle.beforeEqual(t));
    EXPECT_EQ(envelope.GetIndexAt(time), oracle.at(t));
    EXPECT_EQ(envelope.GetIndexAfterEqual(time), oracle.afterEqual(t));
    EXPECT_EQ(envelope.GetIndexAfter(time), oracle.after(t));
    // One past the last index has no point.
    EXPECT_EQ(envelope.GetPointAtIndex(reference.size()), nullptr);
    if (reference.size() == 0)
        return;
    // One random index is checked both ways: the point at it, and the index found for that point.
    const int index = static_cast<int>(random() % static_cast<unsigned>(reference.size()));
    EXPECT_EQ(envelope.GetPointAtIndex(index), reference.at(index)) << "index " << index;
    EXPECT_EQ(envelope.GetIndexForPoint(reference.at(index)), index) << "index " << index;
}

class ECEnvelopeTest : public ::testing::Test {
protected:
    ModelStateGuard m_guard;
};

}  // namespace

TEST_F(ECEnvelopeTest, LookupsAgreeWithAScanOnRandomEnvelopes)
{
    // Fixed seed, so a failing round repeats exactly.
    std::mt19937 random(20261209);
    for (int round = 0; round < 60; ++round) {
        ECEnvelope envelope;
        Oracle oracle;
        // From 0 to 40 points, so empty and one-point envelopes occur as well.
        const int count = std::uniform_int_distribution<int>(0, 40)(random);
        // The first count entries of a shuffled 0..199 give distinct times, 0 to 49.75 after
        // scaling by 0.25, so no AddChild is refused.
        std::vector<int> grid(200);
        for (int i = 0; i < 200; ++i)
            grid[static_cast<size_t>(i)] = i;
        std::shuffle(grid.begin(), grid.end(), random);
        // Added in random order, on a grid of quarters so that queries hit points exactly.
        for (int i = 0; i < count; ++i) {
            const float t = static_cast<float>(grid[static_cast<size_t>(i)]) * 0.25f;
            ASSERT_EQ(envelope.AddChild(makePoint(t, t), 0), 1);
            oracle.times.push_back(t);
        }
        std::sort(oracle.times.begin(), oracle.times.end());
        ASSERT_EQ(pointTimes(envelope), oracle.times);

        // Advancing, as playback asks, then retreating, then anywhere.
        for (float t = -1.0f; t <= 51.0f; t += 0.125f)
            checkLookups(envelope, oracle, t);
        // Descending by 0.375 hits every other quarter and misses the rest, and checks the lookups
        // as times move backwards.
        for (float t = 51.0f; t >= -1.0f; t -= 0.375f)
            checkLookups(envelope, oracle, t);
        std::uniform_real_distribution<float> anywhere(-2.0f, 52.0f);
        for (int q = 0; q < 80; ++q) {
            // Odd queries reuse a point's time exactly; even ones draw from [-2, 52), past both
            // ends.
            const float t = q % 2 && !oracle.times.empty()
                                ? oracle.times[static_cast<size_t>(q) % oracle.times.size()]
                                : anywhere(random);
            checkLookups(envelope, oracle, t);
        }
        // Stops after the first failing round so one fault does not flood the output.
        if (HasFailure())
            return;
    }
}

// Thousands of points put in and taken out at random and in runs side by side, as edits and
// their undo make them, growing and shrinking the envelope several times: every lookup, point at
// an index and index of a point agrees with a plain sorted list of them, whatever else the list
// went through meanwhile (the journal putting a run back, a store and load, times swapped in
// place and the list sorted, a point taken out of the list behind the envelope's back).
TEST_F(ECEnvelopeTest, LookupsAgreeWithASortedListAsThousandsOfPointsComeAndGo)
{
    // 4000 slots of 0.25 give times 0 to 999.75.
    constexpr int slots = 4000;
    std::mt19937 random(20261211);
    ECEnvelope envelope;
    Reference reference;
    const auto timeOfSlot = [](int slot) { return static_cast<float>(slot) * 0.25f; };
    // Half the queries take an existing point's time, with random called only when points exist.
    // The rest fall halfway between grid times: slot k gives 0.25k - 0.875, so slot 10 gives
    // 1.625, between 1.5 and 1.75. The span runs from -0.875 to 1000.875, past both ends.
    const auto anyTime = [&] {
        return reference.size() > 0 && random() % 2 ? reference.oracle.times[random() % reference.oracle.times.size()]
                                                    : timeOfSlot(static_cast<int>(random() % (slots + 8))) - 0.875f;
    };
    const auto check = [&](int queries) {
        for (int q = 0; q < queries; ++q)
            checkAgainst(envelope, reference, anyTime(), random);
    };
    // Takes out a run of points side by side from the index on, as a deleted selection does.
    const auto removeRun = [&](int from, int count) {
        // Stops early at the end of the list; from stays fixed because each removal shifts the
        // next point into that index.
        for (int i = 0; i < count && from < reference.size(); ++i) {
            ASSERT_EQ(envelope.RemoveChild(reference.at(from), 0), 1);
            reference.erase(from);
        }
    };

    int step = 0;
    int slot = 0;
    // Grows to 2500 points, shrinks to 30, grows to 1500, empties, then grows to 700, so the
    // envelope passes through large, small and empty states.
    for (const int target : {2500, 30, 1500, 0, 700}) {
        while (reference.size() != target) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            // Half the time beside the last change, else anywhere.
            const bool beside = random() % 2 == 0;
            if (reference.size() < target) {
                // Beside moves to the next slot, clamped to the last one; otherwise any slot.
                slot = beside ? std::clamp(slot + 1, 0, slots - 1) : static_cast<int>(random() % slots);
                ECEnvPoint* point = makePoint(timeOfSlot(slot), static_cast<float>(slot));
                // A time already in the list must be refused, and the refused point is then the
                // test's to delete.
                if (reference.oracle.at(timeOfSlot(slot)) >= 0) {
                    EXPECT_EQ(envelope.AddChild(point, 1), 0) << "a second point at one time";
                    delete point;
                } else {
                    ASSERT_EQ(envelope.AddChild(point, 1), 1);
                    reference.insert(point);
                }
            } else {
                // Beside takes the first point at or after the last slot's time, clamped into the
                // list; slot then follows the removed point, its time times 4.
                const int index = beside ? std::min(std::max(reference.oracle.afterEqual(timeOfSlot(slot)), 0), reference.size() - 1)
                                         : static_cast<int>(random() % static_cast<unsigned>(reference.size()));
                slot = static_cast<int>(reference.oracle.times[static_cast<size_t>(index)] * 4.0f);
                ASSERT_NO_FATAL_FAILURE(removeRun(index, 1));
            }
            if (++step % 50 == 0)
                check(8);
            // Disturbances happen only every 500 steps, and only with at least two points.
            if (step % 500 != 0 || reference.size() < 2)
                continue;
            // step / 500 % 4 picks the case: step 500 gives case 1, 1000 case 2, 1500 the default,
            // 2000 case 0, and so on in turn.
            switch (step / 500 % 4) {
            case 0: {
                // A run deleted under the journal, then put back as an undo does.
                const Reference before = reference;
                const int from = static_cast<int>(random() % static_cast<unsigned>(reference.size()));
                MCLinkJournal journal;
                {
                    // Only removals made inside this scope are recorded, so Restore later puts
                    // back exactly this run.
                    MCLinkJournal::Recording recording(journal);
                    ASSERT_NO_FATAL_FAILURE(removeRun(from, 60));
                }
                // Lookups are checked with the run gone, before the undo.
                check(4);
                journal.Restore();
                reference = before;
                break;
            }
            case 1: {
                // The loaded copy must hold the same times and answer lookups alike; the
                // unique_ptr frees it.
                const auto bytes = storeObject(&envelope);
                std::unique_ptr<ECEnvelope> loaded(static_cast<ECEnvelope*>(loadObject(bytes)));
                ASSERT_TRUE(loaded);
                EXPECT_EQ(pointTimes(*loaded), reference.oracle.times);
                for (int q = 0; q < 8; ++q) {
                    const float t = anyTime();
                    EXPECT_EQ(loaded->GetIndexBefore(MCTime(t)), reference.oracle.before(t)) << "loaded, time " << t;
                    EXPECT_EQ(loaded->GetIndexAfterEqual(MCTime(t)), reference.oracle.afterEqual(t)) << "loaded, time " << t;
                }
                break;
            }
            case 2: {
                // Two points trade times in place; the sort puts them back in order.
                const size_t a = random() % reference.points.size();
                const size_t b = random() % reference.points.size();
                const MCTime ta = *reference.points[a]->GetTime();
                const MCTime tb = *reference.points[b]->GetTime();
                reference.points[a]->SetTime(&tb);
                reference.points[b]->SetTime(&ta);
                // The list is sorted directly through GetChildren, not through an envelope method,
                // and the lookups must still follow.
                envelope.GetChildren()->Sort();
                // The sorted times equal the reference's unchanged times, so only its points swap
                // to match.
                std::swap(reference.points[a], reference.points[b]);
                break;
            }
            default: {
                const int index = static_cast<int>(random() % static_cast<unsigned>(reference.size()));
                // Holds a reference to the point while it is taken out of both lists.
                const plat::RefPtr<ECBase> point(reference.at(index));
                MCEventList& points = *envelope.GetChildren();
                // The point leaves the envelope's list and the envelope leaves the point's parents
                // directly, bypassing RemoveChild.
                points.RemoveAt(points.Find(point.get()));
                point->GetParents()->RemoveEvent(&envelope);
                reference.erase(index);
                break;
            }
            }
            check(8);
            if (HasFailure())
                return;
        }
        check(20);
        if (HasFailure())
            return;
    }
}

TEST_F(ECEnvelopeTest, PointsStandOncePerTimeAndNeverBeforeZero)
{
    ECEnvelope envelope;
    // An empty envelope answers every lookup with null or -1, and a null point is no end point.
    EXPECT_EQ(envelope.GetPointBefore(MCTime(1.0f)), nullptr);
    EXPECT_EQ(envelope.GetIndexAfter(MCTime(1.0f)), -1);
    EXPECT_FALSE(envelope.IsEndPoint(nullptr));

    EXPECT_EQ(envelope.AddChild(makePoint(1.0f, 10.0f), 0), 1);
    // A point at -3 is moved to 0, as the times checked below show.
    EXPECT_EQ(envelope.AddChild(makePoint(-3.0f, 5.0f), 0), 1);
    ECEnvPoint* twin = makePoint(1.0f, 20.0f);
    // A second point at time 1 is refused and stays with the test, which deletes it; the first
    // point's value 10 remains.
    EXPECT_EQ(envelope.AddChild(twin, 1), 0);
    delete twin;
    TENote note(2.0f);
    EXPECT_EQ(envelope.AddChild(&note, 1), 0) << "an envelope holds points only";
    EXPECT_EQ(pointTimes(envelope), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(envelope.GetPointAt(MCTime(1.0f))->GetValue(), 10.0f);

    ECEnvPoint* first = envelope.GetPointAtIndex(0);
    ECEnvPoint* last = envelope.GetPointAtIndex(1);
    EXPECT_EQ(envelope.GetPointAtIndex(2), nullptr);
    EXPECT_EQ(envelope.GetPointAtIndex(-1), nullptr);
    // With two points, both are end points.
    EXPECT_TRUE(envelope.IsEndPoint(first));
    EXPECT_TRUE(envelope.IsEndPoint(last));
    EXPECT_EQ(envelope.GetIndexForPoint(last), 1);
    ECEnvPoint stranger;
    EXPECT_EQ(envelope.GetIndexForPoint(&stranger), -1);

    // Once the first point is gone, the point at 1 is found from any later time.
    EXPECT_EQ(envelope.RemoveChild(first, 0), 1);
    EXPECT_EQ(envelope.GetPointBeforeEqual(MCTime(5.0f)), last);
    EXPECT_EQ(envelope.GetPointCount(), 1);
}

TEST_F(ECEnvelopeTest, RangesAppendPointsFromStartUpToEnd)
{
    ECEnvelope envelope;
    // Points at 0 to 3; those at 1, 2 and 3 are anchors, and only the one at 1 is an anchor head.
    for (float t : {0.0f, 1.0f, 2.0f, 3.0f}) {
        ECEnvPoint* point = makePoint(t, t);
        point->SetAnchor(t >= 1.0f);
        point->SetAnchorHead(t == 1.0f);
        envelope.AddChild(point, 1);
    }
    MCEventList all;
    // The range includes its start and excludes its end, so 1 to 3 gives the points at 1 and 2;
    // finding any point makes the call return 1.
    EXPECT_EQ(envelope.GetPointsInRange(MCTime(1.0f), MCTime(3.0f), all), 1);
    EXPECT_EQ(all.GetCount(), 2);
    EXPECT_EQ(all.GetHead()->GetTime()->GetSeconds(), 1.0f);
    MCEventList anchors;
    EXPECT_EQ(envelope.GetAnchorPointsInRange(MCTime(0.0f), MCTime(5.0f), anchors), 1);
    EXPECT_EQ(anchors.GetCount(), 3);
    MCEventList heads;
    // The only anchor head is at 1, before the range, so the call returns 0 and adds nothing.
    EXPECT_EQ(envelope.GetAnchorHeadPointsInRange(MCTime(2.0f), MCTime(5.0f), heads), 0);
    EXPECT_TRUE(heads.IsEmpty());
}

TEST_F(ECEnvelopeTest, ValuesStepRampClampAndRound)
{
    ECEnvelope envelope;
    // 0 turns integer rounding off, so the ramp values below keep their fractions.
    envelope.SetIntValued(0);
    envelope.SetDefaultValue(-7.0f);
    float value = 0.0f;
    envelope.GetValue(MCTime(3.0f), value, 0);
    EXPECT_EQ(value, -7.0f) << "no points: the default value";

    envelope.AddChild(makePoint(1.0f, 10.0f, ECEnvPoint::styleLinear), 1);
    envelope.AddChild(makePoint(3.0f, 30.0f, ECEnvPoint::styleStep), 1);
    envelope.AddChild(makePoint(5.0f, 0.0f, ECEnvPoint::styleStep), 1);
    struct Case {
        float time;
        int clamp;
        float expect;
    };
    // The limits apply only to lookups with clamp 1: at 3.0 without clamp the value stays 30.
    envelope.SetLimits(0.0f, 25.0f);
    // Before the first point the default -7 holds, clamped up to 0. The linear point at 1 ramps
    // toward 30 at 3: 2.0 gives 10 + 20 × 0.5 = 20, and 2.9 gives 29, clamped to 25. The step
    // points hold 30 from 3 on and 0 from 5 on.
    const Case cases[] = {
        {0.5f, 0, -7.0f}, {0.5f, 1, 0.0f},  {1.0f, 0, 10.0f}, {2.0f, 0, 20.0f}, {2.5f, 0, 25.0f},
        {2.5f, 1, 25.0f}, {2.9f, 1, 25.0f}, {3.0f, 0, 30.0f}, {4.0f, 0, 30.0f}, {6.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        envelope.GetValue(MCTime(c.time), value, c.clamp);
        EXPECT_FLOAT_EQ(value, c.expect) << "time " << c.time << " clamp " << c.clamp;
    }

    // The same value twice is no change.
    envelope.Reset();
    // After Reset the first call returns 1, and the same value again returns 0.
    EXPECT_EQ(envelope.GetValue(MCTime(2.0f), value, 0), 1);
    EXPECT_EQ(envelope.GetValue(MCTime(2.0f), value, 0), 0);

    // Left integer-valued, so each value is rounded to an int.
    ECEnvelope rounding;
    rounding.AddChild(makePoint(0.0f, 10.0f, ECEnvPoint::styleLinear), 1);
    rounding.AddChild(makePoint(1.0f, 10.6f), 1);
    rounding.AddChild(makePoint(2.0f, -2.5f), 1);
    rounding.AddChild(makePoint(3.0f, 2.5f), 1);
    rounding.AddChild(makePoint(4.0f, std::numeric_limits<float>::max()), 1);
    rounding.AddChild(makePoint(5.0f, -std::numeric_limits<float>::max()), 1);
    // Step values round half away from zero: 10.6 gives 11, -2.5 gives -3 and 2.5 gives 3; the
    // float extremes saturate at the int range.
    const std::pair<float, float> rounded[] = {{0.5f, 10.0f}, {0.99f, 10.0f}, {1.0f, 11.0f}, {2.0f, -3.0f}, {3.0f, 3.0f},
                                               {4.0f, 2147483647.0f}, {5.0f, -2147483648.0f}};
    for (const auto& [time, expect] : rounded) {
        rounding.GetValue(MCTime(time), value, 0);
        EXPECT_EQ(value, expect) << "time " << time;
    }
}

TEST_F(ECEnvelopeTest, SlicesHandOutChangesOnlyAndContinueRamps)
{
    ECEnvelope envelope;
    envelope.AddChild(makePoint(0.0f, 0.0f, ECEnvPoint::styleLinear), 1);
    envelope.AddChild(makePoint(1.0f, 100.0f, ECEnvPoint::styleStep), 1);
    envelope.SetMinDeltaTime(MCTime(0.25f));
    envelope.Reset();
    std::vector<EVALUE> list;
    // A ramp from 0 at time 0 to 100 at 1; with a minimum step of 0.25 and a third argument of 1,
    // samples fall every 0.25, ending with 100 at 1.
    EXPECT_EQ(envelope.GetValues(MCTime(0.0f), MCTime(1.0f), 1.0f, list, 0), 1);
    EXPECT_EQ(valuesOf(list), (std::vector<std::pair<float, float>>{{0, 0}, {0.25f, 25}, {0.5f, 50}, {0.75f, 75}, {1, 100}}));
    list.clear();
    // Nothing changes after 1, so the next slice adds nothing and returns 0.
    EXPECT_EQ(envelope.GetValues(MCTime(1.0f), MCTime(2.0f), 1.0f, list, 0), 0);
    EXPECT_TRUE(list.empty());

    // Cut into many slices, the changes are those of one slice over the whole range.
    ECEnvelope steps;
    steps.SetIntValued(0);
    for (float t : {0.5f, 1.25f, 1.5f, 4.0f})
        steps.AddChild(makePoint(t, t * 2.0f), 1);
    steps.AddChild(makePoint(2.0f, 3.0f), 1);  // the same value as at 1.5
    std::vector<EVALUE> whole;
    steps.Reset();
    steps.GetValues(MCTime(0.0f), MCTime(5.0f), 1.0f, whole, 0);
    std::vector<EVALUE> sliced;
    steps.Reset();
    // The same range in 0.1 slices after another Reset, each appending to sliced; the point at 2
    // adds nothing, as its value equals the one before it.
    for (float t = 0.0f; t < 5.0f; t += 0.1f)
        steps.GetValues(MCTime(t), MCTime(t + 0.1f), 1.0f, sliced, 0);
    EXPECT_EQ(valuesOf(whole), (std::vector<std::pair<float, float>>{{0.5f, 1}, {1.25f, 2.5f}, {1.5f, 3}, {4, 8}}));
    EXPECT_EQ(valuesOf(sliced), valuesOf(whole));

    // A slice that starts in the middle of a step hands out the value in force at its start.
    std::vector<EVALUE> jump;
    steps.Reset();
    // At 3 the value in force is 3, set at 1.5 and repeated at 2, and no later point falls before
    // 3.5.
    steps.GetValues(MCTime(3.0f), MCTime(3.5f), 1.0f, jump, 0);
    EXPECT_EQ(valuesOf(jump), (std::vector<std::pair<float, float>>{{3.0f, 3.0f}}));
}

TEST_F(ECEnvelopeTest, StepsHaveFloors)
{
    ECEnvelope envelope;
    envelope.SetMinDeltaTime(MCTime(0.001f));
    // A minimum below 0.005 is raised to 0.005.
    EXPECT_FLOAT_EQ(envelope.GetMinDeltaTime().GetSeconds(), 0.005f);

    // A step of 0.005 x 0.1 is raised to 0.002: a ramp over 0.1 gives 50 samples.
    envelope.SetIntValued(0);
    envelope.AddChild(makePoint(0.0f, 0.0f, ECEnvPoint::styleLinear), 1);
    envelope.AddChild(makePoint(10.0f, 1000.0f), 1);
    envelope.Reset();
    std::vector<EVALUE> list;
    envelope.GetValues(MCTime(0.0f), MCTime(0.1f), 0.1f, list, 0);
    // A tolerance of 1 allows for where the last sample meets the slice's end.
    EXPECT_NEAR(static_cast<double>(list.size()), 51.0, 1.0);

    // Far from 0 a step is lost in float rounding; the slice still ends.
    ECEnvelope far;
    // At 1e8 floats lie 8 apart, so adding a small step leaves the time unchanged; the call must
    // still return and hand out values.
    far.AddChild(makePoint(1.0e8f, 0.0f, ECEnvPoint::styleLinear), 1);
    far.AddChild(makePoint(2.0e8f, 1.0f), 1);
    std::vector<EVALUE> farList;
    far.GetValues(MCTime(1.0e8f), MCTime(1.5e8f), 1.0f, farList, 0);
    EXPECT_FALSE(farList.empty());
}

TEST_F(ECEnvelopeTest, IntValuedSwitchCarriesTheLastValue)
{
    ECEnvelope envelope;
    envelope.SetIntValued(0);
    envelope.AddChild(makePoint(0.0f, 4.4f), 1);
    float value = 0.0f;
    // Float-valued first, so 4.4 is handed out as is.
    EXPECT_EQ(envelope.GetValue(MCTime(0.0f), value, 0), 1);
    envelope.SetIntValued(1);
    // After the switch the value rounds to 4 and counts as no change.
    EXPECT_EQ(envelope.GetValue(MCTime(0.0f), value, 0), 0) << "4.4 was 4 already";
    EXPECT_EQ(value, 4.0f);
    envelope.SetIntValued(0);
    EXPECT_EQ(envelope.GetValue(MCTime(0.0f), value, 0), 1) << "4 is now 4.4";

    EXPECT_FALSE(ECEnvelope().IsEnabled()) << "enabled needs a point";
    EXPECT_TRUE(envelope.IsEnabled());
    envelope.Enable(0);
    EXPECT_FALSE(envelope.IsEnabled());
}

TEST_F(ECEnvelopeTest, AnchorGroupsAreFoundFromTheirPoints)
{
    TEStaff staff;
    auto* envelope = new ECEnvelope;
    staff.AddChild(envelope, 0);
    ECEnvPoint* a = makePoint(1.0f, 1.0f);
    ECEnvPoint* b = makePoint(2.0f, 2.0f);
    ECEnvPoint* loose = makePoint(3.0f, 3.0f);
    for (ECEnvPoint* p : {a, b, loose})
        envelope->AddChild(p, 1);
    MCEventList pair;
    pair.AddTail(a);
    pair.AddTail(b);
    // The envelope keeps its own group list: GetAnchorGroup returns it, and removing pair itself
    // later changes nothing.
    envelope->AddAnchorGroup(&pair);
    MCEventList* group = envelope->GetAnchorGroup(b);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetCount(), 2);
    EXPECT_EQ(envelope->GetAnchorGroup(loose), nullptr);

    MCEventList found;
    // A grouped point fills the list with its group, a first; a point in no group, or in no
    // envelope, returns 0.
    EXPECT_EQ(b->GetAnchorList(found), 1);
    EXPECT_EQ(found.GetHead(), a);
    MCEventList none;
    EXPECT_EQ(loose->GetAnchorList(none), 0);
    ECEnvPoint orphan;
    EXPECT_EQ(orphan.GetAnchorList(none), 0);

    envelope->RemoveAnchorGroup(&pair);  // not one of its groups: nothing happens
    EXPECT_EQ(envelope->GetAnchorGroupCount(), 1);
    envelope->RemoveAnchorGroup(group);
    EXPECT_EQ(envelope->GetAnchorGroupCount(), 0);
    envelope->AddAnchorGroup(&pair);
    // Removing all points also drops every anchor group.
    envelope->RemoveChildren(0);
    EXPECT_EQ(envelope->GetAnchorGroupCount(), 0);
    EXPECT_EQ(envelope->GetPointCount(), 0);
}

// Groups taken out and put in at places, many at a time, against a list of them: each keeps its
// place, each point finds the first group holding it, and the envelope stores them in order.
// Groups share points; each also holds a point of its own, by which the test finds it.
TEST_F(ECEnvelopeTest, AnchorGroupsKeepTheirPlacesAsTheyComeAndGo)
{
    // 40 points shared by the groups, at times 0 to 39.
    constexpr int shared = 40;
    ECEnvelope envelope;
    std::vector<ECEnvPoint*> points;
    // Adds a point at the next integer time and returns its index in points.
    const auto newPoint = [&] {
        points.push_back(makePoint(static_cast<float>(points.size()), 0.0f));
        envelope.AddChild(points.back(), 1);
        return static_cast<int>(points.size()) - 1;
    };
    for (int i = 0; i < shared; ++i)
        newPoint();
    // Each group as the indices of its points, its own point last, in the order of the groups.
    std::vector<std::vector<int>> model;
    // A group of two neighbouring shared points plus a new point of its own. A place below 0 or
    // past the end appends, and the model does the same.
    const auto put = [&](int place, int from) {
        const std::vector<int> members{from, from + 1, newPoint()};
        MCEventList list;
        for (int i : members)
            list.AddTail(points[static_cast<size_t>(i)]);
        envelope.InsertAnchorGroup(place, &list);
        const size_t at = place < 0 || place > static_cast<int>(model.size()) ? model.size() : static_cast<size_t>(place);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), members);
    };
    // For every point, the group the envelope reports must be the first model group that holds it:
    // its own point is the group's tail, and its index matches the model.
    const auto expectModel = [&] {
        ASSERT_EQ(envelope.GetAnchorGroupCount(), static_cast<int>(model.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            const auto first = std::find_if(model.begin(), model.end(), [i](const std::vector<int>& members) {
                return std::find(members.begin(), members.end(), static_cast<int>(i)) != members.end();
            });
            const MCEventList* group = envelope.GetAnchorGroup(points[i]);
            if (first == model.end()) {
                EXPECT_EQ(group, nullptr) << "point " << i;
                continue;
            }
            ASSERT_NE(group, nullptr) << "point " << i;
            EXPECT_EQ(group->GetTail(), points[static_cast<size_t>(first->back())]) << "point " << i;
            EXPECT_EQ(envelope.GetAnchorGroupIndex(group), first - model.begin()) << "point " << i;
        }
    };
    // from = 0, 3, ..., 36 gives 13 groups appended in order; groups added later at random share
    // points with these.
    for (int from = 0; from + 1 < shared; from += 3)
        put(-1, from);
    ASSERT_NO_FATAL_FAILURE(expectModel());

    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Runs of removals and of insertions, at the end or anywhere.
        const bool remove = !model.empty() && (round / 10) % 2 == 0;
        // Every third round works at the end, the others anywhere.
        const bool atEnd = round % 3 == 0;
        if (remove) {
            // The group is found through its own point, and its index must match the model before
            // removal.
            const size_t place = atEnd ? model.size() - 1 : random() % model.size();
            const MCEventList* group = envelope.GetAnchorGroup(points[static_cast<size_t>(model[place].back())]);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(envelope.GetAnchorGroupIndex(group), static_cast<int>(place));
            envelope.RemoveAnchorGroup(group);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(place));
        } else {
            // place ranges from -1 to the group count, so both ways of appending occur; from up to
            // 38 keeps from + 1 a shared point.
            put(atEnd ? -1 : static_cast<int>(random() % (model.size() + 2)) - 1, static_cast<int>(random() % (shared - 1)));
        }
        ASSERT_NO_FATAL_FAILURE(expectModel());
    }

    // Stored and loaded, the groups come back in their order.
    const auto bytes = storeObject(&envelope);
    std::unique_ptr<ECEnvelope> loaded(static_cast<ECEnvelope*>(loadObject(bytes)));
    ASSERT_TRUE(loaded);
    // Storing the loaded copy gives the same bytes, so the groups came back in order with the same
    // points.
    EXPECT_EQ(storeObject(loaded.get()), bytes);
    envelope.RemoveChildren(0);
    EXPECT_EQ(envelope.GetAnchorGroupCount(), 0);
}

TEST_F(ECEnvelopeTest, StoresPointsGroupsAndSettings)
{
    ECEnvelope envelope;
    envelope.SetDefaultValue(64.0f);
    envelope.SetLimits(0.0f, 127.0f);
    envelope.SetEnvelopeName("Volume");
    envelope.SetEnvelopeComment("fade");
    envelope.SetMinDeltaTime(MCTime(0.125f));
    envelope.SetIntValued(0);
    ECEnvPoint* a = makePoint(0.0f, 1.0f, ECEnvPoint::styleLinear);
    a->SetAnchor(1);
    a->SetAnchorHead(1);
    ECEnvPoint* b = makePoint(2.0f, 3.5f);
    b->SetAnchor(1);
    envelope.AddChild(a, 1);
    envelope.AddChild(b, 1);
    MCEventList pair;
    pair.AddTail(a);
    pair.AddTail(b);
    envelope.AddAnchorGroup(&pair);

    // Every setting, both points and the group go through one store and load.
    const auto bytes = storeObject(&envelope);
    std::unique_ptr<ECEnvelope> loaded(static_cast<ECEnvelope*>(loadObject(bytes)));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetDefaultValue(), 64.0f);
    EXPECT_EQ(loaded->GetUpperLimit(), 127.0f);
    EXPECT_EQ(loaded->GetEnvelopeName(), "Volume");
    EXPECT_EQ(loaded->GetEnvelopeComment(), "fade");
    EXPECT_EQ(loaded->GetMinDeltaTime().GetSeconds(), 0.125f);
    EXPECT_EQ(loaded->IntValued(), 0);
    ASSERT_EQ(pointTimes(*loaded), (std::vector<float>{0.0f, 2.0f}));
    ECEnvPoint* la = loaded->GetPointAtIndex(0);
    ECEnvPoint* lb = loaded->GetPointAtIndex(1);
    EXPECT_TRUE(*la == *a);
    EXPECT_TRUE(*lb == *b);
    MCEventList* group = loaded->GetAnchorGroup(lb);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetHead(), la) << "the group holds the loaded points themselves";
    // Storing the copy again gives identical bytes.
    EXPECT_EQ(storeObject(loaded.get()), bytes);
}

TEST_F(ECEnvelopeTest, OldPointsLoadAsLinearAnchorHeads)
{
    ECEnvPoint point;
    MCTime t(1.0f);
    point.SetTime(&t);
    std::vector<uint8_t> bytes;
    {
        ActiveVersion v2(2);
        // Writes only the ECWithTime part of the point, under version 2.
        bytes = storeWith([&](plat::Archive& archive) { static_cast<ECWithTime&>(point).ECWithTime::Serialize(archive); });
    }
    // Read under version 2 too; such a point comes back as an anchor, an anchor head and linear.
    ActiveVersion v2(2);
    ECEnvPoint loaded;
    loadWith(bytes, [&](plat::Archive& archive) { loaded.Serialize(archive); });
    EXPECT_EQ(loaded.IsAnchor(), 1);
    EXPECT_EQ(loaded.IsAnchorHead(), 1);
    EXPECT_EQ(loaded.GetStyle(), ECEnvPoint::styleLinear);
    EXPECT_EQ(loaded.GetTime()->GetSeconds(), 1.0f);
}

TEST_F(ECEnvelopeTest, AnEnvelopeHoldingOtherElementsIsRefused)
{
    // Only a damaged document can hold one: the envelope itself never takes such a child.
    ECEnvelope envelope;
    envelope.AddChild(makePoint(0.0f, 1.0f), 1);
    // The qualified call goes past ECEnvelope's own AddChild, which refuses a note, and puts one
    // in the stored list.
    envelope.ECWithTimeChild::AddChild(new TENote(1.0f), 1);
    const auto bytes = storeObject(&envelope);
    // On load the note among the points is refused with an exception.
    EXPECT_THROW(loadObject(bytes), plat::ArchiveError);
}

// The list of points changed behind the envelope's back (as the journal's moves change it): the
// cursor left on a node that is gone is not followed.
TEST_F(ECEnvelopeTest, ACursorLeftBeforeTheListChangedIsNotFollowed)
{
    ECEnvelope envelope;
    for (int i = 0; i < 10; ++i)
        envelope.AddChild(makePoint(static_cast<float>(i), 0.0f), 1);
    // Held by a reference so it stays alive after leaving the list.
    const plat::RefPtr<ECBase> five(envelope.GetPointAt(MCTime(5.0f)));
    ASSERT_EQ(envelope.GetPointBefore(MCTime(5.5f)), five.get()) << "the cursor stands on 5";
    MCEventList& points = *envelope.GetChildren();
    // Removed from the list and from the point's parents directly, not through RemoveChild.
    points.RemoveAt(points.Find(five.get()));
    five->GetParents()->RemoveEvent(&envelope);
    // The answers, 6 and then 4, are correct, so the old position at 5 was not used.
    ECEnvPoint* six = envelope.GetPointAfterEqual(MCTime(6.0f));
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->GetTime()->GetSeconds(), 6.0f);
    EXPECT_EQ(envelope.GetPointBefore(MCTime(5.5f))->GetTime()->GetSeconds(), 4.0f);
}
