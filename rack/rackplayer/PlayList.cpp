#include "rack/rackplayer/PlayList.h"

namespace rack {

namespace {

// The first entry with the position, or null.
PlayListEntry* atPosition(const PlayList& list, int32_t position)
{
    for (PlayListEntry* entry = list.first.get(); entry; entry = entry->next.get())
        if (entry->position == position)
            return entry;
    return nullptr;
}

void raiseFrom(PlayListEntry* entry, int32_t by)
{
    for (; entry; entry = entry->next.get())
        entry->position += by;
}

std::unique_ptr<PlayListEntry> makeEntry(std::string_view name, int32_t position, int32_t value)
{
    auto entry = std::make_unique<PlayListEntry>();
    entry->name = name;
    entry->position = position;
    entry->value = value;
    return entry;
}

}  // namespace

// The chain with the end, count and order the list keeps beside it.
class PlayListChain {
public:
    explicit PlayListChain(PlayList& list) : m_list(list) {}

    // Whether an entry may hold the position: in a list in order, only one from 0 to the count.
    bool mayHold(int32_t position) const
    {
        return !m_list.m_inOrder || (position >= 0 && position < m_list.m_count);
    }

    // The link that points at the first entry with the position, or at the end of the chain;
    // before, the entry in front of that link (null for the first).
    std::unique_ptr<PlayListEntry>* linkTo(int32_t position, PlayListEntry** before) const
    {
        std::unique_ptr<PlayListEntry>* link = &m_list.first;
        *before = nullptr;
        if (!mayHold(position)) {
            if (m_list.m_last) {
                *before = m_list.m_last;
                link = &m_list.m_last->next;
            }
            return link;
        }
        while (*link && (*link)->position != position) {
            *before = link->get();
            link = &(*link)->next;
        }
        return link;
    }

    void append(std::unique_ptr<PlayListEntry> entry)
    {
        m_list.m_inOrder = m_list.m_inOrder && entry->position == m_list.m_count;
        std::unique_ptr<PlayListEntry>& end = m_list.m_last ? m_list.m_last->next : m_list.first;
        end = std::move(entry);
        m_list.m_last = end.get();
        ++m_list.m_count;
    }

    // Puts the run from head to tail in at link, in front of the entry there, which with every
    // later entry rises by the run's length.
    void insertRun(std::unique_ptr<PlayListEntry>* link, std::unique_ptr<PlayListEntry> head, PlayListEntry* tail,
                   int count)
    {
        raiseFrom(link->get(), count);
        tail->next = std::move(*link);
        *link = std::move(head);
        m_list.m_count += count;
    }

    void removeAt(std::unique_ptr<PlayListEntry>* link, PlayListEntry* before)
    {
        std::unique_ptr<PlayListEntry> gone = std::move(*link);
        *link = std::move(gone->next);
        if (m_list.m_last == gone.get())
            m_list.m_last = before;
        --m_list.m_count;
        raiseFrom(link->get(), -1);
    }

    void reset()
    {
        // One entry at a time: a long chain freed by its own destructors would recurse deeply.
        std::unique_ptr<PlayListEntry> entry = std::move(m_list.first);
        while (entry)
            entry = std::move(entry->next);
        m_list.m_last = nullptr;
        m_list.m_count = 0;
        m_list.m_inOrder = true;
    }

    bool inOrder() const { return m_list.m_inOrder; }
    static int count(const PlayList& list) { return list.m_count; }

private:
    PlayList& m_list;
};

PlayList::~PlayList()
{
    pl_Clear(*this);
}

void pl_Insert(PlayList& list, std::string_view name, int32_t position, int32_t value)
{
    PlayListChain chain(list);
    if (!list.first) {
        chain.append(makeEntry(name, position == -1 ? 0 : position, value));
        return;
    }
    PlayListEntry* before = nullptr;
    std::unique_ptr<PlayListEntry>* link = chain.linkTo(position, &before);
    std::unique_ptr<PlayListEntry> entry = makeEntry(name, position, value);
    if (*link) {
        PlayListEntry* tail = entry.get();
        chain.insertRun(link, std::move(entry), tail, 1);
        return;
    }
    if (position == -1)
        entry->position = before->position + 1;
    chain.append(std::move(entry));
}

void pl_InsertAll(PlayList& list, const std::vector<std::string>& names, int32_t position, int32_t value)
{
    PlayListChain chain(list);
    // In a list in order, the whole run goes in front of the entry at position: each name
    // would find the entry there again, one place further on.
    if (names.empty() || !chain.inOrder() || position < 0 || position >= PlayListChain::count(list)) {
        for (size_t i = 0; i < names.size(); ++i)
            pl_Insert(list, names[i], position + int32_t(i), value);
        return;
    }
    PlayListEntry* before = nullptr;
    std::unique_ptr<PlayListEntry>* link = chain.linkTo(position, &before);
    std::unique_ptr<PlayListEntry> head;
    PlayListEntry* tail = nullptr;
    for (size_t i = 0; i < names.size(); ++i) {
        std::unique_ptr<PlayListEntry> entry = makeEntry(names[i], position + int32_t(i), value);
        PlayListEntry* made = entry.get();
        (tail ? tail->next : head) = std::move(entry);
        tail = made;
    }
    chain.insertRun(link, std::move(head), tail, int(names.size()));
}

void pl_Add(PlayList& list, std::string_view name, int32_t position, int32_t value)
{
    pl_Insert(list, name, position, value);
}

void pl_RemoveAt(PlayList& list, int32_t position)
{
    PlayListChain chain(list);
    if (!list.first)
        return;
    if (!list.first->next) {
        if (position == 0)
            chain.reset();
        return;
    }
    if (!chain.mayHold(position))
        return;
    PlayListEntry* before = nullptr;
    std::unique_ptr<PlayListEntry>* link = chain.linkTo(position, &before);
    if (*link)
        chain.removeAt(link, before);
}

void pl_Remove(PlayList& list, int32_t position, PlayList& removed)
{
    const PlayListEntry* entry = list.first && !list.first->next ? (position == 0 ? list.first.get() : nullptr)
                                                                 : atPosition(list, position);
    if (entry && entry->value != 0)
        pl_Insert(removed, entry->name, -1, 1);
    pl_RemoveAt(list, position);
}

PlayListEntry* pl_Find(const PlayList& list, int32_t position)
{
    if (list.first && !list.first->next)
        return position == 0 ? list.first.get() : nullptr;
    return atPosition(list, position);
}

int pl_FindValue(const PlayList& list, int32_t value, int32_t* position)
{
    for (const PlayListEntry* entry = list.first.get(); entry; entry = entry->next.get()) {
        if (entry->value == value) {
            if (position)
                *position = entry->position;
            return 1;
        }
    }
    return 0;
}

int pl_HasValue(const PlayList& list, int32_t position, int32_t value)
{
    const PlayListEntry* entry = atPosition(list, position);
    return entry && entry->value == value ? 1 : 0;
}

int32_t pl_GetValue(const PlayList& list, int32_t position)
{
    const PlayListEntry* entry = atPosition(list, position);
    return entry ? entry->value : -1;
}

void pl_Rename(PlayList& list, std::string_view name, int32_t position)
{
    if (PlayListEntry* entry = atPosition(list, position))
        entry->name = name;
}

int pl_Count(const PlayList& list)
{
    return PlayListChain::count(list);
}

void pl_Clear(PlayList& list)
{
    PlayListChain(list).reset();
}

}  // namespace rack
