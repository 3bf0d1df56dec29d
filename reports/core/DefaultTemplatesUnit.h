#pragma once
// The five default templates that a new database and every new top-level archive type
// receive. They are drawn here on the report model and written with the stream writer,
// so the files beside the program can always be made again. Each names its fields by
// raw tags ("@M.ARCHIVE_ID", "#D.LEND_ID"), which every caller's record set has whatever
// captions a type gives its fields. No database or widget code.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TReportTable;

// The ids in their enrolment order: 200700000007 to 200700000011.
const QStringList& DefaultTemplateIds();
// The file beside the program that holds the template; empty for an unknown id.
QString DefaultTemplateFileName(const QString& printId);
// Draws the template into table; false for an unknown id (table unchanged).
bool BuildDefaultTemplate(const QString& printId, TReportTable& table);
// The template stream; the same bytes on every machine (measured with fixed metrics,
// the run time and the editor lay the lines out again when they load it). Empty for an
// unknown id.
QByteArray DefaultTemplateStream(const QString& printId);
// Writes the template's file into folder when it is not there; true when the file is
// there afterwards. An existing file is left as it is.
bool EnsureDefaultTemplateFile(const QString& folder, const QString& printId);
