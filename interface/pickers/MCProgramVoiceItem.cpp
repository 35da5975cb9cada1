#include "interface/pickers/MCProgramVoiceItem.h"

namespace {

bool isText(int column, int role)
{
    return column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole);
}

bool isImage(int column, int role)
{
    return column == 0 && role == Qt::DecorationRole;
}

}  // namespace

MCProgramVoiceItem::MCProgramVoiceItem(const QString& text, const QIcon& icon, std::unique_ptr<MCProgramEntry> entry)
    : QTreeWidgetItem(kType), m_text(text), m_icon(icon), m_entry(std::move(entry))
{
    // A voice holds nothing: the view's Expand All marks every item that may hold something as
    // open, each with an index the model keeps up to date until Collapse All drops them again.
    setFlags(flags() | Qt::ItemNeverHasChildren);
}

MCProgramVoiceItem::~MCProgramVoiceItem() = default;

QVariant MCProgramVoiceItem::data(int column, int role) const
{
    if (isText(column, role))
        return m_text;
    if (isImage(column, role))
        return m_icon;
    return QTreeWidgetItem::data(column, role);
}

void MCProgramVoiceItem::setData(int column, int role, const QVariant& value)
{
    if (isText(column, role)) {
        m_text = value.toString();
    } else if (isImage(column, role)) {
        m_icon = value.value<QIcon>();
    } else {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    emitDataChanged();
}

MCProgramEntry* MCProgramVoiceItem::entryOf(const QTreeWidgetItem* item)
{
    return item && item->type() == kType ? static_cast<const MCProgramVoiceItem*>(item)->entry() : nullptr;
}
