#pragma once

#include "sequencer/SequencerExport.h"

#include "platform/core/LargePageAllocator.h"
#include "sequencer/data/DCsqNote.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

class DCsqBase;
class ECBase;

// The sequence's data list split by the track each datum plays on, for writing a file one
// track at a time: a track's walk meets its own data and the data of every track, in list
// order, and never the data of the other tracks. Without it every track would walk the whole
// piece again.
class SEQUENCER_API CSeqWriteIndex {
public:
    // The track a walk of the whole list names, for a file of one track.
    static constexpr int kWholeList = std::numeric_limits<int>::max();

    // Indexes the list from head to tail (null when not known), by track or as one run of the
    // whole list. starts are data of the list in its order, each after the head: the list is
    // walked from all of them at once.
    void Build(DCsqBase* head, DCsqBase* tail, const std::vector<DCsqBase*>& starts = {}, bool byTrack = true);
    void Clear();
    // The head the index was built from: null when there is none.
    DCsqBase* GetHead() const { return m_head; }
    // Whether the index was built by track rather than as the whole list.
    bool ByTrack() const { return m_byTrack; }

    // Starts a walk over what track plays (kWholeList: every datum), at data (any datum of the
    // list) or the first after it; returns that datum, or null at the end. found is false when
    // data is not in the index, or the index was not built for such a walk.
    DCsqBase* Start(int track, const DCsqBase* data, bool& found);
    // The next datum of the walk, or null at the end.
    DCsqBase* Next();
    // The datum the walk stands at as a note sounds, taken when the index was built (null when
    // it is no note), and its element.
    const DCsqNote::Sounding* CurrentSounding() const;
    ECBase* CurrentOwner() const;

private:
    // The owner is kept to ask for its lines ahead of the walk: only those a note's playing
    // reads when it is a note, else its first lines. A note that sounds from its copy needs
    // neither.
    struct Entry {
        uint32_t ordinal;
        bool note;
        DCsqBase* data;
        ECBase* owner;
        const DCsqNote::Sounding* sounding;
    };
    // The entries of one track: [begin, end) of m_entries.
    struct Run {
        int track;
        size_t begin;
        size_t end;
    };
    // One run being walked: the next entry and the end.
    struct Cursor {
        const Entry* at = nullptr;
        const Entry* end = nullptr;
        bool Done() const { return at == end; }
    };
    // A datum of the list, its element, the track it plays on, whether the element is a note
    // and whether the note sounds from a copy (the next of its piece's soundings).
    struct Played {
        static Played Of(DCsqBase* data);
        // Reads the element's track (with byTrack) and kind, once its lines have arrived.
        void Read(bool byTrack);
        DCsqBase* data;
        ECBase* owner;
        int track;
        bool note;
        bool sounds;
    };
    using PlayedList = std::vector<Played, plat::LargePageAllocator<Played>>;
    // A walk of the whole list straight over the pieces: copied into entries, the list would be
    // written and read once more for nothing.
    struct ListCursor {
        uint32_t ordinal = 0;
        size_t piece = 0;
        const Played* at = nullptr;
        const Played* end = nullptr;
        // The next of the piece's soundings.
        const DCsqNote::Sounding* sounding = nullptr;
        bool Done() const { return at == end; }
    };
    using Soundings = std::vector<DCsqNote::Sounding, plat::LargePageAllocator<DCsqNote::Sounding>>;
    using Entries = std::vector<Entry, plat::LargePageAllocator<Entry>>;

    // Makes count empty pieces the list is walked into.
    void StartPieces(size_t count);
    // Fills the pieces with the list in order (the tracks read only when byTrack); false when
    // the walk could not be made.
    bool WalkPieces(DCsqBase* head, const std::vector<DCsqBase*>& starts, bool byTrack);
    bool WalkFromBothEnds(DCsqBase* head, DCsqBase* tail);
    // Calls visit(ordinal, played, sounding) for every datum of the pieces, in list order.
    template <typename Visit>
    void ForEachPlayed(Visit&& visit) const;
    Cursor RunOf(int track) const;
    const Entry* Current() const;
    // The whole list's walk at ordinal (at its end when there is no such datum), and a step on.
    ListCursor ListAt(uint32_t ordinal) const;
    void Step(ListCursor& cursor) const;
    // Moves the whole list's walk on a step, asking for what the step after kPrefetchDistance
    // reads.
    void StepList();
    // The datum the walk stands at and its ordinal; false at the end.
    bool CurrentData(DCsqBase*& data, uint32_t& ordinal) const;
    // Asks the processor for the data and elements of entries [from, from + count) of a run: on
    // a piece larger than the caches each would otherwise be a wait on memory of its own.
    static void PrefetchAhead(const Cursor& cursor, size_t from, size_t count);
    static void Prefetch(const Played& played, const DCsqNote::Sounding* sounding);
    bool OrdinalOf(const DCsqBase* data, uint32_t& ordinal);

    DCsqBase* m_head = nullptr;
    bool m_byTrack = true;
    // The pieces of the list (between two starts, or the whole list) and the soundings of each
    // piece's notes in its order, kept until the index is cleared: the entries point at them.
    std::vector<PlayedList> m_pieces;
    std::vector<Soundings> m_soundings;
    size_t m_pieceCount = 0;
    // The walk from the tail, in reverse.
    PlayedList m_back;
    // Per track of -1 and up: the count of its data, then its run.
    std::vector<size_t> m_tableCounts;
    // Every datum, grouped by track (in m_runs' order), each run in list order.
    Entries m_entries;
    std::vector<Run> m_runs;
    // Every datum by its address, made only when a walk starts away from where the last one
    // stopped (after a jump).
    std::vector<std::pair<const DCsqBase*, uint32_t>> m_byAddress;
    int m_walkTrack = -1;
    Cursor m_own;
    Cursor m_shared;
    // The whole list's walk, and as many steps ahead as its fetches are asked for.
    ListCursor m_list;
    ListCursor m_ahead;
};
