/*
 * Keeps an envelope's points as its children in time order and gives the value in force at any
 * time, held from a step point or ramped linearly to the next point. Lookups by time go through
 * firstFrom, which first tries the cursor (the last place found, trusted only while the child
 * list's change count is the one stamped on it) and otherwise searches an MCNodeIndex that is
 * rebuilt when its own stamp lags the list's; AddChild and RemoveChild update the index in place
 * when exactly one change happened. GetValue and GetValues remember the last value, time, style
 * and slice end, so successive slices report only changed values until Reset. Anchor groups sit in
 * slots counted by a Fenwick tree, a group's place being the number of groups in earlier slots.
 * Serialize writes the settings and the groups in place order, and on load checks that every child
 * is a point, clamps negative times to zero and sorts.
 */
#include "notabase/model/ECEnvelope.h"

#include "notabase/model/ECEnvPoint.h"
#include "notabase/model/ECPerformanceBase.h"
#include "notabase/model/EventTypes.h"
#include "notabase/names/DisplayNames.h"
#include "platform/core/Archive.h"
#include "platform/core/Trace.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

PLAT_IMPLEMENT_SERIAL(ECEnvelope, ECWithTimeChild, plat::kVersionableSchema | 2)

namespace {

// minimumDelta is the floor in seconds that SetMinDeltaTime keeps; minimumStep is the least step
// in seconds that GetValues takes between computed values.
constexpr float minimumDelta = 0.005f;
constexpr float minimumStep = 0.002f;

// The cast relies on every child being a point, which AddChild and loading check.
ECEnvPoint* pointOf(const MCEventList& points, MCPosition position)
{
    return static_cast<ECEnvPoint*>(points.GetAt(position));
}

// GetPrev moves the position back one node; its element is dropped and only the moved position is
// returned.
MCPosition previous(const MCEventList& points, MCPosition position)
{
    points.GetPrev(position);
    return position;
}

// Toward zero, held to the range of int: a point's value may be the largest float.
int truncToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // 2147483648.0f is 2^31, the first float above the largest int, so 3.4e38 gives the largest
    // int rather than an out-of-range conversion.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Half away from zero.
int roundToInt(float value)
{
    // For example 2.5 becomes 3.0 and then 3, and -2.5 becomes -3.0 and then -3.
    return truncToInt(value >= 0.0f ? value + 0.5f : value - 0.5f);
}

}  // namespace

// The minimum delta time starts at 0.05, above the floor that SetMinDeltaTime keeps.
ECEnvelope::ECEnvelope() : m_minDeltaTime(0.05f)
{
}

// The assignment copies only the settings; UpdateChildren then points the cursor at the head of
// this element's own child list, or nowhere when it is empty.
ECEnvelope::ECEnvelope(const ECEnvelope& other) : ECWithTimeChild(other)
{
    *this = other;
    UpdateChildren();
}

// Anchor groups, the cursor, the finger, the index and the evaluation state (last value, time,
// style, end) are not copied and stay this element's own.
ECEnvelope& ECEnvelope::operator=(const ECEnvelope& other)
{
    ECWithTimeChild::operator=(other);
    m_defaultValue = other.m_defaultValue;
    m_lowerLimit = other.m_lowerLimit;
    m_upperLimit = other.m_upperLimit;
    m_minDeltaTime = other.m_minDeltaTime;
    m_name = other.m_name;
    m_comment = other.m_comment;
    m_envFlags = other.m_envFlags;
    return *this;
}

ECEnvelope::~ECEnvelope() = default;

// When other is not an envelope nothing changes, and this is still returned.
ECBase* ECEnvelope::Copy(plat::Object* other)
{
    if (auto* envelope = plat::dynamicDowncast<ECEnvelope>(other))
        *this = *envelope;
    return this;
}

int ECEnvelope::GetEventId() const
{
    return EventId::Envelope;
}

// The count returned is the vector's whole size, so it includes any ids the caller had already put
// in it.
int ECEnvelope::GetParentTypes(std::vector<int>& types) const
{
    types.insert(types.end(), {EventId::ConductorStaff, EventId::Staff, EventId::Track, EventId::WaveTrack});
    return static_cast<int>(types.size());
}

// A non-point, or a point without a time, is refused with 0 and not added.
int ECEnvelope::AddChild(ECBase* child, int /*sorted*/)
{
    auto* point = plat::dynamicDowncast<ECEnvPoint>(child);
    if (!point || !point->GetTime())
        return 0;
    // Negative times are clamped to zero before the point is placed.
    if (*point->GetTime() < MCTime::TimeZero())
        point->SetTime(&MCTime::TimeZero());
    // Always in time order, whatever the caller asks: every lookup relies on it. The point goes
    // before the first later one, found as lookups find it: in a list in time order that is the
    // place after the last point not later than it, where a sorted insert would walk to from
    // the end.
    const MCTime& time = *point->GetTime();
    const Place later = firstFrom(time, false);
    // A point at the time of an existing one is refused, so this path never puts two points at one
    // time.
    if (later.node && *pointOf(*GetChildren(), later.node)->GetTime() == time) {
        plat::trace("ECEnvelope::AddChild -- cannot add %s at same time\n", GetEventString(point->GetEventId()).c_str());
        return 0;
    }
    // The change count before the insert lets indexInserted tell whether the list changed exactly
    // once. later.index is the number of points before the new one: for points at 0, 1 and 3
    // seconds, one at 2 seconds gets index 2.
    const uint32_t changes = GetChildren()->GetChangeCount();
    const MCPosition at = AddChildBefore(child, later.node);
    // The index is updated only for a node that was actually put in.
    if (at)
        indexInserted(changes, later.index, at);
    // UpdateChildren resets the cursor to the head; it moves to the new point below only when the
    // index caught up with this insert.
    UpdateChildren();
    if (!at)
        return 0;
    // Points put back one after another (an undone removal) each find their place beside the
    // one before, and the journal putting one back finds it at the finger.
    if (m_indexChanges == GetChildren()->GetChangeCount()) {
        setCursor(Place{at, later.index});
        m_finger = ChildFinger{at, later.index, m_indexChanges};
    }
    return 1;
}

// The stamp makes firstFrom ignore the cursor once the list changes.
void ECEnvelope::setCursor(const Place& place)
{
    m_cursor = place;
    m_cursorChanges = GetChildren()->GetChangeCount();
}

// The place must be found before the removal, while the node is still in the list.
int ECEnvelope::RemoveChild(ECBase* child, int recursive)
{
    // The base finds the point at the finger, and the index lets go of the same node.
    const Place place = placeOf(plat::dynamicDowncast<ECEnvPoint>(child));
    const uint32_t changes = GetChildren()->GetChangeCount();
    if (place.node)
        m_finger = ChildFinger{place.node, place.index, changes};
    // indexRemoved drops the index entry only if the list changed exactly once since changes was
    // read; otherwise the index is rebuilt on its next use.
    const int result = ECWithTimeChild::RemoveChild(child, recursive);
    if (place.node)
        indexRemoved(changes, place.index);
    UpdateChildren();
    // Lookups after a removal are mostly about the points beside it, as a run of removals goes.
    if (m_finger.node && m_finger.changes == GetChildren()->GetChangeCount())
        setCursor(Place{m_finger.node, m_finger.index});
    return result;
}

// Every group is dropped, since the points it refers to are gone.
int ECEnvelope::RemoveChildren(int recursive)
{
    const int result = ECWithTimeChild::RemoveChildren(recursive);
    clearGroups();
    UpdateChildren();
    return result;
}

void ECEnvelope::UpdateChildren()
{
    const MCPosition head = GetChildren()->GetHeadPosition();
    setCursor(head ? Place{head, 0} : Place{});
}

// DetachAll drops each group's points without releasing them, as the archive deletes the objects
// it made; the emptied groups keep their slots.
void ECEnvelope::unlinkAfterFailedLoad()
{
    ECWithTimeChild::unlinkAfterFailedLoad();
    for (auto& group : m_anchorGroups) {
        if (group)
            group->DetachAll();
    }
    // The groups hold no point now.
    m_pointGroups.clear();
    setCursor(Place{});
}

// Although const, this rebuilds the index, in time linear in the number of points, when its stamp
// differs from the list's change count or its count from the list's.
const MCNodeIndex& ECEnvelope::pointIndex() const
{
    const MCEventList& points = *const_cast<ECEnvelope*>(this)->GetChildren();
    if (m_indexChanges != points.GetChangeCount() || m_index.GetCount() != points.GetCount()) {
        m_index.Assign(points);
        m_indexChanges = points.GetChangeCount();
    }
    return m_index;
}

// The in-place insert is valid only if the index was current just before the change and the list
// changed exactly once; otherwise the index is left stale and pointIndex rebuilds it.
void ECEnvelope::indexInserted(uint32_t changes, int index, MCPosition node)
{
    if (m_indexChanges == changes && GetChildren()->GetChangeCount() == changes + 1) {
        m_index.InsertAt(index, node);
        m_indexChanges = changes + 1;
    }
}

void ECEnvelope::indexRemoved(uint32_t changes, int index)
{
    if (m_indexChanges == changes && GetChildren()->GetChangeCount() == changes + 1) {
        m_index.RemoveAt(index);
        m_indexChanges = changes + 1;
    }
}

// Returns the first point at or after time (after it, when strict), with its index; when none, a
// null node and the number of points. The cursor is left on the answer, or on the tail when there
// is none.
ECEnvelope::Place ECEnvelope::firstFrom(const MCTime& time, bool strict)
{
    const MCEventList& points = *GetChildren();
    if (points.IsEmpty()) {
        setCursor(Place{});
        return Place{nullptr, 0};
    }
    const auto reached = [&](MCPosition p) {
        const MCTime& t = *pointOf(points, p)->GetTime();
        return strict ? t > time : t >= time;
    };
    // The cursor's point or the one after it answers lookups at steadily advancing times. A
    // cursor left before the list last changed may name a node gone.
    Place found;
    // For example, with the cursor at index 4 (2.0 seconds), a lookup at 2.5 seconds finds 2.0 not
    // reached and the next point (index 5, 3.0 seconds) reached, so the answer is index 5 with no
    // search.
    if (m_cursor.node && m_cursorChanges == points.GetChangeCount()) {
        if (reached(m_cursor.node)) {
            const MCPosition before = previous(points, m_cursor.node);
            if (!before || !reached(before))
                found = m_cursor;
        } else {
            MCPosition after = m_cursor.node;
            points.GetNext(after);
            if (!after || reached(after))
                found = Place{after, m_cursor.index + 1};
        }
    }
    if (found.index < 0) {
        const MCNodeIndex& index = pointIndex();
        // The predicate holds for the points before time, which the time order keeps at the front
        // of the list, as PartitionPoint needs.
        const int first = index.PartitionPoint([&](MCPosition p) { return !reached(p); });
        found = Place{index.GetAt(first), first};
    }
    setCursor(found.node ? found : Place{points.GetTailPosition(), points.GetCount() - 1});
    return found;
}

// before is one before the first point at or after time; beforeEqual is one before the first after
// it. With points at 1, 2 and 3 seconds and time 2, before gives index 0 and beforeEqual index 1.
ECEnvelope::Place ECEnvelope::lookUp(const MCTime& time, Lookup mode)
{
    const bool strict = mode == Lookup::beforeEqual || mode == Lookup::after;
    const Place first = firstFrom(time, strict);
    if (mode == Lookup::afterEqual || mode == Lookup::after)
        return first.node ? first : Place{};
    // Index 0 means no point stands before, and an empty list gives the same.
    if (first.index <= 0)
        return Place{};
    const MCEventList& points = *GetChildren();
    // A null node means every point is before time, so the answer is the tail with index count -
    // 1.
    const Place answer{first.node ? previous(points, first.node) : points.GetTailPosition(), first.index - 1};
    setCursor(answer);
    return answer;
}

// The time lookup answers for a list in order; the linear scan runs only when the point names this
// envelope among its parents. A default place is returned when the point is not found.
ECEnvelope::Place ECEnvelope::placeOf(const ECEnvPoint* point)
{
    if (!point)
        return Place{};
    auto* held = const_cast<ECEnvPoint*>(point);
    const MCEventList& points = *GetChildren();
    if (held->GetTime()) {
        const Place atTime = firstFrom(*held->GetTime(), false);
        if (atTime.node && points.GetAt(atTime.node) == point)
            return atTime;
    }
    // A point of this envelope stands elsewhere only while the list is out of order: a time
    // changed in place and not yet sorted, or two points at one time in a damaged file.
    if (!held->GetParents()->Find(this))
        return Place{};
    int index = 0;
    for (MCPosition p = points.GetHeadPosition(); p; points.GetNext(p), ++index) {
        if (points.GetAt(p) == point)
            return Place{p, index};
    }
    return Place{};
}

ECEnvPoint* ECEnvelope::GetPointBefore(const MCTime& time)
{
    return pointOf(*GetChildren(), lookUp(time, Lookup::before).node);
}

ECEnvPoint* ECEnvelope::GetPointBeforeEqual(const MCTime& time)
{
    return pointOf(*GetChildren(), lookUp(time, Lookup::beforeEqual).node);
}

ECEnvPoint* ECEnvelope::GetPointAt(const MCTime& time)
{
    ECEnvPoint* point = GetPointAfterEqual(time);
    return point && *point->GetTime() == time ? point : nullptr;
}

ECEnvPoint* ECEnvelope::GetPointAfterEqual(const MCTime& time)
{
    return pointOf(*GetChildren(), lookUp(time, Lookup::afterEqual).node);
}

ECEnvPoint* ECEnvelope::GetPointAfter(const MCTime& time)
{
    return pointOf(*GetChildren(), lookUp(time, Lookup::after).node);
}

ECEnvPoint* ECEnvelope::GetPointAtIndex(int index) const
{
    const MCEventList& points = *const_cast<ECEnvelope*>(this)->GetChildren();
    return pointOf(points, pointIndex().GetAt(index));
}

int ECEnvelope::GetPointCount() const
{
    return const_cast<ECEnvelope*>(this)->GetChildren()->GetCount();
}

int ECEnvelope::GetIndexBefore(const MCTime& time)
{
    return lookUp(time, Lookup::before).index;
}

int ECEnvelope::GetIndexBeforeEqual(const MCTime& time)
{
    return lookUp(time, Lookup::beforeEqual).index;
}

// Returns -1 when no point stands exactly at time; the other index getters give the default
// place's index when there is no point.
int ECEnvelope::GetIndexAt(const MCTime& time)
{
    const Place place = lookUp(time, Lookup::afterEqual);
    return place.node && *pointOf(*GetChildren(), place.node)->GetTime() == time ? place.index : -1;
}

int ECEnvelope::GetIndexAfterEqual(const MCTime& time)
{
    return lookUp(time, Lookup::afterEqual).index;
}

int ECEnvelope::GetIndexAfter(const MCTime& time)
{
    return lookUp(time, Lookup::after).index;
}

int ECEnvelope::GetIndexForPoint(const ECEnvPoint* point)
{
    return placeOf(point).index;
}

// The head or the tail of a non-empty list; a null point never is.
bool ECEnvelope::IsEndPoint(const ECEnvPoint* point) const
{
    const MCEventList& points = *const_cast<ECEnvelope*>(this)->GetChildren();
    return point && !points.IsEmpty() && (points.GetHead() == point || points.GetTail() == point);
}

// Appends the points from start (inclusive) to end (exclusive): all for flag 0, else only anchors
// or anchor heads. Returns 1 when any was appended, not their number.
int ECEnvelope::appendInRange(const MCTime& start, const MCTime& end, MCEventList& list, uint8_t flag)
{
    const MCEventList& points = *GetChildren();
    int appended = 0;
    for (MCPosition p = firstFrom(start, false).node; p;) {
        // GetNext advances p before the end test, so the loop stops at the first point at or after
        // end.
        ECEnvPoint* point = static_cast<ECEnvPoint*>(points.GetNext(p));
        if (!(*point->GetTime() < end))
            break;
        const bool wanted = flag == ECEnvPoint::flagAnchor ? point->IsAnchor()
                            : flag == ECEnvPoint::flagAnchorHead ? point->IsAnchorHead()
                                                                 : true;
        if (wanted) {
            list.AddTail(point);
            appended = 1;
        }
    }
    return appended;
}

int ECEnvelope::GetPointsInRange(const MCTime& start, const MCTime& end, MCEventList& list)
{
    return appendInRange(start, end, list, 0);
}

int ECEnvelope::GetAnchorPointsInRange(const MCTime& start, const MCTime& end, MCEventList& list)
{
    return appendInRange(start, end, list, ECEnvPoint::flagAnchor);
}

int ECEnvelope::GetAnchorHeadPointsInRange(const MCTime& start, const MCTime& end, MCEventList& list)
{
    return appendInRange(start, end, list, ECEnvPoint::flagAnchorHead);
}

int ECEnvelope::finishValue(float value, const MCTime& time, const ECEnvPoint* point, int clamp, float& result)
{
    if (clamp) {
        if (m_lowerLimit >= value)
            value = m_lowerLimit;
        if (m_upperLimit <= value)
            value = m_upperLimit;
    }
    int changed;
    if (IntValued()) {
        const int rounded = roundToInt(value);
        changed = rounded != m_lastIntValue ? 1 : 0;
        m_lastIntValue = rounded;
        result = static_cast<float>(rounded);
    } else {
        changed = value != m_lastFloatValue ? 1 : 0;
        m_lastFloatValue = value;
        result = value;
    }
    m_lastTime = time;
    if (point)
        m_lastStyle = point->GetStyle();
    return changed;
}

// With no point at or before time, the default value is used.
int ECEnvelope::GetValue(const MCTime& time, float& value, int clamp)
{
    ECEnvPoint* before = GetPointBeforeEqual(time);
    if (!before)
        return finishValue(m_defaultValue, time, nullptr, clamp, value);
    float v = before->GetValue();
    // A linear point ramps to the next point: from 10 at 1 second to 30 at 3 seconds, 2 seconds
    // gives 10 + (20 / 2) * 1 = 20. With no later point, a step style, an exact time or a flat
    // ramp (under 1 when int-valued), the point's value holds.
    if (before->GetStyle() == ECEnvPoint::styleLinear && *before->GetTime() != time) {
        if (ECEnvPoint* after = GetPointAfter(time)) {
            const float delta = after->GetValue() - v;
            const bool flat = delta == 0.0f || (IntValued() && std::fabs(delta) < 1.0f);
            if (!flat) {
                const float t0 = before->GetTime()->GetSeconds();
                const float t1 = after->GetTime()->GetSeconds();
                v = v + (delta / (t1 - t0)) * (time.GetSeconds() - t0);
            }
        }
    }
    return finishValue(v, time, before, clamp, value);
}

int ECEnvelope::GetValue(ECEnvPoint* point, float& value, int clamp)
{
    return finishValue(point->GetValue(), *point->GetTime(), point, clamp, value);
}

// An entry is pushed only when the value differs from the last one produced, so a flat stretch
// adds nothing.
void ECEnvelope::appendValue(ECEnvPoint* point, const MCTime& time, std::vector<EVALUE>& list, int clamp)
{
    float value = 0.0f;
    const int changed = point ? GetValue(point, value, clamp) : GetValue(time, value, clamp);
    if (changed)
        list.push_back({point ? *point->GetTime() : time, value});
}

// The step is the minimum delta in seconds times stepScale, at least minimumStep; in
// bar/pulse/tick mode it is minimumStep. With 0.05 and 0.5 it is 0.025 seconds.
int ECEnvelope::GetValues(const MCTime& start, const MCTime& end, float stepScale, std::vector<EVALUE>& list, int clamp)
{
    const float candidate = m_minDeltaTime.GetMode() == MCTime::barPulseTick ? 0.0f : m_minDeltaTime.GetSeconds() * stepScale;
    const MCTime step(candidate > minimumStep ? candidate : minimumStep);

    // The points of the slice, taken one by one from the first at or after start.
    const MCEventList& points = *GetChildren();
    MCPosition pending = firstFrom(start, false).node;
    auto nextPending = [&]() -> ECEnvPoint* {
        ECEnvPoint* point = pending ? pointOf(points, pending) : nullptr;
        return point && *point->GetTime() < end ? point : nullptr;
    };
    auto take = [&]() {
        ECEnvPoint* point = nextPending();
        points.GetNext(pending);
        return point;
    };

    // A slice that does not continue the previous one starts from the segment in force at its
    // start; a step segment's value is handed out at once.
    if (m_lastEndTime != start && m_lastTime != start) {
        m_lastTime = start;
        ECEnvPoint* first = nextPending();
        if (!first || *first->GetTime() != start) {
            if (ECEnvPoint* before = GetPointBefore(start)) {
                m_lastStyle = before->GetStyle();
                if (m_lastStyle == ECEnvPoint::styleStep) {
                    float value = 0.0f;
                    if (GetValue(before, value, clamp))
                        list.push_back({start, value});
                }
            }
        }
    }

    MCTime current = m_lastTime;
    // finishValue records each point's style, so the loop switches per segment: ramps advance by
    // step and snap to a point that falls within the step; step segments jump to the next point,
    // or to end when none is left.
    while (current < end) {
        if (m_lastStyle != ECEnvPoint::styleStep) {
            MCTime next = current;
            next += step;
            // Far from 0 a float step can be lost in rounding; the ramp is then done.
            if (!(next > current))
                break;
            current = next;
            ECEnvPoint* point = nextPending();
            if (point && *point->GetTime() <= current) {
                take();
                current = *point->GetTime();
                appendValue(point, current, list, clamp);
            } else {
                appendValue(nullptr, current, list, clamp);
            }
        } else if (ECEnvPoint* point = nextPending()) {
            take();
            current = *point->GetTime();
            appendValue(point, current, list, clamp);
        } else {
            current = end;
        }
    }
    // Returns 1 when the list holds any entry, including entries it held before the call.
    m_lastEndTime = end;
    return list.empty() ? 0 : 1;
}

// With the extreme float and int as the last values, any value other than those counts as a change
// on the next evaluation.
void ECEnvelope::Reset()
{
    m_lastFloatValue = 3.4028235e38f;
    m_lastIntValue = 2147483647;
    m_lastTime = MCTime::TimeZero();
    m_lastEndTime = MCTime::TimeZero();
}

void ECEnvelope::SetLimits(float lower, float upper)
{
    m_lowerLimit = lower;
    m_upperLimit = upper;
}

void ECEnvelope::SetMinDeltaTime(const MCTime& time)
{
    m_minDeltaTime = time;
    if (m_minDeltaTime.GetMode() != MCTime::barPulseTick && m_minDeltaTime.GetSeconds() < minimumDelta)
        m_minDeltaTime.SetSeconds(minimumDelta);
}

// An envelope with the flag set but no points counts as disabled.
int ECEnvelope::IsEnabled() const
{
    return (m_envFlags & flagEnabled) && GetPointCount() > 0 ? 1 : 0;
}

void ECEnvelope::Enable(int enable)
{
    m_envFlags = enable ? (m_envFlags | flagEnabled) : (m_envFlags & ~uint32_t(flagEnabled));
}

// The last value is carried across the switch so change detection goes on: 2.6 becomes the int 3,
// from 2.6 + 0.5 truncated.
void ECEnvelope::SetIntValued(int on)
{
    if (on && !IntValued())
        m_lastIntValue = truncToInt(m_lastFloatValue + 0.5f);
    else if (!on && IntValued())
        m_lastFloatValue = static_cast<float>(m_lastIntValue);
    m_envFlags = on ? (m_envFlags | flagIntValued) : (m_envFlags & ~uint32_t(flagIntValued));
}

void ECEnvelope::AddAnchorGroup(const MCEventList* list)
{
    InsertAnchorGroup(-1, list);
}

// The new group holds a copy of the list's nodes and is owned here; an index below 0 or past the
// number of groups appends.
void ECEnvelope::InsertAnchorGroup(int index, const MCEventList* list)
{
    auto group = std::make_unique<MCEventList>();
    if (list)
        group->AddTail(*list);
    if (index < 0 || index > m_groupCount)
        index = m_groupCount;
    // A group put back at the place it left takes the slot it left.
    if (!group->IsEmpty()) {
        // Left slots are keyed by the group's head point. A slot is reused only if it is still
        // empty and the same number of groups precede it: with groups in slots 0, 1 and 2, one
        // removed from slot 1 and put back at place 1 finds one group before slot 1 and takes it
        // again.
        if (const auto left = m_leftSlots.find(group->GetHead()); left != m_leftSlots.end()) {
            const size_t slot = left->second;
            m_leftSlots.erase(left);
            if (slot < m_anchorGroups.size() && !m_anchorGroups[slot] && groupsBefore(slot) == index) {
                putGroup(slot, std::move(group));
                return;
            }
        }
    }
    if (index == m_groupCount) {
        // Every slot after the last group is empty.
        putGroup(index == 0 ? 0 : slotOfPlace(index - 1) + 1, std::move(group));
        return;
    }
    // The slot just before the group now at the place is free when a group left it, or another
    // left one between the two groups; otherwise the groups are laid out again.
    const size_t next = slotOfPlace(index);
    if (next > 0 && !m_anchorGroups[next - 1])
        putGroup(next - 1, std::move(group));
    else
        packGroups(index, std::move(group));
}

// The place is the number of groups in earlier slots; -1 for a group not held here.
int ECEnvelope::GetAnchorGroupIndex(const MCEventList* group) const
{
    const auto found = m_groupSlots.find(group);
    return found == m_groupSlots.end() ? -1 : groupsBefore(found->second);
}

// A point may be in several groups; the one in the lowest slot, and so the earliest place, is
// returned.
MCEventList* ECEnvelope::GetAnchorGroup(const ECEnvPoint* point) const
{
    const auto held = m_pointGroups.find(point);
    if (held == m_pointGroups.end())
        return nullptr;
    // The one in the first slot.
    MCEventList* first = nullptr;
    size_t firstSlot = 0;
    for (MCEventList* group : held->second) {
        const size_t slot = m_groupSlots.at(group);
        if (!first || slot < firstSlot) {
            first = group;
            firstSlot = slot;
        }
    }
    return first;
}

// The point map forgets the group, its slot is kept under its head point for a later insert at the
// same place, and the group is deleted; the emptied slot stays in the vector.
void ECEnvelope::RemoveAnchorGroup(const MCEventList* group)
{
    const auto found = m_groupSlots.find(group);
    if (found == m_groupSlots.end())
        return;
    const size_t slot = found->second;
    m_groupSlots.erase(found);
    for (ECBase* point : *group) {
        const auto held = m_pointGroups.find(point);
        if (held == m_pointGroups.end())
            continue;
        std::erase(held->second, group);
        if (held->second.empty())
            m_pointGroups.erase(held);
    }
    if (!group->IsEmpty())
        m_leftSlots[group->GetHead()] = slot;
    countGroupSlot(slot, -1);
    --m_groupCount;
    m_anchorGroups[slot].reset();
}

// Descends the tree for the largest prefix of slots holding at most place groups; the slot after
// that prefix holds the group at that place, counting from 0.
size_t ECEnvelope::slotOfPlace(int place) const
{
    // Down the tree: the last slot with at most place groups up to it, then the one after.
    size_t slot = 0;
    int left = place;
    for (size_t step = std::bit_floor(m_groupTree.size()); step > 0; step >>= 1) {
        const size_t next = slot + step;
        if (next <= m_groupTree.size() && m_groupTree[next - 1] <= left) {
            slot = next;
            left -= m_groupTree[next - 1];
        }
    }
    return slot;
}

// i & (~i + 1) is the lowest set bit of i. For slot 6, entry 6 adds slots 4 and 5 and entry 4 adds
// slots 0 to 3, then i reaches 0.
int ECEnvelope::groupsBefore(size_t slot) const
{
    int count = 0;
    for (size_t i = slot; i > 0; i -= i & (~i + 1))
        count += m_groupTree[i - 1];
    return count;
}

// Climbs to every entry whose range covers the slot.
void ECEnvelope::countGroupSlot(size_t slot, int step)
{
    for (size_t i = slot + 1; i <= m_groupTree.size(); i += i & (~i + 1))
        m_groupTree[i - 1] += step;
}

// The slot may be any empty one up to the vector's size; only at the size does the vector, and the
// tree, grow.
void ECEnvelope::putGroup(size_t slot, std::unique_ptr<MCEventList> group)
{
    if (slot == m_anchorGroups.size()) {
        // The new entry counts the slots it covers before its own, which is empty yet.
        const size_t i = slot + 1;
        // Entry i covers slots i - lowbit(i) to slot; for slot 3, i is 4 and the entry starts with
        // the groups in slots 0 to 2, the count for slot 3 itself being added below.
        m_groupTree.push_back(groupsBefore(slot) - groupsBefore(i - (i & (~i + 1))));
        m_anchorGroups.emplace_back();
    }
    MCEventList* held = group.get();
    for (ECBase* point : *held) {
        std::vector<MCEventList*>& groups = m_pointGroups[point];
        // A point that occurs twice in one group maps to it once.
        if (groups.empty() || groups.back() != held)
            groups.push_back(held);
    }
    m_groupSlots[held] = slot;
    m_anchorGroups[slot] = std::move(group);
    countGroupSlot(slot, 1);
    ++m_groupCount;
}

// Lays out every group in slots 0 onward with the new one at place; clearGroups also forgets the
// left slots, so none is reused after this.
void ECEnvelope::packGroups(int place, std::unique_ptr<MCEventList> group)
{
    std::vector<std::unique_ptr<MCEventList>> groups;
    groups.reserve(static_cast<size_t>(m_groupCount) + 1);
    for (auto& held : m_anchorGroups) {
        if (held)
            groups.push_back(std::move(held));
    }
    groups.insert(groups.begin() + place, std::move(group));
    clearGroups();
    for (auto& held : groups)
        putGroup(m_anchorGroups.size(), std::move(held));
}

void ECEnvelope::clearGroups()
{
    m_anchorGroups.clear();
    m_groupTree.clear();
    m_groupSlots.clear();
    m_pointGroups.clear();
    m_leftSlots.clear();
    m_groupCount = 0;
}

// Groups are written in slot order, which is place order, and empty slots are skipped.
void ECEnvelope::Serialize(plat::Archive& archive)
{
    ECWithTimeChild::Serialize(archive);
    if (archive.isStoring()) {
        archive.writeFloat(m_defaultValue);
        archive.writeFloat(m_lowerLimit);
        archive.writeFloat(m_upperLimit);
        archive.writeString(m_name);
        archive.writeString(m_comment);
        archive.writeU32(m_envFlags);
        m_minDeltaTime.Serialize(archive, -1);
        archive.writeCount(static_cast<uint32_t>(m_groupCount));
        for (const auto& group : m_anchorGroups) {
            if (!group)
                continue;
            archive.writeCount(static_cast<uint32_t>(group->GetCount()));
            for (MCPosition p = group->GetHeadPosition(); p;)
                archive.writeObject(group->GetNext(p));
        }
        return;
    }

    // Every child must be a point before the envelope's own fields are read, as the lookups cast
    // each child to a point.
    MCEventList& points = *GetChildren();
    for (MCPosition p = points.GetHeadPosition(); p;) {
        if (!plat::dynamicDowncast<ECEnvPoint>(points.GetNext(p)))
            throw plat::ArchiveError(plat::ArchiveError::Cause::badClass, "an envelope holding an element that is not a point");
    }
    m_defaultValue = archive.readFloat();
    m_lowerLimit = archive.readFloat();
    m_upperLimit = archive.readFloat();
    m_name = archive.readString();
    m_comment = archive.readString();
    m_envFlags = archive.readU32();
    m_minDeltaTime.Serialize(archive, ECPerformanceBase::GetActiveVersion(archive));
    // Each group is the envelope's own: its points are references to points of the archive.
    clearGroups();
    const uint32_t groups = archive.readCount();
    for (uint32_t g = 0; g < groups; ++g) {
        auto group = std::make_unique<MCEventList>();
        try {
            const uint32_t count = archive.readCount();
            for (uint32_t i = 0; i < count; ++i) {
                // A null reference is skipped, so a loaded group may hold fewer points than its
                // count.
                if (ECEnvPoint* point = archive.readReferenceAs<ECEnvPoint>())
                    group->AddTail(point);
            }
        } catch (...) {
            // The archive deletes the points it made; the group must not release them too.
            group->DetachAll();
            throw;
        }
        putGroup(m_anchorGroups.size(), std::move(group));
    }
    // Loaded points do not pass through AddChild, so negative times are clamped here and the list
    // is sorted before the cursor is reset to its head.
    for (MCPosition p = points.GetHeadPosition(); p;) {
        ECBase* point = points.GetNext(p);
        if (*point->GetTime() < MCTime::TimeZero())
            point->SetTime(&MCTime::TimeZero());
    }
    points.Sort();
    UpdateChildren();
}
