/*
 * Composes workbook packages as lists of named parts and writes them as zip files, or reads, edits
 * and rewrites existing ones. MinimalXlsx only builds the parts in memory; WriteZip puts them on
 * disk, and PatchZipPart joins ReadZip and WriteZip around a text replacement. RunPython stands
 * apart and runs a script in a child process. Failures come back as false or, from ReadZip, can
 * show as an empty list, so callers have to check.
 */
#pragma once
// Workbooks made by the tests: .xlsx through libxlsxwriter or straight from
// XML parts with minizip's zip API (for what the writer cannot say), .xls
// through Debian's python3-xlwt, with byte patches where xlwt lacks a feature.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace SheetFixture {

using TParts = QList<QPair<QString, QByteArray>>;

inline bool WriteZip(const QString& path, const TParts& parts, int level = 6, const char* password = nullptr)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& part : parts) {
        zip_fileinfo info{};
        // The checksum is needed before the data is written, because zip password encryption puts
        // part of it in the entry's encryption header.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(part.second.constData()), uInt(part.second.size()));
        // Once a step fails, ok short-circuits the rest and no further entry is started. Level 0
        // stores the bytes uncompressed; other levels write raw deflate data, which the negative
        // window bits ask for.
        ok = ok && zipOpenNewFileInZip3_64(zip, part.first.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           level == 0 ? 0 : Z_DEFLATED, level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                           Z_DEFAULT_STRATEGY, password, crc, part.second.size() > 0xFFFFFFF)
                       == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, part.second.constData(), unsigned(part.second.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that the archive is closed even after a failed entry.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

inline TParts ReadZip(const QString& path)
{
    TParts parts;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return parts;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        QByteArray data;
        // An entry that cannot be opened keeps its place in the list with empty data.
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            char buffer[65536];
            int n;
            while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
                data.append(buffer, n);
            unzCloseCurrentFile(zip);
        }
        parts.append({QString::fromUtf8(name), data});
    }
    unzClose(zip);
    return parts;
}

// Replaces texts in one part of a package, in place.
inline bool PatchZipPart(const QString& path, const QString& part, const QList<QPair<QByteArray, QByteArray>>& edits)
{
    TParts parts = ReadZip(path);
    bool found = false;
    for (auto& p : parts) {
        if (p.first != part)
            continue;
        for (const auto& edit : edits) {
            // Edits run in order, each on the result of the one before, and replace every
            // occurrence. A missing text ends the call while the file is still untouched.
            if (!p.second.contains(edit.first))
                return false;
            p.second.replace(edit.first, edit.second);
        }
        found = true;
    }
    // The old file goes only when the part was found; the new one is written without a password at
    // the default level.
    return found && QFile::remove(path) && WriteZip(path, parts);
}

// A package around the given worksheet XML (its <sheetData> and what goes
// with it), with optional styles, shared strings and workbook properties.
inline TParts MinimalXlsx(const QByteArray& sheetBody, const QByteArray& cellXfs = QByteArray(),
                          const QByteArray& sharedStrings = QByteArray(), const QByteArray& workbookPr = QByteArray(),
                          const QByteArray& numFmts = QByteArray())
{
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray workbookRels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                              "<Relationship Id=\"rId2\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
    // This relationship and the part appended at the end belong together: both depend on
    // sharedStrings being non-empty.
    if (!sharedStrings.isEmpty())
        workbookRels += "<Relationship Id=\"rId3\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    workbookRels += "</Relationships>";
    // The fixed xf in cellXfs is style 0, so the formats passed in count from 1: a cell uses the
    // first of them with s="1".
    TParts parts{
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel + "\">" + workbookPr
                                + "<sheets><sheet name=\"数据\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", workbookRels},
        {"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet xmlns=\"" + ns + "\">" + numFmts
                              + "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs><xf numFmtId=\"0\"/>"
                              + cellXfs + "</cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml", "<?xml version=\"1.0\"?><worksheet xmlns=\"" + ns + "\">" + sheetBody + "</worksheet>"},
    };
    if (!sharedStrings.isEmpty())
        parts.append({"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst xmlns=\"" + ns + "\">" + sharedStrings + "</sst>"});
    return parts;
}

// Runs a python3 script with Debian's interpreter (python3-xlwt lives there).
inline bool RunPython(const QString& script, const QStringList& args, QString* output)
{
    QProcess process;
    // The script text goes in with -c, so args are sys.argv[1] onwards.
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    const bool done = process.waitForFinished(60000);
    *output = QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput());
    // A script that fails to start, overruns 60 seconds, crashes or exits with a code other than 0
    // gives false; an uncaught Python exception exits with 1 and leaves its traceback in output.
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace SheetFixture
