#pragma once

#include <QAbstractTableModel>
#include <QTimer>

namespace rentora {
class gridrows;
}

namespace rentora::ui {

// The result grid's rows as a table model over the logic's gridrows: a cell is
// read from the file when the view paints it, and the rows of a large result
// are found in slices between turns of the event loop, shown as they come.
class cdmgrid : public QAbstractTableModel {
    Q_OBJECT
public:
    cdmgrid(gridrows& rows, QObject* parent);

    // The rows were filled again: shows what is found so far and goes on finding.
    void reload();
    // Stops finding rows; those found stay.
    void stop();
    bool finding() const { return timer_.isActive(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // How far the search has come, 0 to 1000; `done` once it has ended.
    void progress(int permille, bool done);

private:
    void slice();
    void grow();

    gridrows& rows_;
    int shown_ = 0;  // the rows the view has been told of
    QTimer timer_;
};

}  // namespace rentora::ui
