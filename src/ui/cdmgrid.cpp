/*
 * Feeds a table view from a row source that may still be searching. reload resets the model to the
 * rows known so far and starts the timer if the search is unfinished; each tick then runs one
 * slice, announces the new rows and reports progress. shown_ changes only between Qt's begin and
 * end calls, so the view's row count never runs ahead of what it was told.
 */
#include "ui/cdmgrid.h"

#include <chrono>

#include "store/gridrows.h"

namespace rentora::ui {

namespace {

// One slice of the search between two turns of the event loop: short enough
// that input and painting are never held up for long.
constexpr std::chrono::milliseconds slicetime(8);

}  // namespace

cdmgrid::cdmgrid(gridrows& rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {
    // Interval 0 fires once the pending events are handled, so slices alternate with input and
    // painting.
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { slice(); });
}

void cdmgrid::reload() {
    timer_.stop();
    beginResetModel();
    shown_ = static_cast<int>(rows_.rows());
    endResetModel();
    if (!rows_.complete()) timer_.start();
    emit progress(static_cast<int>(rows_.progress() * 1000), rows_.complete());
}

void cdmgrid::stop() {
    // A call after the search has ended sends no further progress signal.
    if (!timer_.isActive()) return;
    timer_.stop();
    rows_.stop();
    emit progress(1000, true);
}

void cdmgrid::slice() {
    const bool done = rows_.more(slicetime);
    // The rows go in before the signal, so its listeners find the row count up to date.
    grow();
    if (done) timer_.stop();
    emit progress(static_cast<int>(rows_.progress() * 1000), done);
}

void cdmgrid::grow() {
    const int now = static_cast<int>(rows_.rows());
    if (now <= shown_) return;
    // Both ends are inclusive: with 40 rows shown and 55 found, rows 40 to 54 are inserted.
    beginInsertRows(QModelIndex(), shown_, now - 1);
    shown_ = now;
    endInsertRows();
}

int cdmgrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int cdmgrid::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.columns());
}

QVariant cdmgrid::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_) return {};
    const auto cell = rows_.cell(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column()));
    return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
}

QVariant cdmgrid::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    if (section < 0 || static_cast<std::size_t>(section) >= rows_.columns()) return {};
    return QString::fromStdString(rows_.header()[static_cast<std::size_t>(section)]);
}

}  // namespace rentora::ui
