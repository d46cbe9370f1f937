#pragma once

#include "namelist.h"

#include <QAbstractListModel>
#include <cstdint>
#include <memory>
#include <vector>

// A list of names as a model: a row for each name shown, its text made only
// when a view asks for it. A million names cost their one buffer and, when
// some are shown, four bytes each, where a list of items would cost two
// objects each, made and freed one by one.
class NameListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Every name of `names`, in order.
    void showAll(std::shared_ptr<const NameList> names);
    // The names at `rows` of `names`, in that order.
    void show(std::shared_ptr<const NameList> names, std::vector<std::uint32_t> rows);
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const NameList> names_;
    std::vector<std::uint32_t> rows_;
    bool all_ = false;
};
