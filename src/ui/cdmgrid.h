#pragma once

#include <QAbstractTableModel>

namespace rentora {
class gridrows;
}

namespace rentora::ui {

// The result grid's rows as a table model: cells are read from the copied rows
// when the view paints them, so a large result builds no item per cell.
class cdmgrid : public QAbstractTableModel {
    Q_OBJECT
public:
    cdmgrid(const gridrows& rows, QObject* parent);

    // The rows were filled again.
    void reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const gridrows& rows_;
};

}  // namespace rentora::ui
