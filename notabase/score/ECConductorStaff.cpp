/*
 * Keeps the tables that span every staff of a piece: the staves by number, the bars with the
 * measure each holds per track, the end time of the last bar, the staff groups, and the tempo and
 * meter maps. InsertStaff, RemoveStaff and RemoveStaves keep each staff's track number equal to
 * its place in the table by renumbering the staves after the point of change, and they add or drop
 * one measure per bar on that track. Bar lookups by time go through findMeasureIndex and its
 * cursor; a lookup with create appends bars through InsertMeasures, which also extends m_endTime.
 * Maps and new staves are made by synchronous commands applied to the performance, and the
 * AddChild override is what records a new map. Loading takes two passes: Serialize reads the
 * counts and references, and PostSerialize reads the tables and checks them against those counts
 * before installing them.
 */
#include "notabase/score/ECConductorStaff.h"

#include "notabase/actions/ACFindEvents.h"
#include "notabase/actions/ACSetVoiceTrack.h"
#include "notabase/commands/CCAdd.h"
#include "notabase/commands/CCAddTrack.h"
#include "notabase/model/ECMeter.h"
#include "notabase/model/ECMeterEnv.h"
#include "notabase/model/ECPerformanceBase.h"
#include "notabase/model/ECTempoEnv.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorMeasure.h"
#include "notabase/score/MCObjectArray.h"
#include "notabase/values/FCMidi.h"
#include "platform/core/Archive.h"
#include "platform/core/RefPtr.h"

#include <algorithm>
#include <cmath>

// Registers the class with the archive machinery as derived from ECStaff, under a versionable
// schema.
PLAT_IMPLEMENT_SERIAL(ECConductorStaff, ECStaff, plat::kVersionableSchema | 2)

namespace {

// The voice given to every structural element this staff makes: itself, the maps, new staves, bars
// and measures.
constexpr int structuralVoice = 14;

// The element's start in seconds, the float that bar lookups compare against.
float timeOf(ECBase* element)
{
    return element->GetTime()->GetSeconds();
}

// The generic archive error thrown when a loaded table fails one of the load checks.
plat::ArchiveError badTable(const char* what)
{
    return plat::ArchiveError(plat::ArchiveError::Cause::generic, what);
}

}  // namespace

// Both tables start with this staff as entry 0, so GetMaxStaffNumber is 0 until a staff is
// inserted.
ECConductorStaff::ECConductorStaff() : m_staves{this}, m_stavesHeld{this}
{
    SetVoiceTrack(structuralVoice, 0);
}

// The conductor and performance are not owned; GetPerformance refreshes the performance from the
// conductor.
ECConductorStaff::ECConductorStaff(ECConductor* conductor, ECPerformanceBase* performance) : ECConductorStaff()
{
    m_conductor = conductor;
    m_performance = performance;
}

ECConductorStaff& ECConductorStaff::operator=(const ECConductorStaff& other)
{
    // Only the ECStaff part is copied; the tables, bars, maps and conductor of this staff stay its
    // own.
    if (this != &other)
        ECStaff::operator=(other);
    return *this;
}

ECBase* ECConductorStaff::Copy(plat::Object* other)
{
    // A source that is not a conductor staff leaves this one unchanged, and this is returned
    // either way.
    if (auto* staff = plat::dynamicDowncast<ECConductorStaff>(other))
        *this = *staff;
    return this;
}

int ECConductorStaff::GetEventId() const
{
    return EventId::ConductorStaff;
}

int ECConductorStaff::GetParentTypes(std::vector<int>& types) const
{
    types.push_back(EventId::Conductor);
    // Returns the size of the whole vector, which counts any types the caller had already put in
    // it.
    return static_cast<int>(types.size());
}

int ECConductorStaff::AddChild(ECBase* child, int sorted)
{
    if (!ECStaff::AddChild(child, sorted))
        return 0;
    // Recorded only after the base accepted the child; a later map of the same kind replaces the
    // pointer to the earlier one.
    if (auto* tempo = plat::dynamicDowncast<ECTempoEnv>(child))
        m_tempoEnv = tempo;
    else if (auto* meter = plat::dynamicDowncast<ECMeterEnv>(child))
        m_meterEnv = meter;
    return 1;
}

int ECConductorStaff::RemoveChild(ECBase* child, int recursive)
{
    if (!ECStaff::RemoveChild(child, recursive))
        return 0;
    // Each pointer is cleared only when the base really removed the child, so a failed removal
    // leaves the map in place.
    if (child == m_tempoEnv)
        m_tempoEnv = nullptr;
    if (child == m_meterEnv)
        m_meterEnv = nullptr;
    return 1;
}

int ECConductorStaff::RemoveChildren(int recursive)
{
    m_tempoEnv = nullptr;
    m_meterEnv = nullptr;
    // The bars are children too: the tables must not outlive them.
    for (ECConductorMeasure* bar : m_conductorMeasures)
        bar->RemoveMeasures();
    // With no bars and m_endTime back at 0, a later lookup with create rebuilds the bars from time
    // 0; the staves table is left as it was.
    m_conductorMeasures.clear();
    m_endTime = MCTime(0.0f);
    m_measureCursor = 0;
    return ECStaff::RemoveChildren(recursive);
}

ECPerformanceBase* ECConductorStaff::GetPerformance()
{
    // Without a conductor, the performance stored at construction or load is kept.
    if (m_conductor)
        m_performance = m_conductor->GetPerformance();
    return m_performance;
}

ECTempoEnv* ECConductorStaff::GetTempoEnv()
{
    if (m_tempoEnv || !GetPerformance())
        return m_tempoEnv;
    // If the add fails, m_tempoEnv stays null, so null is returned and the RefPtr frees the map on
    // return.
    plat::RefPtr<ECTempoEnv> map(new ECTempoEnv);
    map->SetVoiceTrack(structuralVoice, 0);
    plat::RefPtr<CCAdd> add(new CCAdd(map.get(), this, FCMidi::MidiNull()));
    // Synchronous, because the return below reads m_tempoEnv, which only the AddChild override
    // sets.
    add->SetSynchronous(1);
    add->Apply(m_performance);
    // Adding the map as a child made it the piece's.
    return m_tempoEnv;
}

ECMeterEnv* ECConductorStaff::GetMeterEnv()
{
    if (m_meterEnv || !GetPerformance())
        return m_meterEnv;
    // Made and added the same way as the tempo map; the AddChild override records it.
    plat::RefPtr<ECMeterEnv> map(new ECMeterEnv);
    map->SetVoiceTrack(structuralVoice, 0);
    plat::RefPtr<CCAdd> add(new CCAdd(map.get(), this, FCMidi::MidiNull()));
    add->SetSynchronous(1);
    add->Apply(m_performance);
    return m_meterEnv;
}

int ECConductorStaff::GetStaffNumber(const ECStaff* staff) const
{
    if (!staff)
        return -1;
    // A staff's track number is its place in the table, as inserting and renumbering keep it:
    // checked there first, so that asking costs one look rather than a search of every staff.
    if (const int track = const_cast<ECStaff*>(staff)->GetTrack(); track >= 0 && track < static_cast<int>(m_staves.size())
                                             && m_staves[static_cast<size_t>(track)] == staff)
        return track;
    // A staff whose track does not match its place, but which is in the table, falls through to a
    // linear search.
    if (!m_stavesHeld.contains(staff))
        return -1;
    const auto at = std::find(m_staves.begin(), m_staves.end(), staff);
    return at == m_staves.end() ? -1 : static_cast<int>(at - m_staves.begin());
}

ECStaff* ECConductorStaff::GetStaff(int number, int create)
{
    // The entry is returned as stored; callers elsewhere check for null entries.
    if (number >= 0 && number <= GetMaxStaffNumber())
        return m_staves[static_cast<size_t>(number)];
    // A negative number names no staff, whether or not one may be made.
    if (!create || number < 0 || !GetPerformance())
        return nullptr;
    plat::RefPtr<ECStaff> staff(new ECStaff);
    // The number passed here is only a starting number; CCAddTrack with -1 decides the staff's
    // real place.
    staff->SetVoiceTrack(structuralVoice, number);
    plat::RefPtr<CCAddTrack> add(new CCAddTrack(staff.get(), -1));
    add->SetSynchronous(1);
    add->Apply(m_performance);
    // The staff is returned only if the command left it in the table at a number of 1 or more;
    // otherwise the RefPtr frees it and null is returned.
    return GetStaffNumber(staff.get()) > 0 ? staff.get() : nullptr;
}

void ECConductorStaff::renumberStaves(int from, int delta)
{
    // Only the staves from the number `from` on move, each with everything under it; the others
    // keep their numbers and are not visited, so a staff added last renumbers nothing.
    for (size_t number = static_cast<size_t>(std::max(from, 1)); number < m_staves.size(); ++number) {
        ECStaff* staff = m_staves[number];
        if (!staff)
            continue;
        // Applied to the staff, so the new track reaches everything under it.
        ACSetVoiceTrack renumber(staff->GetTrack() + delta, MCVoiceTrack::noVoice);
        renumber.Apply(staff);
    }
}

int ECConductorStaff::InsertStaff(ECStaff* staff, int index)
{
    // Without a conductor to hold it, a staff in the table would be held by nothing.
    if (!staff || !m_conductor)
        return -1;
    // The number of staves now, not counting the conductor staff.
    const int count = GetMaxStaffNumber();
    // A number past the last would stand for every track, or none, or wrap in the word.
    if (count >= MCVoiceTrack::lastTrack)
        return -1;
    // Example: with 3 staves, an index of 0 or 7 becomes 4, which appends the staff.
    if (index < 1 || index > count + 1)
        index = count + 1;
    // Renumbering comes before the insert, so that the staves being moved are still at their old
    // places when they are walked.
    renumberStaves(index, 1);
    staff->SetVoiceTrack(structuralVoice, index);
    m_staves.insert(m_staves.begin() + index, staff);
    m_stavesHeld.insert(staff);
    // Added to the conductor sorted, only once the table and the held set list the staff.
    m_conductor->AddChild(staff, 1);

    // The staff's own measures in time order, matched to the bars; new ones where they run out.
    ACFindEvents find;
    find.AddEvtType(EventId::Measure);
    // Depth 1: only the staff's direct measures, not the measures of anything under it.
    find.SetDepth(1);
    find.Apply(staff);
    MCEventList& own = find.GetEvents();
    own.Sort();
    MCPosition next = own.GetHeadPosition();
    for (ECConductorMeasure* bar : m_conductorMeasures) {
        // The i-th own measure is matched with the i-th bar; any own measures left over after the
        // last bar get no bar.
        ECMeasure* measure = next ? static_cast<ECMeasure*>(own.GetNext(next)) : nullptr;
        const bool made = measure == nullptr;
        if (made)
            measure = new ECMeasure;
        // The measure is moved to the bar's start and onto the new track before it is registered,
        // so the bar finds it at index.
        measure->SetTime(bar->GetTime());
        measure->SetVoiceTrack(structuralVoice, index);
        if (made)
            staff->AddChild(measure, 1);
        bar->AddMeasureOnTrack(measure, index);
    }
    // A staff whose type is 1 enters the groups as a group kind, and any other type as a single.
    m_groups.InsertTrack(index, staff->GetStaffType() == 1 ? MCGroup::kindGroup : MCGroup::kindSingle);
    return index;
}

void ECConductorStaff::RemoveStaff(ECStaff* staff)
{
    const int number = GetStaffNumber(staff);
    // The conductor staff is no staff of the table to remove.
    if (number < 1)
        return;
    // Holds the staff alive through takeOut, whose removal from the conductor may drop the last
    // other reference.
    plat::RefPtr<ECStaff> keep(staff);
    // The staves after it are renumbered first, while they still stand at their old places in the
    // table.
    renumberStaves(number + 1, -1);
    takeOut(staff, number);
}

void ECConductorStaff::RemoveStaves(const std::vector<ECStaff*>& staves)
{
    // One RemoveStaff after another moves every staff after the one taken out down by one,
    // numbering it from its own number. While each staff from the first taken out on bears its
    // place in the table, each walk writes that place, so the last walk to reach an element
    // writes the number it keeps: a staff kept ends on its place in the final table, a staff
    // taken out on its place when it went. Here each staff that moves is walked once, with
    // that number, in the order of the last walks one removal after another makes: by the
    // last removal before it, then by place.
    struct Removal {
        ECStaff* staff;
        int place;     // in the table as it was
        int number;    // when it went
    };
    std::vector<Removal> removals;
    size_t first = m_staves.size();
    for (ECStaff* staff : staves) {
        const int number = GetStaffNumber(staff);
        // Duplicates in the input, staves that are not the piece's, and this staff are all
        // skipped.
        const bool again = std::any_of(removals.begin(), removals.end(),
                                       [staff](const Removal& removal) { return removal.staff == staff; });
        if (number < 1 || again)
            continue;
        removals.push_back({staff, number, 0});
        // The lowest place taken out; no staff before it changes number.
        first = std::min(first, static_cast<size_t>(number));
    }
    for (size_t place = first; place < m_staves.size(); ++place) {
        // The precomputed numbers assume that each track equals its place. If any staff from first
        // on breaks that, the relative renumbering of RemoveStaff would write other numbers, so
        // the removals fall back to RemoveStaff one at a time.
        if (m_staves[place] && m_staves[place]->GetTrack() != static_cast<int>(place)) {
            for (const Removal& removal : removals)
                RemoveStaff(removal.staff);
            return;
        }
    }
    if (removals.empty())
        return;
    // The table as it was, since every takeOut below erases an entry.
    const std::vector<ECStaff*> before(m_staves.begin(), m_staves.end());
    // The staves taken out live until their walks.
    std::vector<plat::RefPtr<ECStaff>> held;
    held.reserve(removals.size());
    std::vector<size_t> removedAt(before.size(), 0);
    for (size_t step = 0; step < removals.size(); ++step) {
        Removal& removal = removals[step];
        removal.number = GetStaffNumber(removal.staff);
        // Indexed by original place; 0 means the staff was kept, and k means it went in the k-th
        // removal.
        removedAt[static_cast<size_t>(removal.place)] = step + 1;
        held.emplace_back(removal.staff);
        // Taken out without renumbering; its number is counted in the table as it stands after the
        // earlier takeOuts.
        takeOut(removal.staff, removal.number);
    }

    struct Walk {
        size_t lastRemoval;  // 1-based: the removal whose renumbering last reaches the staff
        int place;
        ECStaff* staff;
        int number;
    };
    std::vector<Walk> walks;
    for (size_t step = 0; step < removals.size(); ++step) {
        // The latest earlier removal of a staff before this one.
        for (size_t earlier = step; earlier-- > 0;) {
            if (removals[earlier].place < removals[step].place) {
                walks.push_back({earlier + 1, removals[step].place, removals[step].staff, removals[step].number});
                break;
            }
        }
    }
    size_t latest = 0;
    int gone = 0;
    for (size_t place = first; place < before.size(); ++place) {
        if (removedAt[place]) {
            // The last removal at a place before this staff is the last one whose renumbering
            // would have reached it one call after another.
            latest = std::max(latest, removedAt[place]);
            ++gone;
            continue;
        }
        if (before[place])
            walks.push_back({latest, static_cast<int>(place), before[place], static_cast<int>(place) - gone});
    }
    // Example: taking out staves 2 and 4 of 1..5 gives the walks (1, 3, staff 3 to 2), (1, 4,
    // staff 4 to 3) and (2, 5, staff 5 to 3). One RemoveStaff after another gives the same: staves
    // 3, 4 and 5 go to 2, 3 and 4, then staff 5 goes to 3.
    std::sort(walks.begin(), walks.end(), [](const Walk& a, const Walk& b) {
        return a.lastRemoval != b.lastRemoval ? a.lastRemoval < b.lastRemoval : a.place < b.place;
    });
    for (const Walk& walk : walks) {
        ACSetVoiceTrack renumber(walk.number, MCVoiceTrack::noVoice);
        renumber.Apply(walk.staff);
    }
}

void ECConductorStaff::takeOut(ECStaff* staff, int number)
{
    plat::RefPtr<ECStaff> keep(staff);
    // Only the table entry at the number is erased, and only one copy of the staff in the held
    // multiset; nothing is renumbered here.
    m_staves.erase(m_staves.begin() + number);
    m_stavesHeld.erase(m_stavesHeld.find(staff));
    if (m_conductor)
        m_conductor->RemoveChild(staff, 0);
    // Each bar drops its measure of the track; the bars are visited last first.
    for (auto bar = m_conductorMeasures.rbegin(); bar != m_conductorMeasures.rend(); ++bar)
        (*bar)->RemoveMeasureOnTrack(number);
    m_groups.RemoveTrack(number);
}

int ECConductorStaff::GroupStaves(int first, int last, int kind, int& group)
{
    // The kind is narrowed to a byte for the groups.
    return m_groups.GroupTracks(first, last, static_cast<unsigned char>(kind), group);
}

int ECConductorStaff::RemoveGroup(int group)
{
    return m_groups.RemoveGroup(group);
}

int ECConductorStaff::GetGroupInfo(int group, int& first, int& last, int& kind) const
{
    return m_groups.GetGroupInfo(group, first, last, kind);
}

void ECConductorStaff::OrderStaves()
{
    // Sorts entries 1 and up in place by track number, in quadratic time; entry 0 stays this
    // staff.
    for (size_t p = 1; p < m_staves.size(); ++p) {
        for (size_t q = p + 1; q < m_staves.size(); ++q) {
            if (m_staves[q]->GetTrack() < m_staves[p]->GetTrack())
                std::swap(m_staves[p], m_staves[q]);
        }
    }
    // The bars reorder their own measure tables to match.
    for (ECConductorMeasure* bar : m_conductorMeasures)
        bar->OrderMeasures();
}

void ECConductorStaff::RebuildStaffCaches()
{
    // Starts at 1, so the conductor staff's cache is not rebuilt; null entries are skipped.
    for (size_t number = 1; number < m_staves.size(); ++number) {
        if (m_staves[number])
            m_staves[number]->RebuildCache();
    }
}

void ECConductorStaff::RecalculateMaps()
{
    // Only maps already made are recalculated; neither getter is called, so nothing new is
    // created.
    if (m_meterEnv)
        m_meterEnv->RecalculateBPTTimes();
    if (m_tempoEnv)
        m_tempoEnv->RecalculateClockTimes();
}

float ECConductorStaff::measureLengthOf(ECMeter* meter) const
{
    const float length = meter ? meter->GetMeasureLength() : defaultMeasureLength;
    // A bar of no length could never be filled.
    return std::isfinite(length) && length > 0.0f ? length : defaultMeasureLength;
}

int ECConductorStaff::findMeasureIndex(float time)
{
    const int last = lastMeasureIndex();
    // -1 when there are no bars, or when the time lies before the first bar.
    if (last < 0 || time < timeOf(m_conductorMeasures.front()))
        return -1;
    // Bar i holds the time when it starts at or before it and the next bar starts after it; the
    // last bar holds everything from its start on.
    auto holds = [&](int i) {
        return timeOf(m_conductorMeasures[static_cast<size_t>(i)]) <= time
               && (i == last || time < timeOf(m_conductorMeasures[static_cast<size_t>(i) + 1]));
    };
    // Clamped because removals may have left the cursor past the last bar.
    int cursor = std::clamp(m_measureCursor, 0, last);
    // Lookups at advancing times land on the cursor's bar or the next.
    if (!holds(cursor)) {
        if (cursor < last && holds(cursor + 1)) {
            ++cursor;
        } else {
            // The binary search needs the bars in time order. Example: with bars at 0, 4 and 8 and
            // a time of 5, the first bar starting after 5 is index 2, so bar index 1 is chosen.
            const auto after = std::upper_bound(m_conductorMeasures.begin(), m_conductorMeasures.end(), time,
                                                [](float t, ECConductorMeasure* bar) { return t < timeOf(bar); });
            cursor = static_cast<int>(after - m_conductorMeasures.begin()) - 1;
        }
    }
    m_measureCursor = cursor;
    return cursor;
}

ECConductorMeasure* ECConductorStaff::GetConductorMeasureAtTime(const MCTime& time, int create, int count)
{
    if (time < MCTime::TimeZero())
        return nullptr;
    // Below the end, a time can only miss a bar if it falls before the first bar.
    if (time < m_endTime) {
        const int index = findMeasureIndex(time.GetSeconds());
        return index < 0 ? nullptr : m_conductorMeasures[static_cast<size_t>(index)];
    }
    if (!create)
        return nullptr;
    // A count of 0 or less appends one bar at a time.
    const int step = count >= 1 ? count : 1;
    while (m_endTime <= time) {
        // Appending never takes the bar count past the cap; once it is reached, null is returned.
        const int room = maxAppendedMeasureCount - GetMaxMeasureNumber();
        if (room <= 0)
            return nullptr;
        const MCTime end = m_endTime;
        // The meter is looked up again at each new end, so a meter change there sets the length of
        // the bars after it.
        ECMeter* meter = m_conductor ? m_conductor->GetMeterAtTime(end) : nullptr;
        // Example: with the end at 8, a time of 10, a count of 1 and a length of 4, one bar is
        // added at 8 and the end moves to 12.
        InsertMeasures(lastMeasureIndex() + 1, std::min(step, room), end, meter);
        // Far out a float time stops growing by a bar; no bar can reach the time then.
        if (!(m_endTime > end))
            return nullptr;
    }
    // The cursor is put on the last bar, so the lookup below finds the new bar in one step.
    m_measureCursor = lastMeasureIndex();
    return GetConductorMeasureAtTime(time, 0, 0);
}

int ECConductorStaff::GetMeasureNumberAtTime(const MCTime& time)
{
    if (time < MCTime::TimeZero())
        return 0;
    if (!(time < m_endTime))
        return GetMaxMeasureNumber();
    // A time before the first bar gives -1 + 1, that is 0.
    return findMeasureIndex(time.GetSeconds()) + 1;
}

int ECConductorStaff::GetMeasureNumberBeforeTime(const MCTime& time)
{
    if (time <= MCTime::TimeZero())
        return 0;
    if (!(time < m_endTime))
        return GetMaxMeasureNumber();
    const int index = findMeasureIndex(time.GetSeconds());
    if (index < 0)
        return 0;
    // A time exactly on a bar's start counts the bar before it. Example: with bars at 0, 4 and 8,
    // a time of 4 gives 1 and a time of 5 gives 2.
    return timeOf(m_conductorMeasures[static_cast<size_t>(index)]) < time.GetSeconds() ? index + 1 : index;
}

ECMeasure* ECConductorStaff::GetMeasure(int track, const MCTime& time, int create, int count)
{
    // With create, this may append a staff before the bar is looked up.
    if (!GetStaff(track, create))
        return nullptr;
    ECConductorMeasure* bar = GetConductorMeasureAtTime(time, create, count);
    return bar ? bar->GetMeasureOnTrack(track) : nullptr;
}

ECMeasure* ECConductorStaff::GetMeasure(int track, int number)
{
    if (track < 0 || track > GetMaxStaffNumber() || number < 1 || number > GetMaxMeasureNumber())
        return nullptr;
    // Bar number n is index n - 1.
    return m_conductorMeasures[static_cast<size_t>(number) - 1]->GetMeasureOnTrack(track);
}

int ECConductorStaff::GetMeasures(int track, int first, int last, MCEventList& list)
{
    list.RemoveAll();
    const int lastIndex = lastMeasureIndex();
    if (lastIndex < 0)
        return 0;
    // Both ends are clamped into the bars and to is kept no lower than from, so with any bars at
    // all at least one bar is read: a first and last of 0 give bar 1.
    const int from = std::clamp(first - 1, 0, lastIndex);
    const int to = std::clamp(last - 1, from, lastIndex);
    auto append = [&](int t) {
        for (int i = from; i <= to; ++i) {
            if (ECMeasure* measure = m_conductorMeasures[static_cast<size_t>(i)]->GetMeasureOnTrack(t))
                list.AddTail(measure);
        }
    };
    // Tracks form the outer loop, so every measure of one track comes before any measure of the
    // next.
    if (track == ECConductorMeasure::allTracks) {
        for (int t = 0; t <= GetMaxStaffNumber(); ++t)
            append(t);
    } else {
        append(track);
    }
    return list.IsEmpty() ? 0 : 1;
}

int ECConductorStaff::GetMeasures(int track, const MCTime& from, const MCTime& to, MCEventList& list)
{
    if (!(from < m_endTime)) {
        list.RemoveAll();
        return 0;
    }
    // If `to` falls on or before the first bar's start, clamping still returns the bar holding
    // `from`.
    return GetMeasures(track, GetMeasureNumberAtTime(from), GetMeasureNumberBeforeTime(to), list);
}

int ECConductorStaff::InsertMeasures(int index, int count, MCTime time, ECMeter* meter)
{
    if (count < 0)
        count = 0;
    // Any out-of-range index, -1 included, appends.
    if (index < 0 || index > lastMeasureIndex())
        index = lastMeasureIndex() + 1;
    const float length = measureLengthOf(meter);
    for (int k = 0; k < count; ++k) {
        auto* bar = new ECConductorMeasure(time);
        // Added as a child before it enters the table, so that AddChild runs on each bar.
        AddChild(bar, 1);
        m_conductorMeasures.insert(m_conductorMeasures.begin() + index + k, bar);
        for (int s = 1; s <= GetMaxStaffNumber(); ++s) {
            auto* measure = new ECMeasure;
            // Every staff gets a measure starting with its bar, on its own track.
            measure->SetTime(&time);
            measure->SetVoiceTrack(structuralVoice, s);
            m_staves[static_cast<size_t>(s)]->AddChild(measure, 1);
            bar->AddMeasureOnTrack(measure, s);
        }
        time += MCTime(length);
        // Every new bar has the same length, so the end grows by count times length. A count of 0
        // adds nothing and still returns 1.
        m_endTime += MCTime(length);
    }
    // The cursor is put on the bar after the inserted ones, or on the last bar.
    m_measureCursor = std::max(0, std::min(index + count, lastMeasureIndex()));
    return 1;
}

int ECConductorStaff::InsertMeasures(int index, MCEventList& list, MCTime time, ECMeter* meter)
{
    if (index < 0 || index > lastMeasureIndex())
        index = lastMeasureIndex() + 1;
    const float length = measureLengthOf(meter);
    MCEventList work;
    // Works on a sorted copy, so the caller's list keeps all of its entries.
    work.AddTail(list);
    work.Sort();
    int bars = 0;
    for (ECBase* element : work)
        bars += element->GetEventId() == EventId::ConductorMeasure ? 1 : 0;
    if (bars <= 0)
        return 0;

    // The first element of the list that is the measure of a track, taken out of the list.
    auto take = [&work](int id, int track) -> ECBase* {
        for (MCPosition p = work.GetHeadPosition(); p;) {
            const MCPosition here = p;
            ECBase* element = work.GetNext(p);
            if (element->GetEventId() == id && (id == EventId::ConductorMeasure || element->GetTrack() == track)) {
                // The extra reference keeps the element alive once it leaves the copy; the adopt
                // below takes it over.
                element->Ref();
                work.RemoveAt(here);
                return element;
            }
        }
        return nullptr;
    };
    for (int k = 0; k < bars; ++k) {
        // The bar's own conductor measure comes back, with the barlines and brackets it holds.
        plat::RefPtr<ECConductorMeasure> bar = plat::RefPtr<ECConductorMeasure>::adopt(
            static_cast<ECConductorMeasure*>(take(EventId::ConductorMeasure, 0)));
        if (!bar)
            bar.reset(new ECConductorMeasure);
        bar->SetTime(&time);
        bar->SetVoiceTrack(structuralVoice, 0);
        // A saved bar's old measure table is cleared and then refilled, with the bar itself as its
        // track 0 measure.
        bar->RemoveMeasures();
        bar->AddMeasureOnTrack(bar.get(), 0);
        AddChild(bar.get(), 1);
        m_conductorMeasures.insert(m_conductorMeasures.begin() + index + k, bar.get());
        for (int s = 1; s <= GetMaxStaffNumber(); ++s) {
            plat::RefPtr<ECMeasure> measure =
                plat::RefPtr<ECMeasure>::adopt(static_cast<ECMeasure*>(take(EventId::Measure, s)));
            if (!measure)
                measure.reset(new ECMeasure);
            measure->SetTime(&time);
            measure->SetVoiceTrack(structuralVoice, s);
            m_staves[static_cast<size_t>(s)]->AddChild(measure.get(), 1);
            bar->AddMeasureOnTrack(measure.get(), s);
        }
        time += MCTime(length);
        m_endTime += MCTime(length);
    }
    // Same cursor placement as the count version.
    m_measureCursor = std::max(0, std::min(index + bars, lastMeasureIndex()));
    return 1;
}

int ECConductorStaff::RemoveMeasures(int index, int count)
{
    if (count < 0)
        count = 0;
    // Only the bars that are there.
    const int first = std::max(index, 0);
    // Example: with 3 bars, index 2 and count 5 take out only bar index 2; a negative index loses
    // the bars before 0 from its count.
    const int last = std::min(index + count - 1, lastMeasureIndex());
    for (int i = last; i >= first; --i) {
        ECConductorMeasure* bar = m_conductorMeasures[static_cast<size_t>(i)];
        // The length taken off is that of the meter in force at the bar now, which need not be the
        // length it was inserted with.
        ECMeter* meter = m_conductor ? m_conductor->GetMeterAtTime(*bar->GetTime()) : nullptr;
        const float length = measureLengthOf(meter);
        // Only tracks 1 and up are dropped from the bar; the bar itself is not removed as a child
        // here.
        for (int s = GetMaxStaffNumber(); s >= 1; --s)
            bar->RemoveMeasureOnTrack(s);
        m_conductorMeasures.erase(m_conductorMeasures.begin() + i);
        m_endTime -= MCTime(length);
    }
    m_measureCursor = std::max(0, std::min(index + count, lastMeasureIndex()));
    return 1;
}

void ECConductorStaff::Serialize(plat::Archive& archive)
{
    ECStaff::Serialize(archive);
    if (archive.isStoring()) {
        archive.writeObject(m_conductor);
        archive.writeObject(m_performance);
        archive.writeI32(GetMaxStaffNumber());
        // -1 when there are no bars; the load check accepts that.
        archive.writeI32(lastMeasureIndex());
        m_endTime.Serialize(archive, -1);
        archive.writeObject(m_tempoEnv);
        archive.writeObject(m_meterEnv);
        return;
    }
    // The version decides how the end time is read and whether map references follow.
    const int version = ECPerformanceBase::GetActiveVersion(archive);
    m_conductor = archive.readReferenceAs<ECConductor>();
    m_performance = archive.readReferenceAs<ECPerformanceBase>();
    m_loadedStaffCount = archive.readI32();
    m_loadedLastMeasureIndex = archive.readI32();
    // The counts are checked now and compared with the tables in PostSerialize.
    if (m_loadedStaffCount < 0 || m_loadedLastMeasureIndex < -1)
        throw badTable("conductor staff with a negative count");
    m_endTime.Serialize(archive, version);
    // Archives before version 3 carry no map references, so the maps stay null here.
    m_tempoEnv = nullptr;
    m_meterEnv = nullptr;
    if (version >= 3) {
        ECTempoEnv* tempo = archive.readReferenceAs<ECTempoEnv>();
        ECMeterEnv* meter = archive.readReferenceAs<ECMeterEnv>();
        // The maps are children, loaded before; anything else would be held by nothing.
        MCEventList& children = *GetChildren();
        // A reference to a map that is not a child would point at an object nothing holds.
        if ((tempo && !children.Find(tempo)) || (meter && !children.Find(meter)))
            throw badTable("conductor staff whose tempo or meter map is not its child");
        m_tempoEnv = tempo;
        m_meterEnv = meter;
    }
}

void ECConductorStaff::PostSerialize(plat::Archive& archive)
{
    ECStaff::PostSerialize(archive);
    if (archive.isStoring()) {
        MCObjectArray::Store(archive, m_staves);
        MCObjectArray::Store(archive, m_conductorMeasures);
        m_groups.Serialize(archive);
        return;
    }
    // Loaded into locals, so a throw below leaves the tables this staff already had.
    std::vector<ECStaff*> staves = MCObjectArray::Load<ECStaff>(archive);
    std::vector<ECConductorMeasure*> bars = MCObjectArray::Load<ECConductorMeasure>(archive);
    MCGroup groups;
    groups.Serialize(archive);
    // The tables point at the conductor's staves and at this staff's bars, which the first pass
    // loaded; a table that does not match them would point at nothing that lives.
    if (staves.size() != static_cast<size_t>(m_loadedStaffCount) + 1 || staves.front() != this)
        throw badTable("conductor staff whose staves do not match its count");
    for (size_t n = 1; n < staves.size(); ++n) {
        if (!staves[n] || !m_conductor || !staves[n]->GetParents()->Find(m_conductor))
            throw badTable("conductor staff listing a staff that is not the conductor's");
    }
    if (bars.size() != static_cast<size_t>(m_loadedLastMeasureIndex + 1))
        throw badTable("conductor staff whose bars do not match their count");
    for (ECConductorMeasure* bar : bars) {
        if (!bar || !bar->GetParents()->Find(this))
            throw badTable("conductor staff listing a bar that is not its own");
    }
    m_staves = std::move(staves);
    // The held set is rebuilt from the new table, since it must list exactly its entries.
    m_stavesHeld = std::unordered_multiset<const ECStaff*>(m_staves.begin(), m_staves.end());
    if (m_conductor)
        m_conductor->forgetTrackOrder();
    m_conductorMeasures = std::move(bars);
    m_groups = std::move(groups);
    // The cursor is reset because it refers to the bar table it replaced.
    m_measureCursor = 0;
}
