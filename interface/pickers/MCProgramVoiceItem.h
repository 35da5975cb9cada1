#pragma once

#include "interface/InterfaceExport.h"

#include "interface/pickers/MCProgramEntry.h"

#include <QIcon>
#include <QString>
#include <QTreeWidgetItem>

#include <memory>

// A voice of the program tree, holding its entry, text and image itself: the entry goes with the
// item and needs no look-up beside the tree, and the item makes none of the lists an item keeps
// its data in, a few allocations fewer to make and free for each of a large file's voices.
class INTERFACE_API MCProgramVoiceItem : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    MCProgramVoiceItem(const QString& text, const QIcon& icon, std::unique_ptr<MCProgramEntry> entry);
    ~MCProgramVoiceItem() override;

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

    MCProgramEntry* entry() const { return m_entry.get(); }
    // The entry of a voice item; null for any other item.
    static MCProgramEntry* entryOf(const QTreeWidgetItem* item);

private:
    QString m_text;
    QIcon m_icon;
    std::unique_ptr<MCProgramEntry> m_entry;
};
