/*
 * Holds the editor's list-box rows as a vector of QString and shows them to Qt views as a flat
 * list whose rows have no children. insert, remove and clear change the vector only between the
 * matching begin and end notifications, so an attached view keeps its rows and selection in step
 * with the vector.
 */
#include "rack/rackplayer/PlayListModel.h"

#include <iterator>

namespace rack {

int PlayListModel::rowCount(const QModelIndex& parent) const
{
    // A list has only top-level rows, so any valid parent reports none.
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant PlayListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return m_names[size_t(index.row())];
}

Qt::ItemFlags PlayListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void PlayListModel::insert(int row, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    const int count = rowCount();
    // A negative row or one past the count appends; with 3 rows, row 7 gives at = 3.
    const int at = row < 0 || row > count ? count : row;
    std::vector<QString> run;
    run.reserve(names.size());
    for (const std::string& name : names)
        run.push_back(QString::fromStdString(name));
    // The rows are announced before the vector changes; at 2 with three names announces rows 2 to
    // 4.
    beginInsertRows({}, at, at + int(run.size()) - 1);
    m_names.insert(m_names.begin() + at, std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
    endInsertRows();
}

void PlayListModel::remove(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_names.erase(m_names.begin() + row);
    endRemoveRows();
}

void PlayListModel::clear()
{
    beginResetModel();
    m_names.clear();
    endResetModel();
}

}  // namespace rack
