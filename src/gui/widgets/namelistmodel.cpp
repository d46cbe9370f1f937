/*
 * Serves names to a view by row number: either row n is name n, or rows_ maps it to a name's
 * index, as all_ tells.
 */
#include "namelistmodel.h"

void NameListModel::showAll(std::shared_ptr<const NameList> names) {
    beginResetModel();
    names_ = std::move(names);
    rows_.clear();
    // clear() alone would keep the memory of a long selection.
    rows_.shrink_to_fit();
    all_ = true;
    endResetModel();
}

void NameListModel::show(std::shared_ptr<const NameList> names, std::vector<std::uint32_t> rows) {
    beginResetModel();
    names_ = std::move(names);
    rows_ = std::move(rows);
    all_ = false;
    endResetModel();
}

void NameListModel::clear() {
    // Null names make rowCount() 0, so data() returns before it reads them.
    show(nullptr, {});
}

int NameListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !names_)
        return 0;
    return static_cast<int>(all_ ? names_->size() : rows_.size());
}

QVariant NameListModel::data(const QModelIndex& index, int role) const {
    if (!names_ || index.row() < 0 || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    // With rows_ {7, 2}, row 1 shows name 2.
    return names_->text(all_ ? row : rows_[row]);
}
