#pragma once
// What the report run time asks of a record set: a count, a cursor of its own
// (first, next, prior, last, a bookmark), and fields by name with their kind, null
// test, value and display text. The program adapts its record sets to it outside
// the report core, so printing reads through its own cursor and never moves the
// row a user is on. No database or widget code.
#include <QImage>
#include <QString>
#include <QVariant>
#include <stdexcept>

enum class TReportFieldKind { Text, Number, Date, DateTime, Picture, Other };

class TReportDataSet {
public:
    virtual ~TReportDataSet() = default;

    virtual int RecordCount() = 0;
    // The cursor runs from 0 to RecordCount(); at RecordCount() it is past the end.
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual void Last() = 0;
    virtual bool Eof() = 0;
    virtual int Bookmark() = 0;
    virtual void GotoBookmark(int bookmark) = 0;
    // Back to the record the report starts at (for a record set of a window, the
    // row its user is on); every pass of a build starts there. By default the
    // cursor stays where it is.
    virtual void Restart() {}

    // -1 when the record set has no such field (names are upper-case).
    virtual int FieldIndex(const QString& name) = 0;
    virtual TReportFieldKind FieldKind(int field) = 0;
    virtual bool IsNull(int field) = 0;
    virtual QVariant Value(int field) = 0;
    virtual QString DisplayText(int field) = 0;
    // The picture of a picture field; a null image when it holds none.
    virtual QImage Picture(int field) { return QImage(); }

    // A closed record set is opened before it is registered.
    virtual void Open() {}
    // The record set's own controls, switched off while a report reads it.
    virtual void SetControlsEnabled(bool on) {}
};

// A tag names a field the record set does not have; the page builder ends the build
// with its report error message.
class EReportFieldNotFound : public std::runtime_error {
public:
    explicit EReportFieldNotFound(const QString& field)
        : std::runtime_error(("Field '" + field + "' not found").toStdString()), Field(field) {}
    QString Field;
};
