/*
 * Opens a workbook as a table and drives the walk over its rows, leaving the parsing to the reader
 * that OpenSheetReader picks by the file's first bytes. First resets the position, has Rewind
 * restart the source and goes on to Next, which has ReadRow fill one reused row of cells.
 * SetHeader fixes the column count that sizes this row, so a derived reader has to call it before
 * rows are read.
 */
#include "SheetReaderUnit.h"
#include "XlsReaderUnit.h"
#include "XlsxReaderUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

const TSheetCell& TSheetReader::Cell(int column) const
{
    static const TSheetCell empty;
    return column >= 0 && column < m_cells.size() ? m_cells.at(column) : empty;
}

bool TSheetReader::First()
{
    m_rowIndex = -1;
    m_atEnd = true;
    m_cells.clear();
    if (!Rewind())
        return false;
    return Next();
}

bool TSheetReader::Next()
{
    // A set m_error stops the walk just as the last row does; callers tell the two apart through
    // Error().
    if (m_rowIndex + 1 >= m_rowCount || !m_error.isEmpty()) {
        m_rowIndex = m_rowCount;
        m_atEnd = true;
        m_cells.clear();
        return false;
    }
    ++m_rowIndex;
    // The cells still hold the previous row here, so ReadRow must overwrite each one, missing
    // cells included, or old values would show through.
    if (m_cells.size() != ColumnCount())
        m_cells.resize(ColumnCount());
    if (!ReadRow(m_rowIndex, m_cells)) {
        m_atEnd = true;
        m_cells.clear();
        return false;
    }
    m_atEnd = false;
    return true;
}

void TSheetReader::SetHeader(const QVector<TSheetCell>& headerCells, int columnCount)
{
    m_columnNames.clear();
    QSet<QString> used;
    QStringList names;
    for (int c = 0; c < columnCount; ++c) {
        QString name = c < headerCells.size() ? headerCells.at(c).Text().trimmed() : QString();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(c + 1);
        names << name;
    }
    // Generated names are reserved first, so a later "F3" header does not take column 3's.
    for (const QString& name : names)
        used.insert(name);
    QSet<QString> given;
    for (const QString& name : names) {
        QString unique = name;
        // The first bearer of a name keeps it, and a suffix must avoid every header's name, also
        // later ones: "A", "A", "A1" become "A", "A2", "A1".
        if (given.contains(unique)) {
            for (int k = 1;; ++k) {
                unique = name + QString::number(k);
                if (!used.contains(unique))
                    break;
            }
            used.insert(unique);
        }
        given.insert(unique);
        m_columnNames << unique;
    }
}

QString SheetOpenErrorText(const QString& path)
{
    return QStringLiteral("Excel文件:") + path + QStringLiteral("\r\n该文件打开过程发生错误,数据不能导入");
}

TSheetOpenResult OpenSheetReader(const QString& path)
{
    TSheetOpenResult result;
    auto refuse = [&](const QString& reason) {
        result.Reader.reset();
        result.Message = SheetOpenErrorText(path);
        result.Reason = reason;
        return std::move(result);
    };
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("the file cannot be read"));
    if (file.size() > SheetLimits::MaxFileBytes)
        return refuse(QStringLiteral("the file is too large"));
    const QByteArray head = file.read(8);
    // Closed here because the chosen reader is given the path, not this handle.
    file.close();
    static const QByteArray compoundMark("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    QString reason;
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        result.Reader = OpenXlsxReader(path, &reason);
    else if (head == compoundMark)
        result.Reader = OpenXlsReader(path, &reason);
    else
        reason = QStringLiteral("neither a zip nor a compound file");
    if (!result.Reader)
        return refuse(reason);
    return result;
}
