// The table the sheet benchmarks read: a header row, then texts from a pool,
// numbers and dates in a Chinese date format, as an .xlsx written by
// libxlsxwriter. One definition so that their figures compare.
#pragma once

#include <QFile>
#include <QString>
#include <xlsxwriter.h>

namespace QxBench {

constexpr int TableColumns = 20;
constexpr int TableStringPool = 2000;

inline bool MakeTableXlsx(const QString& path, int rows)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "数据");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    for (int c = 0; c < TableColumns; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), QStringLiteral("字段%1").arg(c + 1).toUtf8().constData(), nullptr);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < TableColumns; ++c) {
            switch (c % 4) {
            case 0:
            case 1:
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c),
                                       QStringLiteral("档案题名%1").arg((r * 7 + c) % TableStringPool).toUtf8().constData(), nullptr);
                break;
            case 2:
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), r * 1.25 + c, nullptr);
                break;
            default:
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), 36526 + (r + c) % 9000, date);
                break;
            }
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace QxBench
