#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace plat {

// The names a settings file holds, as a tree of groups with their values' names, so that
// finding a group or value without regard to case looks at one group's names instead of
// listing the whole file. Built from the file's keys ("Group/Sub/name") as the settings object
// read them, and told of every value set or removed since.
//
// Names are kept as stored; a name looked up matches its stored spelling exactly, else the
// first stored spelling (in the settings object's order) that differs from it only in case.
class SettingsTree {
public:
    explicit SettingsTree(const QStringList& keys);
    ~SettingsTree();
    SettingsTree(const SettingsTree&) = delete;
    SettingsTree& operator=(const SettingsTree&) = delete;

    // The stored path of the group of the given levels; when a level is missing, the path
    // with the caller's spelling from there on if create is set, else nothing.
    std::optional<QString> group(const QStringList& levels, bool create) const;
    // The stored spelling of a value's name in a stored group path, or nothing.
    std::optional<QString> value(const QString& group, const QString& name) const;

    // The names of a stored group's values and subsections, in the settings object's order.
    QStringList valueNames(const QString& group) const;
    QStringList groupNames(const QString& group) const;

    // A value stored under a key ("Group/Sub/name"), and a value or group removed.
    void add(const QString& key);
    void remove(const QString& key);

private:
    struct Node;
    // The node of a stored group path, or null.
    Node* find(const QString& group) const;

    std::unique_ptr<Node> m_root;
};

}  // namespace plat
