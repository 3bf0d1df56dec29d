#include "SelectFormUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Characters of a text as the database counts them: a Chinese character takes two.
int textWidth(const QString& text)
{
    int n = 0;
    for (QChar c : text)
        n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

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
    DBGrid = new QTableView(this);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->verticalHeader()->setDefaultSectionSize(DBGrid->fontMetrics().height() + 6);
    Query_Select = new QSqlQueryModel(this);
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
    connect(DBGrid, &QTableView::doubleClicked, this, [this] {
        if (RecordCount() > 0)
            Confirm();
    });
}

TSelectForm::~TSelectForm() { CloseQuery(); }

void TSelectForm::OpenQuery(const QString& sql, const QVariantList& values)
{
    DBGrid->setModel(Query_Select);
    QSqlQuery query(QSqlDatabase::database(DataBaseName));
    query.setForwardOnly(false);
    if (!query.prepare(sql))
        throw EDBEngineError(query.lastError(), sql);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec())
        throw EDBEngineError(query.lastError(), sql);
    Query_Select->setQuery(std::move(query));
    while (Query_Select->canFetchMore())
        Query_Select->fetchMore();
    if (Query_Select->rowCount() > 0)
        DBGrid->setCurrentIndex(Query_Select->index(0, 0));
}

void TSelectForm::CloseQuery() { Query_Select->clear(); }

int TSelectForm::RecordCount() const { return Query_Select->rowCount(); }

void TSelectForm::SetFieldCaption(int field, const QString& caption)
{
    Query_Select->setHeaderData(field, Qt::Horizontal, caption);
}

int TSelectForm::CurrentRow() const
{
    const QModelIndex at = DBGrid->currentIndex();
    return at.isValid() ? at.row() : (RecordCount() > 0 ? 0 : -1);
}

QSqlRecord TSelectForm::CurrentRecord() const
{
    const int row = CurrentRow();
    return row >= 0 ? Query_Select->record(row) : QSqlRecord();
}

QList<int> TSelectForm::FieldDisplayWidths() const
{
    QList<int> widths;
    const QSqlQueryModel* model = Query_Select;
    const QSqlRecord shape = Query_Select->record();
    for (int f = 0; f < model->columnCount(); ++f) {
        int w = f < shape.count() ? shape.field(f).length() : 0;
        if (w <= 0) {
            // No declared width from the driver: the widest text shown, caption included.
            w = textWidth(model->headerData(f, Qt::Horizontal).toString());
            for (int r = 0; r < model->rowCount(); ++r)
                w = qMax(w, textWidth(VariantToText(model->data(model->index(r, f)))));
        }
        widths << qMax(w, 1);
    }
    return widths;
}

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
    for (int f = 0; f < widths.size(); ++f)
        DBGrid->setColumnWidth(f, qMax(1, widths[f]) * charWidth + 4);
    TPickDialog::showEvent(event);
    DBGrid->setFocus();
}

void TSelectForm::Button_OKClick() { Confirm(); }
