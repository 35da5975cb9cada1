/*
 * Tracks each staff, voice and track's notes in time order, and the shifts that lengthening a note
 * pushes onto the notes after it. The constructor groups the events into voices and gives up,
 * setting m_valid false, on bar-pulse-tick times, notated times that differ from played ones, or
 * times out of order. SetDuration records a move when a note's new played length reaches the next
 * note; moves are applied lazily by CatchUp, which adds pending shifts to a note through
 * voice.shifts. Moves lists every moved note with its new time, ordered by its last move.
 */
#include "inspector/pages/CNoteShifts.h"

#include "inspector/pages/ACFindSpanEvents.h"
#include "interface/document/SCNotationInfo.h"
#include "notabase/model/ECBase.h"
#include "notabase/model/EventTypes.h"
#include "notabase/values/MCVoiceTrack.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int kNotatedStart = 1;
constexpr int kNotatedDuration = 2;

}  // namespace

size_t CNoteShifts::KeyHash::operator()(const Key& key) const
{
    const auto& [staff, voice, track] = key;
    // The staff pointer's hash XORed with the voice shifted 11 bits ORed with the track: voice 2,
    // track 3 gives 4096 | 3, that is 4099.
    return std::hash<const ECBase*>()(staff) ^ (size_t(voice) << 11 | size_t(track));
}

CNoteShifts::CNoteShifts(SCNotationInfo& info)
{
    for (ECBase* note : info.GetEvents()) {
        const MCTime* time = note->GetTime();
        const MCTime* duration = note->GetDuration();
        // One note without a time or duration, or in bar-pulse-tick mode, makes the whole set
        // invalid and stops construction.
        if (!time || !duration || time->GetMode() == MCTime::barPulseTick ||
            duration->GetMode() == MCTime::barPulseTick) {
            m_valid = false;
            return;
        }
        MCTime written = *time;
        MCTime length = *duration;
        info.GetInfo(note, kNotatedStart, written);
        info.GetInfo(note, kNotatedDuration, length);
        // A note whose notated start or length differs from its played one also makes the set
        // invalid.
        if (!(written == *time) || !(length == *duration)) {
            m_valid = false;
            return;
        }
        const std::optional<Key> key = KeyOf(note);
        // Notes without a key are skipped, and a note listed twice is kept once.
        if (!key || m_where.count(note))
            continue;
        Voice& voice = m_voices[*key];
        // Times within a voice must not decrease; equal times are allowed.
        if (!voice.members.empty() && *time < voice.members.back().time) {
            m_valid = false;
            return;
        }
        m_where[note] = {&voice, voice.members.size()};
        voice.members.push_back({note, *time, *duration});
    }
}

std::optional<CNoteShifts::Key> CNoteShifts::KeyOf(ECBase* note)
{
    const MCVoiceTrack* word = note->GetVoiceTrack();
    ECBase* staff = note->GetAncestor(EventId::Staff, -1);
    if (!word || !staff || word->IsConverted())
        return std::nullopt;
    const int voice = word->GetVoice();
    const int track = word->GetTrack();
    if (voice == ACFindSpanEvents::kAnyVoice || voice == ACFindSpanEvents::kAllVoices ||
        track == ACFindSpanEvents::kAnyTrack)
        return std::nullopt;
    return Key{staff, voice, track};
}

CNoteShifts::Member& CNoteShifts::CatchUp(Voice& voice, size_t index)
{
    Member& member = voice.members[index];
    // The moves it has not taken start with those that reach it, since their from never
    // decreases; it takes them at once, ending where moving it once per edit leaves it.
    const auto untaken = voice.moves.begin() + static_cast<std::ptrdiff_t>(member.taken);
    // Moves from positions at or before index reach it: with moves from 2, 5 and 9 and nothing
    // taken, index 6 takes the first two.
    const auto beyond = std::upper_bound(untaken, voice.moves.end(), index,
                                         [](size_t at, const Move& move) { return at < move.from; });
    const auto taken = static_cast<size_t>(beyond - voice.moves.begin());
    if (taken == member.taken)
        return member;
    // voice.shifts.Apply gets the note's seconds and the range of moves from member.taken to
    // taken.
    member.time = MCTime(voice.shifts.Apply(member.time.GetSeconds(), member.taken, taken));
    member.lastMove = voice.moves[taken - 1].sequence;
    member.taken = taken;
    return member;
}

std::optional<bool> CNoteShifts::HitsLaterNote(ECBase* note, const MCTime& start, const MCTime& end) const
{
    const auto where = m_where.find(note);
    if (where == m_where.end())
        return std::nullopt;
    const std::vector<Member>& members = where->second.first->members;
    // Finds the first member starting strictly after start, as members are kept in time order.
    const auto later = std::upper_bound(members.begin(), members.end(), start,
                                        [](const MCTime& time, const Member& member) { return time < member.time; });
    // nullopt for a note not tracked; true when a later note of its voice starts before end.
    return later != members.end() && later->time < end;
}

bool CNoteShifts::SetDuration(ECBase* note, const MCTime& played, const MCTime& duration)
{
    const auto where = m_where.find(note);
    if (where == m_where.end())
        return false;
    Voice& voice = *where->second.first;
    Member& edited = CatchUp(voice, where->second.second);
    const MCTime start = edited.time;
    const MCTime old = edited.duration;
    edited.duration = duration;
    // The notes are edited in time order and their order never changes, so the first note after
    // this start lies at or after the last edit's.
    while (voice.cursor < voice.members.size() && !(start < CatchUp(voice, voice.cursor).time))
        ++voice.cursor;
    // No move when no later note exists or the next one starts at or after start plus played.
    if (voice.cursor == voice.members.size() || !(CatchUp(voice, voice.cursor).time < start + played))
        return true;
    // The shift is how much the note grew; no growth moves nothing, and a shorter note is refused
    // with false.
    const MCTime shift = played - old;
    if (shift == MCTime::TimeZero())
        return true;
    if (shift < MCTime::TimeZero())
        return false;
    // The move starts at the cursor; m_sequence numbers moves across all voices, giving Moves its
    // order.
    voice.moves.push_back({voice.cursor, ++m_sequence});
    voice.shifts.Add(shift.GetSeconds());
    return true;
}

std::vector<std::pair<ECBase*, MCTime>> CNoteShifts::Moves()
{
    std::vector<std::pair<size_t, std::pair<ECBase*, MCTime>>> moved;
    for (auto& [key, voice] : m_voices) {
        for (size_t index = 0; index < voice.members.size(); ++index) {
            const Member& member = CatchUp(voice, index);
            // Only notes that took at least one move are listed.
            if (member.taken)
                moved.push_back({member.lastMove, {member.note, member.time}});
        }
    }
    // A note goes to its place when its last move does; the notes one move takes go in time order.
    std::stable_sort(moved.begin(), moved.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<ECBase*, MCTime>> moves;
    moves.reserve(moved.size());
    for (const auto& entry : moved)
        moves.push_back(entry.second);
    return moves;
}
