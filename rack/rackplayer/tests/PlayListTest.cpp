/*
 * Tests the play list: a chain of entries reached from first through next, each holding a
 * position, a name and a value, edited and read by the pl_ functions. The helpers turn the chain
 * into text, so each case compares one string or vector. The tables check that an insert moves
 * every later entry up by the number inserted and a removal moves them down by one, even when
 * positions are out of chain order. Further tests cover moving removed entries to a second list by
 * value, lookups by position and by value with their not-found answers, and names kept at full
 * length.
 */
#include "rack/rackplayer/PlayList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rack {
namespace {

// A list as "position:name=value" entries in chain order.
std::vector<std::string> entries(const PlayList& list)
{
    // Each entry becomes "position:name=value", so one vector comparison checks order, numbering
    // and values together, as in {"0:a=1", "1:new=7", "2:b=1"}.
    std::vector<std::string> result;
    for (const PlayListEntry* e = list.first.get(); e; e = e->next.get())
        result.push_back(std::to_string(e->position) + ":" + e->name + "=" + std::to_string(e->value));
    return result;
}

// Appends each name at -1 with value 1, so {"a", "b"} reads 0:a=1 1:b=1 before the edit under
// test.
void fill(PlayList& list, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        pl_Insert(list, name, -1, 1);
}

TEST(PlayListTest, InsertingAndRemovingKeepThePositionsInOrder)
{
    struct Case {
        const char* what;
        std::vector<std::string> start;
        char operation;  // 'i' insert, 'r' remove
        int32_t position;
        std::vector<std::string> expected;
    };
    // Inserting at a position no entry holds adds at the end without renumbering: after a, b, c an
    // insert at 5 keeps 5. Removing a position no entry holds changes nothing.
    const Case cases[] = {
        {"insert at 0 in front", {"a", "b"}, 'i', 0, {"0:new=7", "1:a=1", "2:b=1"}},
        {"insert in the middle", {"a", "b", "c"}, 'i', 1, {"0:a=1", "1:new=7", "2:b=1", "3:c=1"}},
        {"insert past the end keeps its position", {"a", "b", "c"}, 'i', 5, {"0:a=1", "1:b=1", "2:c=1", "5:new=7"}},
        {"insert at -1 appends", {"a", "b"}, 'i', -1, {"0:a=1", "1:b=1", "2:new=7"}},
        {"insert at -1 into nothing", {}, 'i', -1, {"0:new=7"}},
        {"insert at 3 into nothing", {}, 'i', 3, {"3:new=7"}},
        {"remove the middle", {"a", "b", "c"}, 'r', 1, {"0:a=1", "1:c=1"}},
        {"remove the first", {"a", "b", "c"}, 'r', 0, {"0:b=1", "1:c=1"}},
        {"remove the last", {"a", "b", "c"}, 'r', 2, {"0:a=1", "1:b=1"}},
        {"remove what is not there", {"a", "b"}, 'r', 4, {"0:a=1", "1:b=1"}},
        {"remove 3 from one entry", {"a"}, 'r', 3, {"0:a=1"}},
        {"remove 0 from one entry", {"a"}, 'r', 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayList list;
        fill(list, c.start);
        // Inserts use value 7 so the new entry stands apart from the filled ones, which hold 1.
        if (c.operation == 'i')
            pl_Insert(list, "new", c.position, 7);
        else
            pl_RemoveAt(list, c.position);
        EXPECT_EQ(entries(list), c.expected);
        // pl_Count must match the chain as walked, including 0 once the only entry is removed.
        EXPECT_EQ(pl_Count(list), int(c.expected.size()));
    }
}

// Positions and names along the chain, as "position:name ...".
std::string numbering(const PlayList& list)
{
    std::string text;
    for (const PlayListEntry* e = list.first.get(); e; e = e->next.get())
        text += (text.empty() ? "" : " ") + std::to_string(e->position) + ":" + e->name;
    return text;
}

// Runs of edits as the editors make them, the numbering checked after each: inserts and runs
// of inserts at the head, in the middle and at the end, removals there, appends after the
// last entry went, and a list whose positions were given out of order.
TEST(PlayListTest, EveryEditKeepsTheNumberingAlongTheChain)
{
    struct Step {
        char operation;  // 'i' insert, 'a' insert a run, 'r' remove
        int32_t position;
        std::vector<std::string> names;
        const char* expected;
    };
    // The second run puts the first entry at 3 and later inserts a run at 1, so positions fall out
    // of chain order. An insert goes in front of the first entry along the chain holding that
    // position, and every later entry moves up by the run's length: inserting e, f at 4 takes b
    // from 4 to 6, c from 1 to 3 and d from 2 to 4. A removal takes the first match and moves each
    // later entry down by one.
    const std::vector<std::vector<Step>> runs = {
        {
            {'i', -1, {"a"}, "0:a"},
            {'i', -1, {"b"}, "0:a 1:b"},
            {'a', 2, {"c", "d"}, "0:a 1:b 2:c 3:d"},
            {'a', 0, {"x", "y"}, "0:x 1:y 2:a 3:b 4:c 5:d"},
            {'a', 3, {"m"}, "0:x 1:y 2:a 3:m 4:b 5:c 6:d"},
            {'a', 2, {}, "0:x 1:y 2:a 3:m 4:b 5:c 6:d"},
            {'r', 6, {}, "0:x 1:y 2:a 3:m 4:b 5:c"},
            {'i', -1, {"e"}, "0:x 1:y 2:a 3:m 4:b 5:c 6:e"},
            {'r', 0, {}, "0:y 1:a 2:m 3:b 4:c 5:e"},
            {'r', 2, {}, "0:y 1:a 2:b 3:c 4:e"},
            {'i', 4, {"f"}, "0:y 1:a 2:b 3:c 4:f 5:e"},
            {'i', 6, {"g"}, "0:y 1:a 2:b 3:c 4:f 5:e 6:g"},
            {'r', 6, {}, "0:y 1:a 2:b 3:c 4:f 5:e"},
            {'r', 5, {}, "0:y 1:a 2:b 3:c 4:f"},
            {'a', 5, {"h"}, "0:y 1:a 2:b 3:c 4:f 5:h"},
            {'r', 9, {}, "0:y 1:a 2:b 3:c 4:f 5:h"},
            {'r', 1, {}, "0:y 1:b 2:c 3:f 4:h"},
            {'r', 4, {}, "0:y 1:b 2:c 3:f"},
            {'r', 3, {}, "0:y 1:b 2:c"},
            {'r', 2, {}, "0:y 1:b"},
            {'r', 1, {}, "0:y"},
            {'r', 0, {}, ""},
            {'i', -1, {"n"}, "0:n"},
            {'a', 0, {"p", "q"}, "0:p 1:q 2:n"},
        },
        {
            {'i', 3, {"a"}, "3:a"},
            {'i', -1, {"b"}, "3:a 4:b"},
            {'a', 1, {"c", "d"}, "3:a 4:b 1:c 2:d"},
            {'a', 4, {"e", "f"}, "3:a 4:e 5:f 6:b 3:c 4:d"},
            {'r', 3, {}, "3:e 4:f 5:b 2:c 3:d"},
            {'i', -1, {"g"}, "3:e 4:f 5:b 2:c 3:d 4:g"},
            {'r', 4, {}, "3:e 4:b 1:c 2:d 3:g"},
            {'i', 2, {"h"}, "3:e 4:b 1:c 2:h 3:d 4:g"},
        },
        {
            {'a', 2, {"a", "b"}, "2:a 3:b"},
            {'r', 2, {}, "2:b"},
            {'r', 2, {}, "2:b"},
            {'r', 0, {}, ""},
            {'a', 0, {"c", "d"}, "0:c 1:d"},
        },
    };
    // Each run starts from an empty list; steps within a run build on one another.
    for (size_t run = 0; run < runs.size(); ++run) {
        PlayList list;
        for (size_t step = 0; step < runs[run].size(); ++step) {
            const Step& s = runs[run][step];
            SCOPED_TRACE("run " + std::to_string(run) + ", step " + std::to_string(step));
            if (s.operation == 'i')
                pl_Insert(list, s.names.front(), s.position, 1);
            else if (s.operation == 'a')
                pl_InsertAll(list, s.names, s.position, 1);
            else
                pl_RemoveAt(list, s.position);
            // In the third run the second removal at 2 leaves "2:b" as it is: with one entry left,
            // only position 0 removes it.
            EXPECT_EQ(numbering(list), s.expected);
            EXPECT_EQ(pl_Count(list), int(entries(list).size()));
        }
    }
}

TEST(PlayListTest, RemovingAFileThatWasLoadedRemembersIt)
{
    PlayList list;
    PlayList removed;
    // The value decides what pl_Remove keeps: entries with value 1 move to removed, numbered from
    // 0 in the order removed, and the one with value 0 is dropped.
    pl_Insert(list, "/music/one.wav", -1, 1);
    pl_Insert(list, "/music/new.wav", -1, 0);
    pl_Insert(list, "/music/two.wav", -1, 1);
    pl_Remove(list, 1, removed);  // added in the dialog: forgotten
    pl_Remove(list, 0, removed);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"0:/music/two.wav=1"}));
    EXPECT_EQ(entries(removed), (std::vector<std::string>{"0:/music/one.wav=1"}));
    // Once the last entry has moved, a removal on the empty list leaves both lists unchanged.
    pl_Remove(list, 0, removed);  // the last entry
    pl_Remove(list, 0, removed);  // nothing left
    EXPECT_EQ(pl_Count(list), 0);
    EXPECT_EQ(entries(removed), (std::vector<std::string>{"0:/music/one.wav=1", "1:/music/two.wav=1"}));
}

TEST(PlayListTest, LookupsByPositionAndByValue)
{
    PlayList list;
    // On an empty list the misses read as -1 from pl_GetValue, nullptr from pl_Find and 0 from
    // pl_FindValue, which leaves position as it was; -9 shows it was not written.
    EXPECT_EQ(pl_GetValue(list, 0), -1);
    EXPECT_EQ(pl_Find(list, 0), nullptr);
    int32_t position = -9;
    EXPECT_EQ(pl_FindValue(list, 3, &position), 0);
    EXPECT_EQ(position, -9);

    pl_Add(list, "Track 4", -1, 3);
    pl_Add(list, "Track 1", -1, 0);
    pl_Add(list, "Track 4", -1, 3);
    EXPECT_EQ(pl_GetValue(list, 1), 0);
    EXPECT_EQ(pl_GetValue(list, 7), -1);
    // Two entries hold value 3; pl_FindValue reports 1 and writes the position of the first along
    // the chain, 0.
    EXPECT_EQ(pl_FindValue(list, 3, &position), 1);
    EXPECT_EQ(position, 0);
    // 1 only when the entry at the position holds that value; a different value or an unheld
    // position gives 0.
    EXPECT_EQ(pl_HasValue(list, 2, 3), 1);
    EXPECT_EQ(pl_HasValue(list, 2, 0), 0);
    EXPECT_EQ(pl_HasValue(list, 9, 3), 0);
    ASSERT_NE(pl_Find(list, 2), nullptr);
    EXPECT_EQ(pl_Find(list, 2)->name, "Track 4");
    pl_Rename(list, "Overture", 2);
    // Renaming a position with no entry leaves the list untouched, as the next check shows.
    pl_Rename(list, "Nowhere", 5);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"0:Track 4=3", "1:Track 1=0", "2:Overture=3"}));

    // A single entry answers pl_Find for position 0 only, whatever position it holds.
    PlayList single;
    pl_Insert(single, "alone", 4, 9);
    EXPECT_EQ(pl_Find(single, 4), nullptr);
    ASSERT_NE(pl_Find(single, 0), nullptr);
    // pl_GetValue matches the single entry by the position it holds, unlike pl_Find just above.
    EXPECT_EQ(pl_GetValue(single, 4), 9);

    pl_Clear(list);
    EXPECT_EQ(pl_Count(list), 0);
    // Clearing empties the chain itself, leaving first null, not only a count of zero.
    EXPECT_EQ(list.first, nullptr);
}

TEST(PlayListTest, NamesAreKeptWhole)
{
    // A path longer than the 259 characters of the classic entry would not load once cut.
    PlayList list;
    const std::string longPath = "/home/user/" + std::string(400, 'x') + "/take.wav";
    pl_Insert(list, longPath, -1, 1);
    pl_Insert(list, "short.wav", -1, 1);
    // Renaming keeps the whole new name too, not only names given on insert.
    pl_Rename(list, longPath + "2", 1);
    EXPECT_EQ(pl_Find(list, 0)->name, longPath);
    EXPECT_EQ(pl_Find(list, 1)->name, longPath + "2");
}

}  // namespace
}  // namespace rack
