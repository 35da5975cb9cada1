#include "sequencer/play/CSeqWriteIndex.h"

#include "notabase/model/ECNote.h"
#include "sequencer/data/DCsqBase.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

// How many data ahead of a walk their lines are asked for: far enough for a fetch to arrive
// before the walk reaches it, near enough to stay in the cache until then. Every address is
// known from the index, so no fetch waits on another.
constexpr size_t kPrefetchDistance = 8;

// Tracks -1 (every track) to this, less one, are counted in a table; others in a map.
constexpr int kTableTracks = 4096;

constexpr size_t kLine = 64;

// Steps of each walk of the list between readings of the tracks: the lines they asked for stay
// in the cache until read.
constexpr size_t kStretch = 32;
// Where a note's element keeps its time, voice/track word and duration: from the element's
// time, at this byte, to its end. They are asked for before the element's kind is known, so
// only as a hint: were the layout to move, the walk would wait longer but read the same.
constexpr size_t kPlayedFirst = 192;
constexpr size_t kPlayedLast = sizeof(ECNote) - 1;
// The last byte of a note's data, where its messages end.
constexpr size_t kNoteDataLast = sizeof(DCsqNote) - 1;

// The prefetching helpers are always inlined: GCC judges a call whose body only prefetches to
// have no effect, and drops it.

// A datum and the line after its first: the data of a note reach past one line.
[[gnu::always_inline]] inline void PrefetchData(const DCsqBase* data)
{
    const char* at = reinterpret_cast<const char*>(data);
    __builtin_prefetch(at);
    __builtin_prefetch(at + kLine);
}

// The lines of an element its events are made from: for a note just those its playing reads,
// for any other element the first lines, where the timed ones keep their time and voice/track
// word.
[[gnu::always_inline]] inline void PrefetchElement(const ECBase* owner, bool note)
{
    if (!owner)
        return;
    if (note) {
        static_cast<const ECNote*>(owner)->PrefetchPlayed();
        return;
    }
    constexpr size_t kLines = 5;
    const char* at = reinterpret_cast<const char*>(owner);
    for (size_t line = 0; line < kLines; ++line)
        __builtin_prefetch(at + line * kLine);
}

template <typename Entry>
size_t firstFrom(const Entry* begin, const Entry* end, uint32_t ordinal)
{
    return static_cast<size_t>(
        std::lower_bound(begin, end, ordinal, [](const Entry& entry, uint32_t value) { return entry.ordinal < value; }) -
        begin);
}

}  // namespace

CSeqWriteIndex::Played CSeqWriteIndex::Played::Of(DCsqBase* data)
{
    Played played{data, data->GetOwner(), 0, false, false};
    played.Read(true);
    return played;
}

void CSeqWriteIndex::Played::Read(bool byTrack)
{
    if (byTrack)
        track = data->PlayedTrack();
    note = plat::dynamicDowncast<ECNote>(owner) != nullptr;
}

template <typename Visit>
void CSeqWriteIndex::ForEachPlayed(Visit&& visit) const
{
    uint32_t ordinal = 0;
    for (size_t piece = 0; piece < m_pieceCount; ++piece) {
        const DCsqNote::Sounding* sounding = m_soundings[piece].data();
        for (const Played& played : m_pieces[piece])
            visit(ordinal++, played, played.sounds ? sounding++ : nullptr);
    }
}

void CSeqWriteIndex::Build(DCsqBase* head, DCsqBase* tail, const std::vector<DCsqBase*>& starts, bool byTrack)
{
    Clear();
    m_head = head;
    m_byTrack = byTrack;
    if (!WalkPieces(head, starts, byTrack) && !WalkFromBothEnds(head, tail)) {
        // No tail, or one that does not end the list the head begins: the list is walked from
        // the head alone.
        StartPieces(1);
        for (DCsqBase* data = head; data; data = data->GetNext())
            m_pieces[0].push_back(Played::Of(data));
    }
    // The whole list is walked over the pieces themselves.
    if (!byTrack)
        return;
    size_t total = 0;
    for (size_t piece = 0; piece < m_pieceCount; ++piece)
        total += m_pieces[piece].size();
    m_entries.resize(total);

    // Each track's run gets its room first, then its data in list order: one table, sized once.
    std::fill(m_tableCounts.begin(), m_tableCounts.end(), 0);
    m_tableCounts.resize(kTableTracks + 1, 0);
    std::map<int, size_t> otherCounts;
    ForEachPlayed([&](uint32_t, const Played& played, const DCsqNote::Sounding*) {
        if (played.track >= -1 && played.track < kTableTracks)
            ++m_tableCounts[static_cast<size_t>(played.track + 1)];
        else
            ++otherCounts[played.track];
    });
    size_t next = 0;
    const auto addRun = [&](int track, size_t count) {
        m_runs.push_back({track, next, next});
        next += count;
    };
    for (const auto& [track, count] : otherCounts) {
        if (track < -1)
            addRun(track, count);
    }
    for (size_t slot = 0; slot < m_tableCounts.size(); ++slot) {
        if (m_tableCounts[slot] > 0) {
            addRun(static_cast<int>(slot) - 1, m_tableCounts[slot]);
            // From here the slot names the track's run.
            m_tableCounts[slot] = m_runs.size() - 1;
        }
    }
    for (auto& [track, count] : otherCounts) {
        if (track >= kTableTracks)
            addRun(track, count);
    }
    std::map<int, size_t> otherRuns;
    for (size_t run = 0; run < m_runs.size(); ++run) {
        if (m_runs[run].track < -1 || m_runs[run].track >= kTableTracks)
            otherRuns[m_runs[run].track] = run;
    }
    ForEachPlayed([&](uint32_t ordinal, const Played& played, const DCsqNote::Sounding* sounding) {
        const int track = played.track;
        Run& run = m_runs[track >= -1 && track < kTableTracks ? m_tableCounts[static_cast<size_t>(track + 1)] : otherRuns[track]];
        m_entries[run.end++] = {ordinal, played.note, played.data, played.owner, sounding};
    });
}

void CSeqWriteIndex::StartPieces(size_t count)
{
    m_pieces.resize(std::max(m_pieces.size(), count));
    m_soundings.resize(std::max(m_soundings.size(), count));
    for (size_t piece = 0; piece < count; ++piece) {
        m_pieces[piece].clear();
        m_soundings[piece].clear();
    }
    m_pieceCount = count;
}

bool CSeqWriteIndex::WalkPieces(DCsqBase* head, const std::vector<DCsqBase*>& starts, bool byTrack)
{
    if (!head || starts.empty())
        return false;
    // Each piece runs from its start to the next piece's; the last to the end of the list. The
    // pieces are walked a step each in turn, so that the waits on memory of all of them overlap:
    // a step only follows the link and asks for the lines of the datum and its element. The
    // tracks are read, and the notes' soundings taken, after each stretch of steps, from lines
    // that have arrived by then; read within the steps, their waits would fill the processor's
    // window and hold the walks back.
    const size_t count = starts.size() + 1;
    StartPieces(count);
    struct Walk {
        DCsqBase* at;
        const DCsqBase* stop;
        size_t read;  // entries of the piece whose track is known
    };
    std::vector<Walk> walks;
    walks.reserve(count);
    for (size_t piece = 0; piece < count; ++piece) {
        walks.push_back({piece == 0 ? head : starts[piece - 1], piece + 1 < count ? starts[piece] : nullptr, 0});
        __builtin_prefetch(walks.back().at);
    }
    for (size_t left = count; left > 0;) {
        for (size_t round = 0; round < kStretch && left > 0; ++round) {
            for (size_t piece = 0; piece < count; ++piece) {
                Walk& walk = walks[piece];
                if (!walk.at)
                    continue;
                ECBase* owner = walk.at->GetOwner();
                if (owner) {
                    const char* at = reinterpret_cast<const char*>(owner);
                    __builtin_prefetch(at);
                    __builtin_prefetch(at + kPlayedFirst);
                    __builtin_prefetch(at + kPlayedLast);
                }
                m_pieces[piece].push_back({walk.at, owner, 0, false, false});
                walk.at = walk.at->GetNext();
                if (walk.at == walk.stop) {
                    walk.at = nullptr;
                    --left;
                } else if (!walk.at) {
                    // The list ended before the next start: the starts are not in its order.
                    m_pieceCount = 0;
                    return false;
                } else {
                    // The next datum's lines are asked for a round ahead of its step: its type,
                    // which may stand on the line before its links, and a note's messages,
                    // which end on the line after.
                    __builtin_prefetch(walk.at);
                    __builtin_prefetch(reinterpret_cast<const char*>(walk.at) + kNoteDataLast);
                }
            }
        }
        for (size_t piece = 0; piece < count; ++piece) {
            PlayedList& entries = m_pieces[piece];
            for (size_t& read = walks[piece].read; read < entries.size(); ++read) {
                Played& played = entries[read];
                played.Read(byTrack);
                // A note sounds from a copy taken now, while its lines are in the cache; only
                // data of this very class, as another kind might play otherwise.
                if (played.note && played.data->runtimeClass() == plat::runtimeClassOf<DCsqNote>()) {
                    Soundings& soundings = m_soundings[piece];
                    soundings.emplace_back();
                    played.sounds = static_cast<const DCsqNote*>(played.data)->Sound(soundings.back());
                    if (!played.sounds)
                        soundings.pop_back();
                }
            }
        }
    }
    return true;
}

bool CSeqWriteIndex::WalkFromBothEnds(DCsqBase* head, DCsqBase* tail)
{
    // Each datum's neighbour is known only once the datum has arrived: the list is walked from
    // both ends at once, so that two waits on memory overlap, until the walks meet.
    StartPieces(1);
    PlayedList& front = m_pieces[0];
    m_back.clear();
    bool met = false;
    for (DCsqBase *forward = head, *backward = tail && !tail->GetNext() ? tail : nullptr; forward && backward;) {
        front.push_back(Played::Of(forward));
        if (forward == backward) {
            met = true;
            break;
        }
        m_back.push_back(Played::Of(backward));
        DCsqBase* next = forward->GetNext();
        if (next == backward) {
            met = true;
            break;
        }
        forward = next;
        backward = backward->GetPrev();
    }
    if (met)
        front.insert(front.end(), m_back.rbegin(), m_back.rend());
    else
        m_pieceCount = 0;
    m_back.clear();
    return met;
}

void CSeqWriteIndex::Clear()
{
    // The tables keep their room for the next file: given back, each would come back as fresh
    // pages, and the kernel traps on the first touch of every one.
    m_head = nullptr;
    m_back.clear();
    for (auto& piece : m_pieces)
        piece.clear();
    for (auto& soundings : m_soundings)
        soundings.clear();
    m_pieceCount = 0;
    m_entries.clear();
    m_runs.clear();
    m_byAddress.clear();
    m_own = {};
    m_shared = {};
    m_list = {};
    m_ahead = {};
    m_walkTrack = DCsqBase::kAnyTrack;
}

CSeqWriteIndex::Cursor CSeqWriteIndex::RunOf(int track) const
{
    // The runs are in the order of their tracks.
    const auto run =
        std::lower_bound(m_runs.begin(), m_runs.end(), track, [](const Run& r, int value) { return r.track < value; });
    if (run == m_runs.end() || run->track != track)
        return {};
    return {m_entries.data() + run->begin, m_entries.data() + run->end};
}

DCsqBase* CSeqWriteIndex::Start(int track, const DCsqBase* data, bool& found)
{
    // A window mostly goes on where the last one stopped: the walk and what it asked for
    // ahead stand.
    DCsqBase* current = nullptr;
    uint32_t ordinal = 0;
    if (track == m_walkTrack && CurrentData(current, ordinal) && current == data) {
        found = true;
        return current;
    }
    m_walkTrack = track;
    found = (track == kWholeList) != m_byTrack && OrdinalOf(data, ordinal);
    if (!m_byTrack) {
        m_list = ListAt(found ? ordinal : std::numeric_limits<uint32_t>::max());
        // The fetches of the first steps are asked for now, then what each later step asks for.
        m_ahead = m_list;
        for (size_t ahead = 0; ahead < kPrefetchDistance && !m_ahead.Done(); ++ahead) {
            Prefetch(*m_ahead.at, m_ahead.sounding);
            Step(m_ahead);
        }
        return found && !m_list.Done() ? m_list.at->data : nullptr;
    }
    m_own = RunOf(track);
    m_shared = RunOf(DCsqBase::kAnyTrack);
    if (!found) {
        m_own.at = m_own.end;
        m_shared.at = m_shared.end;
        return nullptr;
    }
    m_own.at += firstFrom(m_own.at, m_own.end, ordinal);
    m_shared.at += firstFrom(m_shared.at, m_shared.end, ordinal);
    // The walk starts here: the fetches of the first steps are asked for now, then what each
    // later step asks for.
    PrefetchAhead(m_own, 0, kPrefetchDistance);
    PrefetchAhead(m_shared, 0, kPrefetchDistance);
    const Entry* entry = Current();
    return entry ? entry->data : nullptr;
}

DCsqBase* CSeqWriteIndex::Next()
{
    if (!m_byTrack) {
        if (m_list.Done())
            return nullptr;
        StepList();
        return m_list.Done() ? nullptr : m_list.at->data;
    }
    const Entry* entry = Current();
    if (!entry)
        return nullptr;
    Cursor& moved = entry == m_own.at ? m_own : m_shared;
    ++moved.at;
    // One more entry of the run comes into reach of each fetch; those before it were asked
    // for by the steps before.
    PrefetchAhead(moved, kPrefetchDistance - 1, 1);
    entry = Current();
    return entry ? entry->data : nullptr;
}

void CSeqWriteIndex::StepList()
{
    Step(m_list);
    if (!m_ahead.Done()) {
        Prefetch(*m_ahead.at, m_ahead.sounding);
        Step(m_ahead);
    }
}

CSeqWriteIndex::ListCursor CSeqWriteIndex::ListAt(uint32_t ordinal) const
{
    ListCursor cursor;
    cursor.ordinal = 0;
    for (size_t piece = 0; piece < m_pieceCount; ++piece) {
        const PlayedList& played = m_pieces[piece];
        cursor.piece = piece;
        cursor.at = played.data() + played.size();
        cursor.end = cursor.at;
        cursor.sounding = m_soundings[piece].data() + m_soundings[piece].size();
        if (ordinal - cursor.ordinal < played.size()) {
            // A jump: the soundings before the datum are counted to find its own.
            const size_t index = ordinal - cursor.ordinal;
            cursor.at = played.data() + index;
            cursor.sounding = m_soundings[piece].data() +
                              std::count_if(played.data(), cursor.at, [](const Played& p) { return p.sounds; });
            cursor.ordinal = ordinal;
            return cursor;
        }
        cursor.ordinal += static_cast<uint32_t>(played.size());
    }
    return cursor;
}

void CSeqWriteIndex::Step(ListCursor& cursor) const
{
    if (cursor.at->sounds)
        ++cursor.sounding;
    ++cursor.at;
    ++cursor.ordinal;
    while (cursor.at == cursor.end && cursor.piece + 1 < m_pieceCount) {
        const PlayedList& played = m_pieces[++cursor.piece];
        cursor.at = played.data();
        cursor.end = played.data() + played.size();
        cursor.sounding = m_soundings[cursor.piece].data();
    }
}

void CSeqWriteIndex::Prefetch(const Played& played, const DCsqNote::Sounding* sounding)
{
    if (played.sounds) {
        __builtin_prefetch(sounding);
        return;
    }
    PrefetchData(played.data);
    PrefetchElement(played.owner, played.note);
}

bool CSeqWriteIndex::CurrentData(DCsqBase*& data, uint32_t& ordinal) const
{
    if (!m_byTrack) {
        if (m_list.Done())
            return false;
        data = m_list.at->data;
        ordinal = m_list.ordinal;
        return true;
    }
    const Entry* entry = Current();
    if (!entry)
        return false;
    data = entry->data;
    ordinal = entry->ordinal;
    return true;
}

void CSeqWriteIndex::PrefetchAhead(const Cursor& cursor, size_t from, size_t count)
{
    const auto left = static_cast<size_t>(cursor.end - cursor.at);
    for (size_t ahead = from; ahead < from + count && ahead < left; ++ahead) {
        const Entry& entry = cursor.at[ahead];
        if (entry.sounding) {
            __builtin_prefetch(entry.sounding);
            continue;
        }
        PrefetchData(entry.data);
        PrefetchElement(entry.owner, entry.note);
    }
}

const DCsqNote::Sounding* CSeqWriteIndex::CurrentSounding() const
{
    if (!m_byTrack)
        return !m_list.Done() && m_list.at->sounds ? m_list.sounding : nullptr;
    const Entry* entry = Current();
    return entry ? entry->sounding : nullptr;
}

ECBase* CSeqWriteIndex::CurrentOwner() const
{
    if (!m_byTrack)
        return m_list.Done() ? nullptr : m_list.at->owner;
    const Entry* entry = Current();
    return entry ? entry->owner : nullptr;
}

const CSeqWriteIndex::Entry* CSeqWriteIndex::Current() const
{
    const bool own = !m_own.Done();
    const bool shared = !m_shared.Done();
    if (own && (!shared || m_own.at->ordinal < m_shared.at->ordinal))
        return m_own.at;
    return shared ? m_shared.at : nullptr;
}

bool CSeqWriteIndex::OrdinalOf(const DCsqBase* data, uint32_t& ordinal)
{
    if (!data || !m_head)
        return false;
    // A window goes on where the last one stopped, and every track starts at the head.
    if (data == m_head) {
        ordinal = 0;
        return true;
    }
    if (DCsqBase* current = nullptr; CurrentData(current, ordinal) && current == data)
        return true;
    const auto byAddress = [](const auto& entry, const DCsqBase* value) {
        return std::less<const DCsqBase*>()(entry.first, value);
    };
    if (m_byAddress.empty()) {
        ForEachPlayed([&](uint32_t at, const Played& played, const DCsqNote::Sounding*) {
            m_byAddress.emplace_back(played.data, at);
        });
        std::sort(m_byAddress.begin(), m_byAddress.end(),
                  [&](const auto& a, const auto& b) { return byAddress(a, b.first); });
    }
    const auto at = std::lower_bound(m_byAddress.begin(), m_byAddress.end(), data, byAddress);
    if (at == m_byAddress.end() || at->first != data)
        return false;
    ordinal = at->second;
    return true;
}
