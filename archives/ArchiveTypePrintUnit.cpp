// The archive type window's share of printing: the type list built in memory, its
// two printouts and their list preview.
#include "ArchiveTypeFormUnit.h"
#include "ListPrintUnit.h"
#include "OwnPrintFormUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "SelectItemFormUnit.h"
#include "SysRoutinesUnit.h"
#include <QDate>
#include <QSqlQuery>
#include <QToolButton>

namespace {

const QString ListTitle = QStringLiteral("档案类别列表");
constexpr int TypeLinesPerPage = 35;
const QString Step = QStringLiteral("  ");

// The blanks after "k." that line up the names of siblings numbered up to a width of digits.
QString alignment(int k, int digits)
{
    // With 120 siblings the width is 3: number 7 gets two blanks, 45 gets one and 120 none. With
    // 12 siblings, 3 gets one blank and 12 none.
    if (digits == 2)
        return k < 10 ? QStringLiteral(" ") : QString();
    if (digits == 3)
        return k < 10 ? QStringLiteral("  ") : k < 100 ? QStringLiteral(" ") : QString();
    return QString();
}

} // namespace

void TArchiveTypeForm::clearPrintList()
{
    // The statement supplies the columns of the list; it asks for order number 0, while listed
    // rows are numbered from 1. ListTypesForPrint only appends, so this has to run before each new
    // listing.
    QyPrint->Close();
    QyPrint->SetSql(QStringLiteral("SELECT  *  FROM  QX_ARCHIVE_NODE_NAME_TABLE WHERE ORDER_ID = ?"), {0});
    QyPrint->Open();
    m_printRow = 0;
}

// Walks the subtree depth first, writing a type before the types below it. If A has the child A1
// and is followed by B, the numbered rows read "1.A", "1.A1" indented by one step, and "2.B",
// while m_printRow counts them 1, 2, 3.
void TArchiveTypeForm::ListTypesForPrint(const QString& indent, bool numbered, int listNumber, const QString& note,
                                         const QString& parentId, const QString& name)
{
    const auto append = [this](const QString& text, const QString& rowNote) {
        try {
            QyPrint->Append();
            QyPrint->SetValue(QStringLiteral("ORDER_ID"), ++m_printRow);
            QyPrint->SetValue(QStringLiteral("NODE_NAME"), text);
            QyPrint->SetValue(QStringLiteral("NOTE"), rowNote);
            QyPrint->Post();
        } catch (...) {
            // A row refused on posting is cancelled and its number given back, so the next row
            // takes that number and the listing goes on.
            --m_printRow;
            if (QyPrint->InEditOrInsert())
                QyPrint->Cancel();
        }
    };
    if (!name.isEmpty()) {
        // Set one lower because append counts up first: a listNumber of 1 gives the named type row
        // 1. Without a name, listNumber has no effect and the running count continues, which the
        // recursion relies on.
        m_printRow = listNumber - 1;
        append(name, note);
    }
    struct TChild {
        QString Id, Name, Note;
    };
    // The children are read completely and the statement is closed before the recursion, so that
    // no cursor stays open for each level.
    QList<TChild> children;
    {
        QSqlQuery q = OpenSqlOnDatabase(
            QXDatabaseName,
            QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,NOTE,ORDER_ID FROM QX_ARCHIVE_TYPE_TABLE "
                           "WHERE PRIOR_ID = ? ORDER BY ORDER_ID"),
            {parentId});
        while (q.next())
            children.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    }
    // The width comes from the number of siblings, not from the whole list: 9 children give 1, 10
    // give 2.
    const int digits = int(QString::number(children.size()).size());
    for (int k = 1; k <= children.size(); ++k) {
        const TChild& child = children[k - 1];
        QString prefix = indent;
        if (numbered)
            prefix += QString::number(k) + QLatin1Char('.') + alignment(k, digits);
        append(prefix + child.Name, child.Note);
        ListTypesForPrint(indent + Step, numbered, 0, QString(), child.Id, QString());
    }
}

TListPrintout TArchiveTypeForm::TypeListPrintout(bool numbered)
{
    TListPrintout list;
    list.Title = ListTitle;
    list.Company = CurrentCompanyName;
    list.PrintDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    list.LinesPerPage = TypeLinesPerPage;
    list.FillPage = true;
    list.Footer = TListPrintout::TFooter::TotalOnly;
    SetListFonts(list, LanguageCode);
    // A numbered list carries its numbers inside the names, so the running number gets a column
    // only in the plain one. The rows below must follow the same condition, or texts and columns
    // would no longer match.
    if (!numbered)
        list.Columns.append({QStringLiteral("序号"), 1, Qt::AlignRight});
    list.Columns.append({QStringLiteral("档案类别"), 5, Qt::AlignLeft});
    list.Columns.append({QStringLiteral("备注"), 4, Qt::AlignLeft});
    const int order = QyPrint->FieldIndex(QStringLiteral("ORDER_ID"));
    const int node = QyPrint->FieldIndex(QStringLiteral("NODE_NAME"));
    const int note = QyPrint->FieldIndex(QStringLiteral("NOTE"));
    for (int r = 0; r < QyPrint->RecordCount(); ++r) {
        QStringList texts;
        if (!numbered)
            texts << QyPrint->RowValue(r, order).toString();
        texts << QyPrint->RowValue(r, node).toString() << QyPrint->RowValue(r, note).toString();
        list.Rows << texts;
    }
    return list;
}

void TArchiveTypeForm::button_printClick(QObject*)
{
    if (!SelectedNode) {
        ShowWarning(QStringLiteral("必须选择一个节点"));
        return;
    }
    const int choice = ChooseOneOfTwo(QStringLiteral("不打印序号"), QStringLiteral("打印序号"),
                                      QStringLiteral("打印选择窗口"));
    if (choice == 0)
        return;
    const bool numbered = choice == 1;
    clearPrintList();
    // The root is no row of the list: without a name, its children start unindented. A chosen type
    // becomes the first row, and its children start one step in.
    if (SelectedTypeId == RootTypeId) {
        ListTypesForPrint(QString(), numbered, 1, QString(), RootTypeId, QString());
    } else {
        QSqlQuery q = OpenSqlOnDatabase(
            QXDatabaseName, QStringLiteral("SELECT ARCHIVE_TYPE_NAME,NOTE FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?"),
            {SelectedTypeId});
        const bool found = q.next();
        // If the type's row can no longer be read, the name known to the tree heads the list and
        // the note stays empty.
        const QString name = found ? q.value(0).toString() : QXTreeView->GetNodeName(SelectedNode);
        const QString note = found ? q.value(1).toString() : QString();
        q.finish();
        ListTypesForPrint(Step, numbered, 1, note, SelectedTypeId, name);
    }
    if (QyPrint->IsEmpty()) {
        ShowWarning(QStringLiteral("没有数据"));
        return;
    }
    auto* preview = new TPrevForm(TypeListPrintout(numbered), this);
    preview->ExcelNumbered = !numbered;
    preview->Button_Excel->setVisible(true);
    // The export reads QyPrint itself, whereas the preview has its own copy of the texts. QyPrint
    // therefore has to keep these rows as long as the export may be used.
    preview->QXExcel->SetDataSet(QyPrint);
    preview->QXExcel->ReportName = ListTitle;
    preview->ExcelFields = TExcelFieldArray{{QStringLiteral("NODE_NAME"), QString(), QStringLiteral("档案类别")},
                                            {QStringLiteral("NOTE"), QString(), QStringLiteral("备注")}};
    preview->showMaximized();
}
