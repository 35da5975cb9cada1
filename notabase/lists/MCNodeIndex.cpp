/*
 * Maps list indexes to MCPositions through blocks of positions kept in list order, none empty. A
 * Fenwick tree over the block sizes makes a lookup cost a tree search plus a step inside one
 * block. Assign builds the index from an MCObList, and it stays right only while each change to
 * that list is repeated here at the same index. Edits that keep the block count update one tree
 * path, while splitting or dropping a block rebuilds the tree.
 */
#include "notabase/lists/MCNodeIndex.h"

#include "notabase/lists/MCObList.h"

#include <bit>

namespace {

// A block is filled to this many nodes and split in two past twice as many: small enough that
// shifting one is cheap, large enough that the blocks stay few.
constexpr size_t kBlockSize = 256;

// Gives the lowest set bit of i: 12 gives 4.
size_t lowbit(size_t i)
{
    return i & (~i + 1);
}

}  // namespace

MCPosition MCNodeIndex::GetAt(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    const Place place = placeOf(index);
    return m_blocks[place.block][place.offset];
}

void MCNodeIndex::InsertAt(int index, MCPosition node)
{
    if (index < 0 || index > m_count)
        return;
    if (m_blocks.empty()) {
        m_blocks.push_back({node});
        m_count = 1;
        recount();
        return;
    }
    const Place place = placeOf(index);
    ++m_count;
    std::vector<MCPosition>& nodes = m_blocks[place.block];
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(place.offset), node);
    // Past 512 nodes the block splits: 513 leaves 256 here and 257 in a new block after it.
    if (nodes.size() <= 2 * kBlockSize) {
        countBlock(place.block, 1);
        return;
    }
    std::vector<MCPosition> upper(nodes.begin() + static_cast<std::ptrdiff_t>(kBlockSize), nodes.end());
    nodes.resize(kBlockSize);
    m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(place.block) + 1, std::move(upper));
    recount();
}

void MCNodeIndex::RemoveAt(int index)
{
    if (index < 0 || index >= m_count)
        return;
    const Place place = placeOf(index);
    --m_count;
    std::vector<MCPosition>& nodes = m_blocks[place.block];
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(place.offset));
    // Dropping an emptied block keeps every block non-empty, which placeOf needs.
    if (!nodes.empty()) {
        countBlock(place.block, -1);
        return;
    }
    m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(place.block));
    recount();
}

void MCNodeIndex::Assign(const MCObList& list)
{
    m_blocks.clear();
    m_count = list.GetCount();
    for (MCPosition p = list.GetHeadPosition(); p; list.GetNext(p)) {
        if (m_blocks.empty() || m_blocks.back().size() == kBlockSize) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(kBlockSize);
        }
        m_blocks.back().push_back(p);
    }
    recount();
}

MCNodeIndex::Place MCNodeIndex::placeOf(int index) const
{
    // An index equal to the count names the end of the last block, where InsertAt appends.
    if (index >= m_count)
        return m_blocks.empty() ? Place{0, 0} : Place{m_blocks.size() - 1, m_blocks.back().size()};
    // Down the tree: the last block with at most index nodes before it holds the node, as no
    // block is empty.
    size_t block = 0;
    int left = index;
    // For block sizes 256, 300 and 10 the cells hold 256, 556 and 10. Index 560 takes cell 2,
    // leaving 4, and skips cell 3 because 10 > 4, which gives block 2, offset 4.
    for (size_t step = std::bit_floor(m_tree.size()); step > 0; step >>= 1) {
        const size_t next = block + step;
        if (next <= m_tree.size() && m_tree[next - 1] <= left) {
            block = next;
            left -= m_tree[next - 1];
        }
    }
    return {block, static_cast<size_t>(left)};
}

int MCNodeIndex::nodesBefore(size_t block) const
{
    int count = 0;
    for (size_t i = block; i > 0; i -= lowbit(i))
        count += m_tree[i - 1];
    return count;
}

void MCNodeIndex::countBlock(size_t block, int step)
{
    for (size_t i = block + 1; i <= m_tree.size(); i += lowbit(i))
        m_tree[i - 1] += step;
}

void MCNodeIndex::recount()
{
    m_tree.assign(m_blocks.size(), 0);
    for (size_t i = 1; i <= m_tree.size(); ++i) {
        m_tree[i - 1] += static_cast<int>(m_blocks[i - 1].size());
        if (const size_t parent = i + lowbit(i); parent <= m_tree.size())
            m_tree[parent - 1] += m_tree[i - 1];
    }
}
