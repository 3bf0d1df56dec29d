#pragma once
// Reads back the first sheet of an .xlsx file straight from its XML parts, so
// that a test sees each cell as the spreadsheet program will: its type, its
// value (shared strings resolved) and its number format.
#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>
#include <minizip/unzip.h>

namespace QxTest {

struct TXlsxCell {
    QString Type;   // "s" shared string, "n" number, "str", "inlineStr", "b"
    QString Value;  // the string itself, or the number's text
    QString Format; // the number format code ("@", "yyyy-mm-dd", "" for General)
};

struct TXlsxSheet {
    bool Ok = false;
    QString Error;
    QString SheetName;
    QHash<QString, TXlsxCell> Cells; // by reference, "A1"
    bool Has(const QString& ref) const { return Cells.contains(ref); }
    TXlsxCell At(const QString& ref) const { return Cells.value(ref); }
};

inline QByteArray ReadZipEntry(unzFile zip, const char* name, bool* found)
{
    *found = false;
    if (unzLocateFile(zip, name, 0) != UNZ_OK)
        return {};
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return {};
    QByteArray data;
    char buffer[8192];
    int n;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
        data.append(buffer, n);
    const bool ok = n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
    *found = ok;
    return data;
}

inline TXlsxSheet ReadXlsx(const QString& path)
{
    TXlsxSheet sheet;
    unzFile zip = unzOpen(QFile::encodeName(path).constData());
    if (!zip) {
        sheet.Error = "not a zip file";
        return sheet;
    }
    bool found = false;
    const QByteArray sheetXml = ReadZipEntry(zip, "xl/worksheets/sheet1.xml", &found);
    if (!found) {
        unzClose(zip);
        sheet.Error = "no first sheet";
        return sheet;
    }
    const QByteArray stringsXml = ReadZipEntry(zip, "xl/sharedStrings.xml", &found);
    const QByteArray stylesXml = ReadZipEntry(zip, "xl/styles.xml", &found);
    const QByteArray bookXml = ReadZipEntry(zip, "xl/workbook.xml", &found);
    unzClose(zip);

    // Cell texts carry characters XML cannot hold as "_xHHHH_"; Excel reads them back
    // left to right, "_x005F_" being the underscore itself.
    const auto decode = [](const QString& text) {
        static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
        QString out;
        qsizetype from = 0;
        for (auto it = escape.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += text.mid(from, m.capturedStart() - from);
            out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
            from = m.capturedEnd();
        }
        return out + text.mid(from);
    };

    QStringList strings;
    {
        QXmlStreamReader x(stringsXml);
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"si") {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == u"t" && inSi) {
                current += decode(x.readElementText());
            } else if (x.isEndElement() && x.name() == u"si") {
                inSi = false;
                strings << current;
            }
        }
    }

    // Style index -> number format code.
    QStringList styleFormats;
    {
        QHash<int, QString> codes{{0, QString()}, {14, "m/d/yyyy"}, {49, "@"}};
        QXmlStreamReader x(stylesXml);
        bool inXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"numFmt")
                codes.insert(x.attributes().value("numFmtId").toInt(), x.attributes().value("formatCode").toString());
            else if (x.isStartElement() && x.name() == u"cellXfs")
                inXfs = true;
            else if (x.isEndElement() && x.name() == u"cellXfs")
                inXfs = false;
            else if (inXfs && x.isStartElement() && x.name() == u"xf")
                styleFormats << codes.value(x.attributes().value("numFmtId").toInt(), "?");
        }
    }

    {
        QXmlStreamReader x(bookXml);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"sheet") {
                sheet.SheetName = x.attributes().value("name").toString();
                break;
            }
        }
    }

    QXmlStreamReader x(sheetXml);
    QString ref;
    TXlsxCell cell;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            cell = TXlsxCell();
            cell.Type = x.attributes().hasAttribute("t") ? x.attributes().value("t").toString() : QString("n");
            const int style = x.attributes().value("s").toInt();
            cell.Format = styleFormats.value(style);
        } else if (x.isStartElement() && x.name() == u"f") {
            cell.Type = "formula";
        } else if (x.isStartElement() && (x.name() == u"v" || x.name() == u"t")) {
            const bool inlineText = x.name() == u"t";
            const QString text = inlineText ? decode(x.readElementText()) : x.readElementText();
            if (cell.Type == u"s")
                cell.Value = strings.value(text.toInt());
            else
                cell.Value += text;
        } else if (x.isEndElement() && x.name() == u"c") {
            sheet.Cells.insert(ref, cell);
        }
    }
    if (x.hasError()) {
        sheet.Error = x.errorString();
        return sheet;
    }
    sheet.Ok = true;
    return sheet;
}

// The serial number of a date in the 1900 system.
inline double ExcelSerial(int y, int m, int d)
{
    // Serial 60 is the 1900 leap day that never was; dates after it count from 1899-12-30.
    const qint64 days = QDate(1899, 12, 30).daysTo(QDate(y, m, d));
    return double(days);
}

} // namespace QxTest
