#pragma once

#include "rack/rackplayer/RackCoreExport.h"

#include <QAbstractListModel>
#include <QString>

#include <string>
#include <vector>

namespace rack {

// The rows of the play-list editor's list box: the whole names of the list being edited, in
// its order. A run of names goes in with one insertion, so adding files costs in proportion
// to the list and the run wherever in the list they go.
class RACKCORE_API PlayListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Inserts the names in their order in front of row; at the end from the row count on or
    // for a negative row.
    void insert(int row, const std::vector<std::string>& names);
    // Removes the row (nothing when there is none).
    void remove(int row);
    void clear();

private:
    std::vector<QString> m_names;
};

}  // namespace rack
