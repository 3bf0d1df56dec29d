// The users window's share of printing: the users list and its list preview.
#include "ListPrintUnit.h"
#include "OwnPrintFormUnit.h"
#include "QXFileUnit.h"
#include "QXPageControlUnit.h"
#include "QXQueryUnit.h"
#include "UserFormUnit.h"
#include <QDate>
#include <QPushButton>
#include <QToolButton>

namespace {

const QString UserListTitle = QStringLiteral("用户列表");
constexpr int UserLinesPerPage = 38;

// Printout and Excel export share one table of fields but have a caption each, since the two
// differ for CREATE_DATE. The order of the rows is the order of the columns in both.
struct TUserColumn {
    const char* Field;
    const char* Caption;     // printed
    const char* ExcelCaption;
    int Width;
};
const TUserColumn UserColumns[] = {
    {"USE_ID", "用户编号", "用户编号", 2},   {"USE_NAME", "用户姓名", "用户姓名", 3},
    {"STOP_RIGHT", "用户状态", "用户状态", 2}, {"NOTE", "备注", "备注", 5},
    {"CREATE_DATE", "注册日期", "建档日期", 2},
};

} // namespace

TListPrintout TUserForm::UserListPrintout()
{
    TListPrintout list;
    list.Title = UserListTitle;
    list.PrintDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    list.LinesPerPage = UserLinesPerPage;
    list.FillPage = true;
    list.Footer = TListPrintout::TFooter::Pages;
    SetListFonts(list, LanguageCode);
    // The positions are looked up once for all rows. A field the query lacks gives -1 and prints
    // as an empty cell, so the texts of a row stay under their captions.
    QList<int> fields;
    for (const TUserColumn& c : UserColumns) {
        list.Columns.append({QString::fromUtf8(c.Caption), c.Width, Qt::AlignLeft});
        fields << Query->FieldIndex(QString::fromLatin1(c.Field));
    }
    // A closed query gives a printout with title and columns but no rows.
    if (!Query->Active())
        return list;
    // All rows are fetched before the count is read, so that the list covers the whole result.
    Query->FetchAll();
    for (int r = 0; r < Query->RecordCount(); ++r) {
        QStringList texts;
        for (int f : fields)
            texts << (f < 0 ? QString() : TQXQuery::FieldText(Query->RowValue(r, f), Query->FieldInfo(f).Type));
        list.Rows << texts;
    }
    return list;
}

void TUserForm::RepUserPreview(const TListPrintout& list)
{
    // The preview prints the texts already collected in list, but its Excel export reads Query
    // itself through the fields set below. The export therefore needs the query to be there as
    // long as the preview is, and the preview is created with this form as its parent.
    auto* preview = new TPrevForm(list, this);
    preview->ExcelNumbered = true;
    preview->Button_Excel->setVisible(true);
    preview->QXExcel->SetDataSet(Query);
    preview->QXExcel->ReportName = list.Title;
    TExcelFieldArray fields;
    for (const TUserColumn& c : UserColumns)
        fields.Append({QString::fromLatin1(c.Field), QString(), QString::fromUtf8(c.ExcelCaption)});
    preview->ExcelFields = fields;
    preview->showMaximized();
}

void TUserForm::button_printClick(QObject*)
{
    // Only the users page has a list to print.
    if (PageControl1->currentIndex() != UserPage)
        return;
    RepUserPreview(UserListPrintout());
}
