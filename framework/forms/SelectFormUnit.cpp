/*
 * Runs a caller's query in a modal grid and leaves the picked row as the query's current record.
 * The caller opens the query first, may then relabel fields, executes the dialog and reads
 * CurrentRecord or CurrentRow before the query is closed. Grid selection and record position are
 * kept in step by a signal handler, so the accessors read only the query. Column widths are worked
 * out when the window is shown, from the fields known at that moment.
 */
#include "SelectFormUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSqlField>
#include <QVBoxLayout>
#include <cmath>

namespace {

// nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives
// 4.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

} // namespace

TSelectForm::TSelectForm(QWidget* parent)
    : TPickDialog(parent)
{
    setWindowTitle(QStringLiteral("数据选择窗口"));
    resize(640, 420);
    SetKeyPreview(true);
    DataBaseName = QXDatabaseName;

    auto* outer = new QVBoxLayout(this);
    DBGrid = new TQXNDBGrid(this);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->HundredRows = true;
    Query_Select = new TQXQuery(this);
    // Giving a Qt view a model replaces its selection model, so the connection below has to come
    // after this call.
    DBGrid->SetQuery(Query_Select);
    // The grid's row is the record set's current row.
    connect(DBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Grid rows count from 0 and RecNo from 1; the comparison skips a move to the
                // record that is already current.
                if (current.isValid() && current.row() != Query_Select->RecNo() - 1)
                    Query_Select->SetRecNo(current.row() + 1);
            });
    outer->addWidget(DBGrid, 1);

    auto* buttons = new QHBoxLayout;
    Button_OK = new QPushButton(QStringLiteral("确认[F3]"), this);
    Button_Cancel = new QPushButton(QStringLiteral("关闭[F12]"), this);
    buttons->addStretch();
    buttons->addWidget(Button_OK);
    buttons->addSpacing(16);
    buttons->addWidget(Button_Cancel);
    outer->addLayout(buttons);
    NoAutoDefaults();

    connect(Button_OK, &QPushButton::clicked, this, &TSelectForm::Button_OKClick);
    connect(Button_Cancel, &QPushButton::clicked, this, &TPickDialog::reject);
    // A double click on an empty list must not confirm, as there is no row to take.
    connect(DBGrid, &QTableView::doubleClicked, this, [this] {
        if (RecordCount() > 0)
            Confirm();
    });
}

// Grid and query are child objects and still exist here; Qt deletes them after this body has run.
TSelectForm::~TSelectForm() { CloseQuery(); }

void TSelectForm::OpenQuery(const QString& sql, const QVariantList& values)
{
    Query_Select->Close();
    Query_Select->SetDatabaseName(DataBaseName);
    Query_Select->SetSql(sql, values);
    Query_Select->Open();
    // A pick list is short: all of it is read, so the count and the last row are there.
    Query_Select->FetchAll();
    // Goes through the row handler too; an empty result leaves no row chosen.
    if (Query_Select->RecordCount() > 0)
        DBGrid->setCurrentIndex(Query_Select->index(0, 0));
}

void TSelectForm::CloseQuery() { Query_Select->Close(); }

int TSelectForm::RecordCount() const { return Query_Select->RecordCount(); }

void TSelectForm::SetFieldCaption(int field, const QString& caption)
{
    if (field < 0 || field >= Query_Select->FieldCount())
        return;
    Query_Select->FieldInfo(field).DisplayLabel = caption;
    // The view reads header texts again only when told that they changed.
    emit Query_Select->headerDataChanged(Qt::Horizontal, field, field);
}

// 0-based, and -1 when RecNo is 0.
int TSelectForm::CurrentRow() const { return Query_Select->RecNo() - 1; }

QSqlRecord TSelectForm::CurrentRecord() const
{
    QSqlRecord record;
    if (CurrentRow() < 0)
        return record;
    for (int f = 0; f < Query_Select->FieldCount(); ++f) {
        QSqlField field(Query_Select->FieldInfo(f).Name);
        field.setValue(Query_Select->Value(f));
        record.append(field);
    }
    return record;
}

QList<int> TSelectForm::FieldDisplayWidths() const
{
    QList<int> widths;
    for (int f = 0; f < Query_Select->FieldCount(); ++f)
        widths << Query_Select->FieldInfo(f).DisplayWidth;
    return widths;
}

// Narrow sets grow evenly: 10, 20, 30 sum to 60, a = 42 / 3 - 1 = 13, giving 23, 33, 43. Wide sets
// shrink by steps, the widest columns most: 10, 40, 82 sum to 132, a = 30 / 3 - 1 = 9; 82 exceeds
// 8 * 9 and loses 27, 40 exceeds 3 * 9 and loses 9, 10 stays, giving 10, 31, 55. The target is
// approximate, and an empty list comes back as it is.
QList<int> TSelectForm::BalanceColumnWidths(const QList<int>& widths)
{
    const int n = int(widths.size());
    if (n == 0)
        return widths;
    int sum = 0;
    for (int w : widths)
        sum += w;
    QList<int> out;
    if (sum < 102) {
        const int a = roundHalfEven(double(102 - sum) / n - 1);
        for (int w : widths)
            out << w + a;
        return out;
    }
    const int a = roundHalfEven(double(sum - 102) / n - 1);
    for (int w : widths) {
        if (w > 10 * a)
            out << w - 4 * a;
        else if (w > 8 * a)
            out << w - 3 * a;
        else if (w > 6 * a)
            out << w - 2 * a;
        else if (w > 3 * a)
            out << w - a;
        else
            out << w;
    }
    return out;
}

bool TSelectForm::FormKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F3:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Button_OKClick();
        return true;
    case Qt::Key_F12:
        reject();
        return true;
    default:
        return false;
    }
}

void TSelectForm::showEvent(QShowEvent* event)
{
    const QList<int> widths = BalanceColumnWidths(FieldDisplayWidths());
    const int charWidth = DBGrid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Characters become pixels by the width of a digit plus 4: 20 characters at 7 pixels make 144.
    // A zero width still gets one character.
    for (int f = 0; f < widths.size(); ++f)
        DBGrid->SetColumnWidth(f, qMax(1, widths[f]) * charWidth + 4);
    TPickDialog::showEvent(event);
    DBGrid->setFocus();
}

// Makes no row check of its own, so after an OK on an empty list CurrentRecord answers an empty
// record.
void TSelectForm::Button_OKClick() { Confirm(); }
