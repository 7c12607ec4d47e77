#include "ui/cdmgrid.h"

#include "data/gridrows.h"

namespace rentora::ui {

cdmgrid::cdmgrid(const gridrows& rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {}

void cdmgrid::reload() {
    beginResetModel();
    endResetModel();
}

int cdmgrid::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.rows());
}

int cdmgrid::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.columns());
}

QVariant cdmgrid::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const auto cell = rows_.cell(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column()));
    return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
}

QVariant cdmgrid::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    if (section < 0 || static_cast<std::size_t>(section) >= rows_.columns()) return {};
    return QString::fromStdString(rows_.header()[static_cast<std::size_t>(section)]);
}

}  // namespace rentora::ui
