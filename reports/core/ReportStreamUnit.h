#pragma once
// The template stream: the one binary format of report tables in template files, in
// the template blobs and of generated pages. Little-endian, no padding; a format mark
// first (0xAA55, 0xAA56 and 0xAA57 are read, 0xAA57 is written), then the page set-up,
// the lines with their cells, and the paper settings. Texts are GBK.
//
// Streams are outside input. Every length, count and reference is checked before it is
// used, nothing is allocated from an unchecked length, and a stream that is refused
// leaves the destination table as it was; the error says what and at which byte.
// The reader and writer know no files and show no messages; the functions at the end
// give each reader of the program its message. No database or widget code.
#include "ReportTableUnit.h"
#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

constexpr quint16 ReportFormat55 = 0xAA55; // no display formats, no pictures
constexpr quint16 ReportFormat56 = 0xAA56; // display formats
constexpr quint16 ReportFormat57 = 0xAA57; // display formats and pictures
constexpr int ReportTextCap = 3000;        // bytes of a text or display format

enum class TStreamErrorKind {
    None,
    BadMark,         // not one of the three format marks
    Truncated,       // the stream ends before its declared content
    LengthOutOfRange, // a text or display format longer than its cap, or negative
    CountOutOfRange, // a line, cell or owned-cell count past what the stream can hold
    ValueOutOfRange, // a page or cell geometry no page can have
    BadReference,    // an owner or owned cell outside the table
    MergeConflict,   // a cell owning itself, owned twice, or owned while owning
    BadPicture,      // a picture that is not a bitmap whose end its headers tell
    FileError,       // the file or device cannot be opened or read
};

struct TStreamError {
    TStreamErrorKind Kind = TStreamErrorKind::None;
    qint64 Offset = 0; // from the start of the stream
    bool Ok() const { return Kind == TStreamErrorKind::None; }
    friend bool operator==(const TStreamError&, const TStreamError&) = default;
};

class TReportStreamWriter {
public:
    // A table with its page set-up; the zoom is always written as 100.
    static QByteArray Write(const TReportTable& table);
    // A generated page: each cell's text as resolveText gives it, display formats empty.
    static QByteArray WritePage(const TReportTable& page, const std::function<QString(const TReportCell&)>& resolveText);
};

class TReportStreamReader {
public:
    explicit TReportStreamReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    // Replaces table only when the whole stream is good. Merges are taken from the owned
    // lists; an owner reference is checked to lie in the table but does not decide.
    TStreamError Read(TReportTable& table, bool keepDisplayFormats = true);
    qint64 BytesRead() const { return m_bytesRead; } // after a good read
    quint16 Mark() const { return m_mark; }

    // The smallest records, for the count checks.
    static int CellRecordSize(quint16 mark);
    static constexpr int LineRecordSize = 32;
    static constexpr int TrailerSize = 20;

private:
    QByteArray m_bytes;
    qint64 m_bytesRead = 0;
    quint16 m_mark = 0;
};

// The four readers of the program and the message each shows when it refuses a stream.
enum class TReportReader {
    Control,        // the table control: "格式不正确"
    TemplateFile,   // the run time's template file: "打开报表错误"
    TemplateStream, // the run time's template stream: "格式不正确..."
    Page,           // the run time's generated page: "格式不正确..."
};
QString ReportReaderMessage(TReportReader reader);

struct TReportLoad {
    TStreamError Error;
    QString Message; // empty when the table was read
    bool Ok() const { return Error.Ok(); }
};

// The table control's reader: the zoom becomes 100 whatever the stream holds.
TReportLoad ReadControlTable(QIODevice& device, qint64 position, TReportTable& table);
TReportLoad ReadTemplateFile(const QString& fileName, TReportTable& table);
TReportLoad ReadTemplateStream(QIODevice& device, qint64 position, TReportTable& table);
// A generated page: its display formats are read and dropped.
TReportLoad ReadPageStream(QIODevice& device, qint64 position, TReportTable& table);

// Write at position and leave the device after the table; false when the device refuses.
bool WriteTableStream(QIODevice& device, qint64 position, const TReportTable& table);
bool WritePageStream(QIODevice& device, qint64 position, const TReportTable& page,
                     const std::function<QString(const TReportCell&)>& resolveText);
