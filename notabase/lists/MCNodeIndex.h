#pragma once

#include "notabase/NotabaseExport.h"

#include "notabase/lists/MCListBase.h"

#include <algorithm>
#include <cstddef>
#include <vector>

class MCObList;

// The nodes of one of the model's linked lists in the list's order, so that a list of tens of
// thousands of nodes is searched in order (a binary search) and read by index without a walk.
// The nodes stand in blocks of a few hundred, and a tree counts the nodes of the blocks (a
// Fenwick tree: entry i counts the blocks i - lowbit(i) + 1 to i, from 1): a node is found by its
// index, an index by a search, and a node put in or taken out in logarithmic time plus the shift
// of one block. It knows nothing of the list: its owner puts in and takes out what the list does.
class NOTABASE_API MCNodeIndex {
public:
    int GetCount() const { return m_count; }
    // The node at the index; null out of range.
    MCPosition GetAt(int index) const;
    // Puts the node in at the index (0 to GetCount()), so that index nodes stand before it.
    void InsertAt(int index, MCPosition node);
    // Takes out the node at the index, if there is one.
    void RemoveAt(int index);
    // The list's nodes, head to tail, in place of those held.
    void Assign(const MCObList& list);

    // The first index whose node `before` is false of, where `before` is true of the nodes up to
    // some index and false of the rest; GetCount() when it is true of all.
    template <class Before>
    int PartitionPoint(Before before) const
    {
        const auto block = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                                [&](const std::vector<MCPosition>& nodes) { return before(nodes.back()); });
        if (block == m_blocks.end())
            return m_count;
        const auto node = std::partition_point(block->begin(), block->end(), before);
        return nodesBefore(static_cast<size_t>(block - m_blocks.begin())) + static_cast<int>(node - block->begin());
    }

private:
    // Where the node at an index stands: its block and its place in the block.
    struct Place {
        size_t block;
        size_t offset;
    };
    // An index up to GetCount(): GetCount() is the place after the last node.
    Place placeOf(int index) const;
    // The number of nodes in the blocks before the block.
    int nodesBefore(size_t block) const;
    // Adds step to the count of nodes in the block.
    void countBlock(size_t block, int step);
    // Counts the blocks anew, after a block came or went.
    void recount();

    // Never an empty block: a block that empties goes.
    std::vector<std::vector<MCPosition>> m_blocks;
    std::vector<int> m_tree;
    int m_count = 0;
};
