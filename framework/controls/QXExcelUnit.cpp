/*
 * Writes an open data set to one sheet of an .xlsx workbook through libxlsxwriter: title cells, a
 * header row, the records and footer cells. ExportToExcel asks for a path, passes it to
 * WriteWorkbook and then offers to open the result; WriteWorkbook can also be called directly with
 * a known path. The field and cell kind of a column are settled once, and TWorkbookWriter turns
 * its values into cells by that kind. The save chooser, the file opener and the last used folder
 * are function-local statics, shared by the exporters of the whole program.
 */
#include "QXExcelUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "SchemaUnit.h"
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <xlsxwriter.h>

namespace {

// Replaces target with the finished file in one step; the file gets the
// permissions of the one it replaces, or the usual ones of a new file.
bool moveIntoPlace(const QString& finished, const QString& target)
{
    const QFileInfo old(target);
    // Set before the rename, so the target never appears with the owner-only rights that a
    // QTemporaryFile is created with.
    QFile::setPermissions(finished, old.exists() ? old.permissions()
                                                 : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                       QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    std::error_code error;
    // This replaces an existing target but can't cross file systems, so the caller keeps both
    // paths in one folder. The error_code overload reports failure as a value instead of throwing.
    std::filesystem::rename(std::filesystem::path(finished.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), error);
    return !error;
}

TExcelSaveChooser& saveChooser()
{
    static TExcelSaveChooser chooser;
    return chooser;
}

TExcelFileOpener& fileOpener()
{
    static TExcelFileOpener opener;
    return opener;
}

QString& lastFolder()
{
    static QString folder;
    return folder;
}

QString chooseFile(QWidget* parent, const QString& suggested)
{
    // A custom chooser replaces the dialog completely; as with the dialog, an empty answer ends
    // the export without a message.
    if (saveChooser())
        return saveChooser()(parent, suggested);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("保存Excel文件"), suggested,
                                        QStringLiteral("Excel文件 (*.xlsx)"));
}

bool openFile(const QString& path)
{
    if (fileOpener())
        return fileOpener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// How a column's values become cells. Skip leaves a cell unwritten; a number or date that can't be
// converted still ends up as text in Value.
enum class TCellKind { Text, Number, Date, DateTime, Skip };

bool isNumberType(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// SQLite hands date columns over as text; the catalogue and the window's
// column definitions still know them as dates.
TCellKind kindOfField(const TQXQuery& query, int index)
{
    // The type reported by the query wins, then the schema catalogue, then the first column
    // definition of the same name. A catalogue column that is no date doesn't end the search: a
    // definition of kind "D" can still make it one.
    const TQXFieldInfo& info = query.FieldInfo(index);
    if (isNumberType(info.Type))
        return TCellKind::Number;
    if (info.Type == QMetaType::QDate)
        return TCellKind::Date;
    if (info.Type == QMetaType::QDateTime)
        return TCellKind::DateTime;
    if (info.Type == QMetaType::QByteArray)
        return TCellKind::Skip;
    if (const TSchemaColumn* column = FindSchemaColumn(query.TableName().trimmed(), info.Name))
        if (column->type == TColumnType::Date)
            return TCellKind::Date;
    for (const TFieldsData& f : query.FieldsData())
        if (f.FieldName.compare(info.Name, Qt::CaseInsensitive) == 0)
            return f.Kind == QLatin1String("D") ? TCellKind::Date : TCellKind::Text;
    return TCellKind::Text;
}

// The old export's rule for when a cell gets the text format: long values, or
// values that would otherwise read as large numbers.
bool wantsTextFormat(const QString& value)
{
    // The limits count GBK bytes, in which a Chinese character takes two. "123456789" has 9 bytes
    // and no point, so it gets the text format; "12345.678" also has 9 but keeps the general one.
    // From 11 bytes on the point no longer matters.
    const int bytes = GbkByteLength(value);
    return bytes > 10 || (bytes > 8 && !value.contains(QLatin1Char('.')));
}

// Writes typed values to one sheet, with rows and columns counted from zero. The formats it adds
// belong to the book, so a writer must not be used once the book is closed or freed.
class TWorkbookWriter {
public:
    TWorkbookWriter(lxw_workbook* book, lxw_worksheet* sheet) : m_sheet(sheet)
    {
        m_textFormat = workbook_add_format(book);
        format_set_num_format(m_textFormat, "@");
        m_dateFormat = workbook_add_format(book);
        format_set_num_format(m_dateFormat, "yyyy-mm-dd");
        m_dateTimeFormat = workbook_add_format(book);
        format_set_num_format(m_dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    }

    // Every failure of a write ends the filling; what was written stays.
    void Text(int row, int col, const QString& value)
    {
        if (value.isEmpty())
            return;
        // The writer escapes control characters as "_xHHHH_" but leaves the user's own
        // "_xHHHH_" alone, which Excel would then read as one character: escape its underscore.
        static const QRegularExpression lookAlike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
        // The pattern matches just the underscore and looks ahead for the rest: "_x0041_" is
        // stored as "_x005F_x0041_" and shows as typed. The format test below measures the
        // unescaped value, so the added characters don't count towards its limits.
        QString stored = value;
        stored.replace(lookAlike, QStringLiteral("_x005F_"));
        const QByteArray utf8 = stored.toUtf8();
        check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), utf8.constData(),
                                     wantsTextFormat(value) ? m_textFormat : nullptr));
    }

    void Number(int row, int col, double value)
    {
        check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), value, nullptr));
    }

    void DateTime(int row, int col, const QDateTime& value, bool withTime)
    {
        lxw_datetime dt{};
        dt.year = value.date().year();
        dt.month = value.date().month();
        dt.day = value.date().day();
        if (withTime) {
            dt.hour = value.time().hour();
            dt.min = value.time().minute();
            // The library takes seconds as a fraction: 5 s and 250 ms become 5.25.
            dt.sec = value.time().second() + value.time().msec() / 1000.0;
        }
        check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(col), &dt,
                                       withTime ? m_dateTimeFormat : m_dateFormat));
    }

    void Value(int row, int col, const QVariant& value, TCellKind kind)
    {
        // Null values write no cell, so they stay blank instead of turning into zeros.
        if (!value.isValid() || value.isNull() || kind == TCellKind::Skip)
            return;
        switch (kind) {
        case TCellKind::Number: {
            bool ok = false;
            const double number = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                        : value.toDouble(&ok);
            if (ok)
                Number(row, col, number);
            else
                Text(row, col, VariantToText(value).trimmed());
            return;
        }
        case TCellKind::Date:
        case TCellKind::DateTime: {
            QDateTime when;
            if (value.typeId() == QMetaType::QDate)
                when = QDateTime(value.toDate(), QTime(0, 0));
            else if (value.typeId() == QMetaType::QDateTime)
                when = value.toDateTime();
            else {
                const QString text = value.toString().trimmed();
                // Text is read by position: ten characters of date, one separator, eight of time.
                // "2024-03-05T14:30:00" and "2024-03-05 14:30:00" give the same result; a time
                // that doesn't parse leaves midnight.
                const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
                if (day.isValid()) {
                    when = QDateTime(day, QTime(0, 0));
                    if (text.length() > 10) {
                        const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
                        if (time.isValid())
                            when.setTime(time);
                    }
                }
            }
            // Excel's day count starts in 1900, so earlier dates go in as text, as do unreadable
            // ones.
            if (!when.isValid() || when.date().year() < 1900) {
                Text(row, col, VariantToText(value).trimmed());
                return;
            }
            // A Date column still shows a time that isn't midnight: 2024-03-05 08:00 gets the long
            // format, 2024-03-05 00:00 the short one. A DateTime column shows the time in both
            // cases.
            const bool withTime = kind == TCellKind::DateTime || when.time() != QTime(0, 0);
            DateTime(row, col, when, withTime);
            return;
        }
        default:
            Text(row, col, VariantToText(value).trimmed());
        }
    }

private:
    static void check(lxw_error error)
    {
        // Throwing lets the first failed cell, for instance one beyond the sheet's last row, leave
        // the nested loops in WriteWorkbook at once.
        if (error != LXW_NO_ERROR)
            throw Exception(QString::fromUtf8(lxw_strerror(error)));
    }

    lxw_worksheet* m_sheet;
    lxw_format* m_textFormat;
    lxw_format* m_dateFormat;
    lxw_format* m_dateTimeFormat;
};

bool hasValue(const TExcelFieldName& item)
{
    // The value of a title or footer item sits in FieldName; a caption without a value shows
    // nothing.
    return !item.FieldName.isEmpty();
}

} // namespace

void SetExcelSaveChooser(TExcelSaveChooser chooser)
{
    saveChooser() = std::move(chooser);
}

void SetExcelFileOpener(TExcelFileOpener opener)
{
    fileOpener() = std::move(opener);
}

TQXExcel::TQXExcel(QObject* owner) : QObject(owner) {}

QString TQXExcel::SuggestedFileName(const QString& reportName)
{
    // Characters are replaced before leading dots are cut: "a/b" becomes "a_b", "..list" becomes
    // "list", and "..." ends up empty, which gives "_". The caller adds the extension.
    QString name = reportName.trimmed();
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // A leading dot would hide the file; dots alone name no file.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("_") : name;
}

bool TQXExcel::checkSource()
{
    // The QPointer turns null when the data set is destroyed. Active is tested before IsEmpty, so
    // a closed data set is reported as a missing source, not as missing data.
    if (!m_dataSet || !m_dataSet->Active()) {
        ShowWarning(QStringLiteral("没有数据源"));
        return false;
    }
    if (ReportName.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("没有报表名称"));
        return false;
    }
    if (m_dataSet->IsEmpty()) {
        ShowWarning(QStringLiteral("没有数据"));
        return false;
    }
    return true;
}

void TQXExcel::ExportToExcel(const TExcelFieldArray& columns, const TExcelFieldArray& titles,
                             const TExcelFieldArray& footers)
{
    // Checked before the dialog, so the user isn't asked for a path in vain. WriteWorkbook checks
    // again, as the data set may change while the dialog is open.
    if (!checkSource())
        return;
    QString folder = lastFolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QWidget* parentWindow = nullptr;
    if (auto* w = qobject_cast<QWidget*>(parent()))
        parentWindow = w->window();
    QString path = chooseFile(parentWindow, QDir(folder).filePath(SuggestedFileName(ReportName) + QStringLiteral(".xlsx")));
    if (path.isEmpty())
        return;
    // The ending is appended, not exchanged: "list.xls" becomes "list.xls.xlsx", while "LIST.XLSX"
    // stays as it is.
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // Stored before writing, so the next dialog starts in this folder even if the export fails.
    lastFolder() = QFileInfo(path).absolutePath();
    if (!WriteWorkbook(path, columns, titles, footers))
        return;
    if (AskYesNo(QStringLiteral("数据已导出到Excel文件") + QDir::toNativeSeparators(path) + QStringLiteral("，是否打开该文件"))
        && !openFile(path))
        ShowWarning(QStringLiteral("Excel文件不能打开：") + QDir::toNativeSeparators(path));
}

bool TQXExcel::WriteWorkbook(const QString& path, const TExcelFieldArray& columns, const TExcelFieldArray& titles,
                             const TExcelFieldArray& footers)
{
    if (!checkSource())
        return false;
    const QString nativePath = QDir::toNativeSeparators(path);
    // The book is written beside the chosen file and moved over it only when
    // complete, so a failure leaves an earlier file as it was.
    QTemporaryFile partFile(QFileInfo(path).absoluteDir().filePath(QStringLiteral(".xlsx-XXXXXX.part")));
    if (!partFile.open()) {
        ShowWarning(QStringLiteral("Excel文件不能写入：") + nativePath);
        return false;
    }
    // Opening created the file and reserved its unique name; libxlsxwriter opens the path itself.
    // partFile still deletes the file on the early returns below.
    partFile.close();
    const QString partPath = partFile.fileName();
    const QByteArray fileName = QFile::encodeName(partPath);
    lxw_workbook* book = workbook_new(fileName.constData());
    if (!book) {
        ShowWarning(QStringLiteral("Excel文件不能写入：") + nativePath);
        return false;
    }
    // The sheet takes the report name unchanged, so Excel's rules apply: at most 31 characters and
    // none of [ ] : * ? / \. A name like "a/b", which SuggestedFileName repairs for the file, is
    // refused here.
    const QByteArray sheetName = ReportName.toUtf8();
    lxw_worksheet* sheet = nullptr;
    if (workbook_validate_sheet_name(book, sheetName.constData()) == LXW_NO_ERROR)
        sheet = workbook_add_worksheet(book, sheetName.constData());
    if (!sheet) {
        // The file is written only on close: freeing the book leaves any file at the path as it was.
        lxw_workbook_free(book);
        ShowWarning(QStringLiteral("报表名称“") + ReportName + QStringLiteral("”不能用作Excel工作表的名称"));
        return false;
    }

    // Remembers a failure in the try block, so that control still reaches workbook_close, which
    // releases the book.
    bool filled = true;
    TQXQuery& query = *m_dataSet;
    try {
        TWorkbookWriter out(book, sheet);
        // Title block: a caption stands above its value; the header row comes
        // below the lowest title line, so neither overwrites the other.
        int headerRow = 0;
        // Item i stands in column i, and a skipped item leaves its column free. One captioned item
        // puts the header in row 2; values without captions put it in row 1, and no titles leave
        // it in row 0.
        for (int i = 0; i < titles.Length(); ++i) {
            const TExcelFieldName& item = titles[i];
            if (!hasValue(item))
                continue;
            if (!item.Caption.isEmpty()) {
                out.Text(0, i, item.Caption);
                out.Text(1, i, item.FieldName);
                headerRow = 2;
            } else {
                out.Text(0, i, item.FieldName);
                headerRow = qMax(headerRow, 1);
            }
        }
        const int shift = ID ? 1 : 0;
        if (ID)
            out.Text(headerRow, 0, QStringLiteral("序号"));
        for (int c = 0; c < columns.Length(); ++c)
            out.Text(headerRow, c + shift, columns[c].Caption);

        // The field of each column, looked up once.
        std::vector<int> fieldOf(size_t(qMax(0, columns.Length())), -1);
        // An index of -1 in fieldOf marks a column without a field: its caption is written, its
        // cells are not.
        std::vector<TCellKind> kindOf(fieldOf.size(), TCellKind::Text);
        for (int c = 0; c < columns.Length(); ++c) {
            const QString name = columns[c].FieldName.trimmed();
            if (name.isEmpty())
                continue;
            const int index = query.FieldIndex(name.toUpper());
            // An unknown field fails the whole export, and what is already in the sheet is dropped
            // with the temporary file.
            if (index < 0)
                throw Exception(QStringLiteral("Field '%1' not found").arg(name));
            fieldOf[size_t(c)] = index;
            kindOf[size_t(c)] = kindOfField(query, index);
        }

        query.FetchAll();
        // With the header in row 2, record r goes to row 3 + r.
        int row = headerRow + 1;
        const int count = query.RecordCount();
        for (int r = 0; r < count; ++r, ++row) {
            if (ID)
                out.Number(row, 0, r + 1);
            for (int c = 0; c < columns.Length(); ++c) {
                const int index = fieldOf[size_t(c)];
                if (index >= 0)
                    out.Value(row, c + shift, query.RowValue(r, index), kindOf[size_t(c)]);
            }
        }

        // The loop left row on the first line below the records. Footer i goes to column i + 1,
        // with or without the number column.
        for (int i = 0; i < footers.Length(); ++i) {
            const TExcelFieldName& item = footers[i];
            if (!hasValue(item))
                continue;
            if (!item.Caption.isEmpty()) {
                out.Text(row, i + 1, item.Caption);
                out.Text(row + 1, i + 1, item.FieldName);
            } else {
                out.Text(row, i + 1, item.FieldName);
            }
        }
    } catch (const std::exception&) {
        filled = false;
    }
    // The old export left the data set on its last record.
    if (query.Active() && !query.IsEmpty())
        query.Last();

    // Closing writes the file and frees the book, so it also has to run after a failed filling.
    // book and sheet must not be used after this.
    if (workbook_close(book) != LXW_NO_ERROR) {
        ShowWarning(QStringLiteral("Excel文件不能写入：") + nativePath);
        return false;
    }
    // The part file can be a readable workbook here and still lack records, so it is not moved;
    // partFile removes it on return.
    if (!filled) {
        ShowWarning(QStringLiteral("Excel打开过程发生错误"));
        return false;
    }
    if (!moveIntoPlace(partPath, path)) {
        ShowWarning(QStringLiteral("Excel文件不能写入：") + nativePath);
        return false;
    }
    // After the move the temporary name is no longer partFile's to delete. m_lastFile changes just
    // here, so a failed export keeps the path of the last complete one.
    partFile.setAutoRemove(false);
    m_lastFile = path;
    return true;
}
