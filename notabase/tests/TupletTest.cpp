/*
 * Tests for ECTuplet: reducing a ratio to an equivalent one, scaling written durations, finding
 * where a tuplet's group falls in a measure under its borrowed meter, cutting spans into groups,
 * and removing tuplets from a measure, storing them, loading them and copying them. Each test
 * builds its meters, measures and tuplets directly, and the fixture holds a ModelStateGuard for
 * the length of each test. Tuplets placed in a measure get their time through the tupletAt helper
 * and join the measure through AddChild before any range or validity query runs. Queries take a
 * final mode argument, where 0 asks for played time and 1 for written time.
 */
#include "notabase/model/ECMeter.h"
#include "notabase/model/ECNote.h"
#include "notabase/model/ECRest.h"
#include "notabase/score/ECMeasure.h"
#include "notabase/score/ECTuplet.h"
#include "notabase/tests/ArchiveFixtures.h"
#include "notabase/tests/TestElements.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TupletTest : public ::testing::Test {
protected:
    ModelStateGuard m_guard;
};

// Builds a heap tuplet of irregular:normal in the given units, timed at the absolute time given;
// the defaults give 3:2 in units 3. The caller hands it to a measure or another parent with
// AddChild.
ECTuplet* tupletAt(float time, unsigned char irregular = 3, unsigned char normal = 2, unsigned char units = 3)
{
    auto* tuplet = new ECTuplet(irregular, normal, units);
    MCTime t(time);
    tuplet->SetTime(&t);
    return tuplet;
}

// A tuplet and the equivalent one GetEquivalentTuplet gives for it.
struct EquivalentCase {
    int irregular, normal;
    unsigned char units;
    int outIrregular, outNormal;
    unsigned char outUnits;
};

// GetEquivalentTuplet gives c's equivalent, in every one of its outputs.
void ExpectEquivalent(const EquivalentCase& c)
{
    // The starting values are ones no case expects, so every check proves GetEquivalentTuplet
    // wrote its output.
    int irregular = -9;
    int normal = -9;
    unsigned char units = 99;
    ECTuplet::GetEquivalentTuplet(c.irregular, c.normal, c.units, irregular, normal, units);
    EXPECT_EQ(irregular, c.outIrregular);
    EXPECT_EQ(normal, c.outNormal);
    EXPECT_EQ(units, c.outUnits);
}

TEST_F(TupletTest, EquivalentTuplets)
{
    // The smaller count is doubled until it lies within a factor of two of the larger one.
    // Doubling normal adds one to units and doubling irregular takes one away, so 3:1 becomes 3:2
    // in units 4 and 2:9 becomes 8:9 in units 2. Ratios already in range, such as 5:4 and 3:2,
    // pass through unchanged. Units 255 marks the failure cases: 3:3 in units 7, units 9, a zero
    // count and a negative count.
    const EquivalentCase cases[] = {
        {3, 1, 3, 3, 2, 4},   {1, 3, 3, 2, 3, 2},   {5, 4, 3, 5, 4, 3},     {3, 2, 3, 3, 2, 3},
        {7, 2, 2, 7, 4, 3},   {2, 9, 4, 8, 9, 2},  {3, 3, 7, 3, 3, 255},   {3, 2, 9, 3, 2, 255},
        {0, 2, 3, 0, 2, 255}, {3, 0, 3, 3, 0, 255}, {-1, 2, 3, -1, 2, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.irregular << ':' << c.normal << " units " << int(c.units));
        ExpectEquivalent(c);
        // CalcIrregularUnits must give the same units as the full reduction for every case,
        // including the 255 failures.
        EXPECT_EQ(ECTuplet::CalcIrregularUnits(c.irregular, c.normal, c.units), c.outUnits);
    }
    // Units u map to 4/2^u seconds, so units 0 gives 4.0 and units 7 gives 4/128 = 0.03125. Units
    // below 0 or above 7 give 0.
    EXPECT_EQ(ECTuplet::GetUnitsAsTime(-1).GetSeconds(), 0.0f);
    EXPECT_EQ(ECTuplet::GetUnitsAsTime(0).GetSeconds(), 4.0f);
    EXPECT_EQ(ECTuplet::GetUnitsAsTime(7).GetSeconds(), 0.03125f);
    EXPECT_EQ(ECTuplet::GetUnitsAsTime(8).GetSeconds(), 0.0f);
}

// A count exactly twice the other is an even tuplet of the next note value: 2:1 of eighths is
// 2:2 of sixteenths, 1:2 of eighths 2:2 of quarters, and its notes play as long as written.
TEST_F(TupletTest, ACountExactlyTwiceTheOtherPlaysAsWritten)
{
    // Doubling stops once both counts are equal. For example, 6:3 in units 2 becomes 6:6 in units
    // 3, and 1:2 in units 3 becomes 2:2 in units 2.
    const EquivalentCase cases[] = {
        {2, 1, 3, 2, 2, 4}, {4, 2, 3, 4, 4, 4}, {6, 3, 2, 6, 6, 3}, {4, 1, 2, 4, 4, 4},
        {1, 2, 3, 2, 2, 2}, {2, 4, 3, 4, 4, 2}, {3, 6, 4, 6, 6, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.irregular << ':' << c.normal << " units " << int(c.units));
        ExpectEquivalent(c);
        ECTuplet tuplet(static_cast<unsigned char>(c.irregular), static_cast<unsigned char>(c.normal), c.units);
        MCTime written(0.5f);
        // An equal ratio scales a written 0.5 to a played 0.5.
        EXPECT_FLOAT_EQ(tuplet.ScaleDuration(&written).GetSeconds(), 0.5f);
    }
}

TEST_F(TupletTest, ScalingAndDenominators)
{
    // ScaleDuration multiplies by normal/irregular of the reduced ratio rather than the stored
    // one. So 1:3 becomes 2:3 and 0.5 plays as 0.75, while 5:2 becomes 5:4 and 0.5 plays as 0.4. A
    // zero count gives the null time. The denominator follows the reduced units, so units 3 gives
    // 8 and units 4 gives 16. Units 200 gives 4, and zero-count cases keep 8.
    const struct {
        unsigned char irregular, normal, units;
        float written;
        float played;  // < 0: the null time
        int denominator;
    } cases[] = {
        {3, 2, 3, 0.5f, 2.0f * 0.5f / 3.0f, 8},
        {3, 1, 3, 0.25f, 2.0f * 0.25f / 3.0f, 16},
        {5, 4, 4, 0.25f, 0.2f, 16},
        {2, 3, 3, 0.5f, 0.75f, 8},
        {1, 3, 3, 0.5f, 0.75f, 4},
        {5, 2, 3, 0.5f, 0.4f, 16},
        {3, 2, 200, 1.0f, 2.0f / 3.0f, 4},
        {0, 2, 3, 0.5f, -1.0f, 8},
        {3, 0, 3, 0.5f, -1.0f, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.irregular) << ':' << int(c.normal) << " units " << int(c.units));
        ECTuplet tuplet(c.irregular, c.normal, c.units);
        MCTime written(c.written);
        const MCTime played = tuplet.ScaleDuration(&written);
        if (c.played < 0)
            EXPECT_EQ(played, MCTime::TimeNull());
        else
            EXPECT_FLOAT_EQ(played.GetSeconds(), c.played);
        EXPECT_EQ(tuplet.GetAdjustedDenominator(), c.denominator);
    }
}

struct RangeCase {
    const char* name;
    unsigned char numerator, denominator;
    unsigned char irregular, normal, units;
    // Relative to the measure, which each case places at 8.0. The start and end values are also
    // relative, so they can be compared with the query results as they stand.
    float relative;  // the tuplet's time in its measure
    float start, end, writtenStart, writtenEnd;
    // The expected IsValid result. These tests use 0 for a placeable tuplet, 1 for one whose group
    // falls past the bar and 2 for one that cannot be placed.
    int valid;
};

TEST_F(TupletTest, GroupsAreFoundInTheBorrowedMeter)
{
    // Played bounds come from mode 0 and written bounds from mode 1. An eighth-triplet group plays
    // in one quarter but spans three written eighths, or 1.5. The group holding time 3.5 therefore
    // plays over 3.0 to 4.0 and is written over 4.5 to 6.0.
    const RangeCase cases[] = {
        // 4/4, eighth triplets: four groups of three eighths, each played in a quarter.
        {"eighth triplet, second beat", 4, 4, 3, 2, 3, 1.0f, 1.0f, 2.0f, 1.5f, 3.0f, 0},
        {"eighth triplet, last beat", 4, 4, 3, 2, 3, 3.5f, 3.0f, 4.0f, 4.5f, 6.0f, 0},
        {"past the bar", 4, 4, 3, 2, 3, 4.5f, 4.0f, 5.0f, 6.0f, 7.5f, 1},
        // 6/8, a duplet on each dotted quarter.
        {"duplet", 6, 8, 2, 3, 3, 1.5f, 1.5f, 3.0f, 1.0f, 2.0f, 0},
        // 4/4, half-note triplet over the whole bar.
        {"half triplet", 4, 4, 3, 2, 1, 0.0f, 0.0f, 4.0f, 0.0f, 6.0f, 0},
        // 3/4, quarter triplet: a group of two quarters' time, then one plain quarter.
        {"quarter triplet in 3/4", 3, 4, 3, 2, 2, 0.5f, 0.0f, 2.0f, 0.0f, 3.0f, 0},
        {"after the group in 3/4", 3, 4, 3, 2, 2, 2.5f, 2.0f, 3.0f, 3.0f, 6.0f, 0},
        // 5/8 beats 2+3: the quarter's beat takes a triplet, the dotted quarter one and an eighth.
        {"eighth triplet in 5/8", 5, 8, 3, 2, 3, 1.25f, 1.0f, 2.0f, 1.5f, 3.0f, 0},
        {"the eighth left in 5/8", 5, 8, 3, 2, 3, 2.25f, 2.0f, 2.5f, 3.0f, 4.5f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto measure = std::make_unique<ECMeasure>();
        MCTime bar(8.0f);
        measure->SetTime(&bar);
        ECMeter meter(c.numerator, c.denominator, 0);
        ECTuplet* tuplet = tupletAt(8.0f + c.relative, c.irregular, c.normal, c.units);
        measure->AddChild(tuplet, 1);
        MCTime start, end;
        // Both bounds come back relative to the measure, even though the tuplet was timed at 8
        // plus the offset.
        ASSERT_EQ(tuplet->GetTupletRange(measure.get(), &meter, start, end, 0), 1);
        EXPECT_EQ(start.GetSeconds(), c.start);
        EXPECT_EQ(end.GetSeconds(), c.end);
        ASSERT_EQ(tuplet->GetTupletRange(measure.get(), &meter, start, end, 1), 1);
        EXPECT_EQ(start.GetSeconds(), c.writtenStart);
        EXPECT_EQ(end.GetSeconds(), c.writtenEnd);
        EXPECT_EQ(tuplet->IsValid(measure.get(), &meter), c.valid);
    }
}

TEST_F(TupletTest, TupletsThatCannotBePlaced)
{
    auto measure = std::make_unique<ECMeasure>();
    MCTime zero(0.0f);
    measure->SetTime(&zero);
    ECMeter meter(4, 4, 0);
    const struct {
        const char* name;
        unsigned char irregular, normal, units;
    } cases[] = {
        {"no standard unit", 3, 3, 7},
        {"no irregular count", 0, 2, 3},
        {"no normal count", 3, 0, 3},
        {"no unit", 3, 2, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A single measure is reused across cases, so each tuplet is removed again at the end of
        // its case.
        ECTuplet* tuplet = tupletAt(1.0f, c.irregular, c.normal, c.units);
        measure->AddChild(tuplet, 1);
        EXPECT_EQ(tuplet->IsValid(measure.get(), &meter), 2);
        ECMeter borrowed;
        // The units-7 case is only checked through IsValid. The other cases must also fail the
        // range query and the borrowed-meter setup, each returning 0.
        if (c.units != 7) {
            MCTime start, end;
            EXPECT_EQ(tuplet->GetTupletRange(measure.get(), &meter, start, end, 0), 0);
            EXPECT_EQ(tuplet->SetupBorrowedMeter(&meter, &borrowed), 0);
        }
        std::vector<unsigned char> numerators, denominators;
        int position = 0;
        // Only the zero-count cases are expected to fail FitInside.
        if (c.irregular == 0 || c.normal == 0) {
            EXPECT_EQ(tuplet->FitInside(&meter, numerators, denominators, 0.5f, 4.0f, position, 0), 0);
        }
        measure->RemoveChild(tuplet, 0);
    }
    // A tuplet with no time and no timed member has nowhere to be.
    ECTuplet* untimed = new ECTuplet;
    measure->AddChild(untimed, 1);
    MCTime start, end;
    EXPECT_EQ(untimed->GetTupletRange(measure.get(), &meter, start, end, 0), 0);
}

TEST_F(TupletTest, BorrowedMetersAndTheirSteps)
{
    ECMeter common(4, 4, 0);
    ECTuplet triplet;
    int level = 0, index = 0;
    // FindFit reports through level and index where a span fits in the meter, and it sets both to
    // -1 when the span does not fit. Mode 0 rejects 0.75 in 4/4, while mode 2 accepts it at level
    // 2.
    EXPECT_EQ(triplet.FindFit(&common, 1.0f, level, index, 0), 1);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(triplet.FindFit(&common, 4.0f, level, index, 1), 1);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(triplet.FindFit(&common, 0.75f, level, index, 0), 0);
    EXPECT_EQ(level, -1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(triplet.FindFit(&common, 0.75f, level, index, 2), 1);
    EXPECT_EQ(level, 2) << "the finest level with a longer part";

    // Groups of three eighths over a span of 3.5 quarters: three groups, then a half-quarter.
    std::vector<unsigned char> numerators{9}, denominators{9};
    int position = 0;
    EXPECT_EQ(triplet.FitInside(&common, numerators, denominators, 0.5f, 3.5f, position, 1), 1);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(numerators, (std::vector<unsigned char>{3, 3, 3, 1}));
    EXPECT_EQ(denominators, (std::vector<unsigned char>{8, 8, 8, 8}));
    // A span shorter than one group still gets one group and no remainder entry.
    numerators.clear();
    denominators.clear();
    position = 0;
    EXPECT_EQ(triplet.FitInside(&common, numerators, denominators, 0.5f, 0.5f, position, 0), 1);
    EXPECT_EQ(numerators, std::vector<unsigned char>{3});

    ECMeter borrowed;
    ASSERT_EQ(triplet.SetupBorrowedMeter(&common, &borrowed), 1);
    // Twelve written eighths make a borrowed length of 6 quarters, against the 4 of the played
    // bar.
    EXPECT_EQ(borrowed.GetMeasureLength(), 6.0f) << "four groups of three written eighths";
    EXPECT_EQ(borrowed.GetCompoundNumerator(), (std::vector<unsigned char>{3, 3, 3, 3}));

    // Beats of 2 + 4 eighths: the second beat takes two whole groups and leaves no part of its
    // own, which is dropped rather than given to the meter as an empty part.
    ECMeter twoFour;
    // The 2/8 beat holds one quarter and so takes one group. The 4/8 beat holds two quarters and
    // so takes two groups, which gives three parts in all.
    ASSERT_EQ(twoFour.SetMeter(std::vector<unsigned char>{2, 4}, std::vector<unsigned char>{8}, 1), 1);
    ECMeter regrouped;
    ASSERT_EQ(triplet.SetupBorrowedMeter(&twoFour, &regrouped), 1);
    EXPECT_EQ(regrouped.GetCompoundNumerator(), (std::vector<unsigned char>{3, 3, 3}));
    auto measure = std::make_unique<ECMeasure>();
    MCTime zero(0.0f);
    measure->SetTime(&zero);
    // A time of 1.5 falls in the 4/8 beat's first group, which covers 1.0 to 2.0.
    ECTuplet* placed = tupletAt(1.5f);
    measure->AddChild(placed, 1);
    MCTime start, end;
    ASSERT_EQ(placed->GetTupletRange(measure.get(), &twoFour, start, end, 0), 1);
    EXPECT_EQ(start.GetSeconds(), 1.0f);
    EXPECT_EQ(end.GetSeconds(), 2.0f);
    EXPECT_EQ(placed->IsValid(measure.get(), &twoFour), 0);
}

TEST_F(TupletTest, AnUntimedTupletIsPlacedByItsMembersWithoutChangingIt)
{
    auto measure = std::make_unique<ECMeasure>();
    MCTime zero(0.0f);
    measure->SetTime(&zero);
    ECMeter meter(4, 4, 0);
    auto* tuplet = new ECTuplet;
    measure->AddChild(tuplet, 1);
    // The rest is given no time, so only the notes at 2.0 and 2.5 can place the tuplet. The
    // expected range is the quarter 2.0 to 3.0 that holds the later note.
    tuplet->AddChild(new ECNote(MCTime(2.0f), MCTime(0.5f)), 0);
    tuplet->AddChild(new ECRest(11), 0);
    tuplet->AddChild(new ECNote(MCTime(2.5f), MCTime(0.5f)), 0);
    MCTime start, end;
    ASSERT_EQ(tuplet->GetTupletRange(measure.get(), &meter, start, end, 0), 1);
    EXPECT_EQ(start.GetSeconds(), 2.0f) << "placed by the last timed member, at 2.5";
    EXPECT_EQ(end.GetSeconds(), 3.0f);
    EXPECT_EQ(*tuplet->GetTime(), MCTime::TimeNull()) << "a query leaves the stored time alone";
}

TEST_F(TupletTest, ATupletDissolvesIntoItsMeasure)
{
    auto measure = std::make_unique<ECMeasure>();
    ECTuplet* tuplet = tupletAt(0.0f);
    ECNote* note = new ECNote(MCTime(0.0f), MCTime(0.5f));
    auto* rest = new ECRest(11);
    tuplet->AddChild(note, 0);
    tuplet->AddChild(rest, 0);
    measure->AddChild(tuplet, 1);
    // The note is a child of both the tuplet and the measure. Dissolving must not add it to the
    // measure a second time, so the measure ends with the note and the rest in place of the
    // tuplet.
    measure->AddChild(note, 1);
    EXPECT_EQ(tuplet->RemoveFromParents(), 1);
    ASSERT_EQ(measure->GetChildren()->GetCount(), 2) << "the note once, and the rest";
    EXPECT_TRUE(measure->GetChildren()->Find(rest));

    ECTuplet* other = tupletAt(1.0f);
    ECNote* only = new ECNote(MCTime(1.0f), MCTime(0.5f));
    other->AddChild(only, 0);
    measure->AddChild(other, 1);
    // Removing the tuplet's only member also takes the tuplet out of the measure. The count falls
    // back to the two children left by the first dissolve.
    EXPECT_EQ(other->RemoveChild(only, 0), 1);
    EXPECT_EQ(measure->GetChildren()->GetCount(), 2) << "the emptied tuplet left";
}

TEST_F(TupletTest, Records)
{
    ECTuplet tuplet(5, 4, 4);
    MCTime t(2.0f);
    tuplet.SetTime(&t);
    tuplet.AddChild(new ECNote(MCTime(2.0f), MCTime(0.25f)), 0);
    // The round trip must give an equal tuplet, and storing the loaded copy again must give the
    // same bytes.
    const auto bytes = storeObject(&tuplet);
    std::unique_ptr<ECTuplet> loaded(static_cast<ECTuplet*>(loadObject(bytes)));
    EXPECT_TRUE(*loaded == tuplet);
    EXPECT_EQ(loaded->GetUnits(), 4);
    EXPECT_EQ(loaded->GetChildren()->GetCount(), 1);
    EXPECT_EQ(storeObject(loaded.get()), bytes);

    // A record of class schema 1 has no units byte: an eighth-note tuplet.
    auto old = bytes;
    // Dropping the final byte, which is the units byte, and marking the record as schema 1 makes
    // the loader fall back to units 3.
    old.pop_back();
    setStoredSchema(old, "ECTuplet", 1);
    std::unique_ptr<ECTuplet> oldTuplet(static_cast<ECTuplet*>(loadObject(old)));
    EXPECT_EQ(oldTuplet->GetIrregular(), 5);
    EXPECT_EQ(oldTuplet->GetNormal(), 4);
    EXPECT_EQ(oldTuplet->GetUnits(), 3);

    // The copy constructor carries the time over. Copy() leaves the time null, yet the result
    // still compares equal, so operator== does not look at time.
    ECTuplet copy(tuplet);
    EXPECT_EQ(copy.GetTime()->GetSeconds(), 2.0f);
    ECTuplet assigned;
    assigned.Copy(&tuplet);
    EXPECT_TRUE(assigned == tuplet);
    EXPECT_EQ(*assigned.GetTime(), MCTime::TimeNull());
}

}  // namespace
