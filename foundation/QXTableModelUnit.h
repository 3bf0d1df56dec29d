#pragma once
// TQXTableModel: a record set as the grids see it, a table model over the rows
// held, with the row being added or edited shown from its edit buffer. Asking
// for more rows reads the next block. TQXQuery derives from it, so the grids
// are given the record set itself.
#include "QXRowSetUnit.h"
#include <QAbstractTableModel>

class TQXTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The grids read the field name of a column through this role.
    static constexpr int FieldNameRole = Qt::UserRole + 1;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

protected:
    explicit TQXTableModel(QObject* owner) : QAbstractTableModel(owner) {}

    // What the model asks of the record set behind it.
    virtual const TQXRowSet& ModelRows() const = 0;
    // The row shown from the edit buffer (-1 when none) and the buffer's values.
    virtual int EditedRow() const = 0;
    virtual QVariant EditedValue(int field) const = 0;
    virtual void SetEditedValue(int field, const QVariant& value) = 0;
    virtual void FetchMoreRows() = 0;

private:
    QVariant shownValue(int row, int field) const;
};
