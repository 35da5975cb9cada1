/*
 * Keeps one Node per group, each holding its subgroups by exact name, its value names, and a
 * FoldedNames map per kind from case-folded name to one stored spelling. add walks down a key's
 * levels, making nodes; remove walks existing nodes only, then prunes ancestors left empty.
 * Lookups try the exact spelling first and fall back to the folded map, so every change to groups
 * or values must go through child, add, removeGroup or removeValue to keep both maps in step.
 */
#include "platform/core/SettingsTree.h"

namespace plat {

namespace {

// Each folded name's first stored spelling, for lookups without regard to case.
class FoldedNames {
public:
    void added(const QString& name)
    {
        // Of several spellings with one folding, the least by QString's operator< is kept,
        // whatever order they came in: "Foo" then "FOO" keeps "FOO", as 'O' sorts before 'o'.
        const auto [entry, added] = m_first.try_emplace(name.toCaseFolded(), name);
        if (!added && name < entry->second)
            entry->second = name;
    }

    // remaining: the stored names after name went.
    template <typename Names, typename NameOf>
    void removed(const QString& name, const Names& remaining, NameOf nameOf)
    {
        const QString folded = name.toCaseFolded();
        const auto entry = m_first.find(folded);
        // Removing a spelling that was not the kept one changes nothing; removing the kept one
        // rescans every remaining sibling for the least spelling left with the same folding.
        if (entry == m_first.end() || entry->second != name)
            return;
        m_first.erase(entry);
        for (const auto& other : remaining) {
            if (nameOf(other).toCaseFolded() == folded)
                added(nameOf(other));
        }
    }

    std::optional<QString> find(const QString& name) const
    {
        const auto entry = m_first.find(name.toCaseFolded());
        if (entry == m_first.end())
            return std::nullopt;
        return entry->second;
    }

private:
    std::map<QString, QString> m_first;
};

QString childPath(const QString& group, const QString& child)
{
    return group.isEmpty() ? child : group + u'/' + child;
}

}  // namespace

struct SettingsTree::Node {
    std::map<QString, std::unique_ptr<Node>> groups;
    std::set<QString> values;
    FoldedNames foldedGroups;
    FoldedNames foldedValues;

    bool empty() const { return groups.empty() && values.empty(); }

    Node& child(const QString& name)
    {
        // operator[] inserts a null pointer for a new name, so only a new group reaches the folded
        // map.
        std::unique_ptr<Node>& node = groups[name];
        if (!node) {
            node = std::make_unique<Node>();
            foldedGroups.added(name);
        }
        return *node;
    }

    std::optional<QString> storedGroup(const QString& name) const
    {
        // An exact match wins even when the folded map keeps another spelling for it.
        if (groups.count(name))
            return name;
        return foldedGroups.find(name);
    }

    std::optional<QString> storedValue(const QString& name) const
    {
        if (values.count(name))
            return name;
        return foldedValues.find(name);
    }

    void removeGroup(const QString& name)
    {
        if (groups.erase(name))
            foldedGroups.removed(name, groups, [](const auto& entry) -> const QString& { return entry.first; });
    }

    void removeValue(const QString& name)
    {
        if (values.erase(name))
            foldedValues.removed(name, values, [](const QString& other) -> const QString& { return other; });
    }
};

SettingsTree::SettingsTree(const QStringList& keys) : m_root(std::make_unique<Node>())
{
    for (const QString& key : keys)
        add(key);
}

SettingsTree::~SettingsTree() = default;

SettingsTree::Node* SettingsTree::find(const QString& group) const
{
    Node* node = m_root.get();
    if (group.isEmpty())
        return node;
    // Matches each level exactly, so group must be a stored path such as group() returns; an empty
    // group is the root.
    for (const QString& level : group.split(u'/')) {
        const auto child = node->groups.find(level);
        if (child == node->groups.end())
            return nullptr;
        node = child->second.get();
    }
    return node;
}

std::optional<QString> SettingsTree::group(const QStringList& levels, bool create) const
{
    QString path;
    const Node* node = m_root.get();
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const std::optional<QString> stored = node->storedGroup(levels[i]);
        // With create set, no node is made here: stored "General/Sub" and levels general, SUB, New
        // give "General/Sub/New", and the tree learns of New only through a later add.
        if (!stored) {
            if (!create)
                return std::nullopt;
            for (; i < levels.size(); ++i)
                path = childPath(path, levels[i]);
            return path;
        }
        path = childPath(path, *stored);
        node = node->groups.at(*stored).get();
    }
    return path;
}

std::optional<QString> SettingsTree::value(const QString& group, const QString& name) const
{
    const Node* node = find(group);
    if (!node)
        return std::nullopt;
    return node->storedValue(name);
}

QStringList SettingsTree::valueNames(const QString& group) const
{
    QStringList names;
    if (const Node* node = find(group)) {
        for (const QString& name : node->values)
            names.append(name);
    }
    return names;
}

QStringList SettingsTree::groupNames(const QString& group) const
{
    QStringList names;
    if (const Node* node = find(group)) {
        for (const auto& entry : node->groups)
            names.append(entry.first);
    }
    return names;
}

void SettingsTree::add(const QString& key)
{
    const QStringList levels = key.split(u'/');
    Node* node = m_root.get();
    for (qsizetype i = 0; i + 1 < levels.size(); ++i)
        node = &node->child(levels[i]);
    // insert reports false for a value already stored, which keeps a duplicate key from touching
    // the folded map.
    if (node->values.insert(levels.back()).second)
        node->foldedValues.added(levels.back());
}

void SettingsTree::remove(const QString& key)
{
    // The key names a value, a group or both; a group left empty goes with it, as the
    // settings object lists only groups that hold something.
    const QStringList levels = key.split(u'/');
    // path[i] is the node of levels[i - 1], so the loop below can remove a node from its parent by
    // that name.
    std::vector<Node*> path{m_root.get()};
    for (qsizetype i = 0; i + 1 < levels.size(); ++i) {
        const auto child = path.back()->groups.find(levels[i]);
        if (child == path.back()->groups.end())
            return;
        path.push_back(child->second.get());
    }
    path.back()->removeValue(levels.back());
    path.back()->removeGroup(levels.back());
    // Climbs from the deepest node and stops at the first one that still holds something; the
    // root, at index 0, is never removed. For "A/B/x", removing x empties B, which goes from A,
    // and A goes from the root if B was all it held.
    for (size_t i = path.size() - 1; i > 0 && path[i]->empty(); --i)
        path[i - 1]->removeGroup(levels[static_cast<qsizetype>(i - 1)]);
}

}  // namespace plat
