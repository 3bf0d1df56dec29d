#pragma once
// The program's record sets as report data sets: a TQXQuery read through a cursor of
// its own that starts on the row the user is on, so that master tags print that
// record and printing never moves the user's row; and the lookup of
// "Form.Component" names among the application's windows.
#include "ReportDataUnit.h"
#include <QPointer>
#include <memory>

class TQXQuery;
class QObject;

class TQXQueryReportDataSet : public TReportDataSet {
public:
    explicit TQXQueryReportDataSet(TQXQuery* query);
    ~TQXQueryReportDataSet() override;

    int RecordCount() override;
    void First() override { m_row = 0; }
    void Next() override;
    void Prior() override;
    void Last() override;
    bool Eof() override;
    int Bookmark() override { return m_row; }
    void GotoBookmark(int bookmark) override;
    // The query's current row (the first when it has none).
    void Restart() override;

    int FieldIndex(const QString& name) override;
    TReportFieldKind FieldKind(int field) override;
    bool IsNull(int field) override;
    QVariant Value(int field) override;
    QString DisplayText(int field) override;
    QImage Picture(int field) override;

    void Open() override;
    void SetControlsEnabled(bool on) override;

    TQXQuery* Query() const;

private:
    QPointer<TQXQuery> m_query;
    int m_row = 0;
    int m_disabled = 0;
};

// path "Form.Component": a top-level window named Form and its record set named
// Component; a plain name: a record set of owner. Names compare without regard to case.
TQXQuery* FindDataSetComponent(QObject* owner, const QString& path);
