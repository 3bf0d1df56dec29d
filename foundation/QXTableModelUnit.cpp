// TQXTableModel: the rows of a record set as a table model for the grids.
#include "QXTableModelUnit.h"

namespace {

// data() aligns these types right; any type not listed, dates and text among them, goes left.
bool isNumericType(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

// The row being edited is answered from EditedValue, the others from the row set. Indexes out of
// range give an invalid QVariant.
QVariant TQXTableModel::shownValue(int row, int field) const
{
    const TQXRowSet& rows = ModelRows();
    if (row < 0 || row >= rows.RowCount() || field < 0 || field >= rows.FieldCount())
        return QVariant();
    if (row == EditedRow())
        return EditedValue(field);
    return rows.Value(row, field);
}

int TQXTableModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no rows; Qt expects this of table models.
    return parent.isValid() ? 0 : ModelRows().RowCount();
}

int TQXTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ModelRows().FieldCount();
}

QVariant TQXTableModel::data(const QModelIndex& index, int role) const
{
    const TQXRowSet& rows = ModelRows();
    if (!index.isValid() || index.row() >= rows.RowCount() || index.column() >= rows.FieldCount())
        return QVariant();
    const TQXFieldInfo& field = rows.FieldInfo(index.column());
    // A row of a long list not held is not read while a grid paints: it is
    // read once the painting is over, and shown then.
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && !rows.Held(index.row())) {
        // A load is queued only if Want answers true. The value stays empty for now, while
        // alignment and field name are still answered below, as they need no row.
        if (rows.Want(index.row())) {
            auto* self = const_cast<TQXTableModel*>(this);
            // data() is const but loading needs the non-const row set, hence the cast. With the
            // model as context, Qt discards the queued call if the model is destroyed first.
            QMetaObject::invokeMethod(self, [self] { self->ModelRows().LoadWanted(); }, Qt::QueuedConnection);
        }
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        return TQXRowSet::FieldText(shownValue(index.row(), index.column()), field.Type);
    case Qt::EditRole:
        return shownValue(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return isNumericType(field.Type) ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    case FieldNameRole:
        return field.Name;
    default:
        return QVariant();
    }
}

bool TQXTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags() grants editing to the edited row alone, which is why the row number need not be
    // passed on to SetEditedValue.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    SetEditedValue(index.column(), value);
    return true;
}

QVariant TQXTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers count from 1, so section 0 shows 1, and no row is consulted for them.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    const TQXRowSet& rows = ModelRows();
    if (section < 0 || section >= rows.FieldCount())
        return QVariant();
    const TQXFieldInfo& field = rows.FieldInfo(section);
    if (role == Qt::DisplayRole)
        return field.DisplayLabel;
    if (role == FieldNameRole)
        return field.Name;
    return QVariant();
}

Qt::ItemFlags TQXTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.row() == EditedRow())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TQXTableModel::canFetchMore(const QModelIndex& parent) const
{
    // Fetching applies to the top level only; a valid parent is a cell and has nothing to load.
    return !parent.isValid() && ModelRows().CanReadMore();
}

void TQXTableModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        FetchMoreRows();
}
