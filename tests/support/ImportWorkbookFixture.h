/*
 * Turns rows of variants into a workbook on disk, choosing the writer by the file's suffix. The
 * .xlsx is built in this process, while the .xls rows go through a JSON file to a Python script.
 * Both place cells by their position in the row, so a null leaves a gap and later cells keep their
 * columns. A false return means no usable workbook was made.
 */
#pragma once
// Workbooks for the import tests: rows of cells written as a real .xlsx
// (libxlsxwriter) or a real .xls (python3-xlwt). The first row is the header.
// A QString cell is a text, a double or int a number, a QDate a date cell
// (format yyyy-mm-dd), a null QVariant no cell at all.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <xlsxwriter.h>

namespace ImportWorkbook {

using TRows = QList<QVariantList>;

inline bool WriteXlsx(const QString& path, const TRows& rows)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    // A workbook stores a date as a plain number; the format is what marks the cell as a date.
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            // Only the cell is skipped, c still moves on: {"a", null, 3} fills columns A and C.
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::QDate) {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &dt, dateFormat);
            } else if (v.typeId() == QMetaType::QString) {
                // Text stays text even when it is all digits, so "001" keeps its zeros.
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
            } else {
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
            }
        }
    }
    // The file is written here and wb is freed, so wb must not be used afterwards. A path that
    // can't be written shows up in this result.
    return workbook_close(wb) == LXW_NO_ERROR;
}

inline bool WriteXls(const QString& path, const TRows& rows)
{
    // JSON has no date type, so a date travels as ["D", "2024-03-05"]; the script knows it by
    // being a list and reads the second element. A null is kept as an element to hold its column.
    QJsonArray data;
    for (const QVariantList& row : rows) {
        QJsonArray cells;
        for (const QVariant& v : row) {
            if (v.isNull())
                cells.append(QJsonValue());
            else if (v.typeId() == QMetaType::QDate)
                cells.append(QJsonArray{QStringLiteral("D"), v.toDate().toString(Qt::ISODate)});
            else if (v.typeId() == QMetaType::QString)
                cells.append(v.toString());
            else
                cells.append(v.toDouble());
        }
        data.append(cells);
    }
    // Lies beside the workbook, as in a.xls.json, and stays there afterwards.
    const QString json = path + QStringLiteral(".json");
    QFile f(json);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(data).toJson());
    // Closed so that the data is flushed before Python opens the file.
    f.close();
    const char* script = R"PY(
import sys, json, datetime, xlwt
rows = json.load(open(sys.argv[1], encoding='utf-8'))
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Sheet1')
date = xlwt.XFStyle(); date.num_format_str = 'yyyy-mm-dd'
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v is None: continue
        if isinstance(v, list): ws.write(r, c, datetime.datetime.strptime(v[1], '%Y-%m-%d'), date)
        else: ws.write(r, c, v)
wb.save(sys.argv[2])
)PY";
    QProcess p;
    // With -c, the arguments after the script start at sys.argv[1]: the JSON first, then the
    // workbook.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), json, path});
    // False also when Python can't start or takes over 60 seconds; the exit code counts only after
    // a finish.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("xlwt: %s", p.readAllStandardError().constData());
        return false;
    }
    return QFile::exists(path);
}

inline bool Write(const QString& path, const TRows& rows)
{
    // "a.xlsx" doesn't end in ".xls", so it goes to WriteXlsx, as does any other suffix, ".XLS"
    // included.
    return path.endsWith(QLatin1String(".xls")) ? WriteXls(path, rows) : WriteXlsx(path, rows);
}

} // namespace ImportWorkbook
