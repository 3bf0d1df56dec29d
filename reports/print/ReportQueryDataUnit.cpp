/*
 * Lets the report engine walk a query's rows without touching the query's own position. The cursor
 * m_row runs from 0 to RecordCount(), where the upper end is the position after the last row and
 * makes Eof true; the value methods read the row it stands on. Field lookups and conversions go
 * through to the query. The free function at the end finds the query behind a name written in a
 * template.
 */
#include "ReportQueryDataUnit.h"
#include "QXQueryUnit.h"
#include <QApplication>
#include <QWidget>

TQXQueryReportDataSet::TQXQueryReportDataSet(TQXQuery* query) : m_query(query) { Restart(); }

void TQXQueryReportDataSet::Restart()
{
    // RecNo counts from 1 and the cursor from 0: record 5 gives row 4, and record 0 is raised from
    // -1 to row 0.
    m_row = m_query && m_query->Active() ? std::max(m_query->RecNo() - 1, 0) : 0;
}

TQXQueryReportDataSet::~TQXQueryReportDataSet()
{
    // Controls switched off for the report come back on.
    while (m_disabled > 0)
        SetControlsEnabled(true);
}

TQXQuery* TQXQueryReportDataSet::Query() const { return m_query.data(); }

int TQXQueryReportDataSet::RecordCount()
{
    if (!m_query || !m_query->Active())
        return 0;
    // The rows are fetched before they are counted, so Eof and Last are measured against the full
    // set. A closed or destroyed query counts as empty.
    m_query->FetchAll();
    return m_query->RecordCount();
}

// May step one past the end: with 3 rows the cursor goes 0, 1, 2, 3 and stays at 3, where Eof is
// true. Prior then returns to row 2.
void TQXQueryReportDataSet::Next() { m_row = std::min(m_row + 1, RecordCount()); }
void TQXQueryReportDataSet::Prior() { m_row = std::max(m_row - 1, 0); }
// On an empty set this gives row 0, and Eof is still true because 0 >= 0.
void TQXQueryReportDataSet::Last() { m_row = std::max(RecordCount() - 1, 0); }
bool TQXQueryReportDataSet::Eof() { return m_row >= RecordCount(); }
void TQXQueryReportDataSet::GotoBookmark(int bookmark) { m_row = std::clamp(bookmark, 0, RecordCount()); }

int TQXQueryReportDataSet::FieldIndex(const QString& name)
{
    return m_query ? m_query->FieldIndex(name.toUpper()) : -1;
}

TReportFieldKind TQXQueryReportDataSet::FieldKind(int field)
{
    if (!m_query || field < 0 || field >= m_query->FieldCount())
        return TReportFieldKind::Other;
    switch (m_query->FieldInfo(field).Type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return TReportFieldKind::Number;
    case QMetaType::QDate:
        return TReportFieldKind::Date;
    case QMetaType::QDateTime:
        return TReportFieldKind::DateTime;
    case QMetaType::QByteArray:
        return TReportFieldKind::Picture;
    case QMetaType::QString:
        return TReportFieldKind::Text;
    default:
        return TReportFieldKind::Other;
    }
}

QVariant TQXQueryReportDataSet::Value(int field)
{
    return m_query ? m_query->RowValue(m_row, field) : QVariant();
}

bool TQXQueryReportDataSet::IsNull(int field) { return Value(field).isNull(); }

QString TQXQueryReportDataSet::DisplayText(int field)
{
    if (!m_query || field < 0 || field >= m_query->FieldCount())
        return QString();
    return TQXQuery::FieldText(Value(field), m_query->FieldInfo(field).Type);
}

QImage TQXQueryReportDataSet::Picture(int field)
{
    const QVariant value = Value(field);
    // Bytes that are no readable image also give a null QImage, so callers see the same result as
    // for a null field.
    return value.isNull() ? QImage() : QImage::fromData(value.toByteArray());
}

void TQXQueryReportDataSet::Open()
{
    if (m_query && !m_query->Active())
        m_query->Open();
}

void TQXQueryReportDataSet::SetControlsEnabled(bool on)
{
    if (!m_query)
        return;
    if (!on) {
        m_query->DisableControls();
        ++m_disabled;
    } else if (m_disabled > 0) {
        // Enables are passed on only against disables counted here, so this object cannot undo one
        // made elsewhere.
        m_query->EnableControls();
        --m_disabled;
    }
}

namespace {

TQXQuery* queryNamed(QObject* parent, const QString& name)
{
    if (!parent || name.isEmpty())
        return nullptr;
    // The search covers nested children too. Names are compared by hand because Qt's own name
    // filter is case-sensitive; with duplicates the first found wins.
    const QList<TQXQuery*> queries = parent->findChildren<TQXQuery*>();
    for (TQXQuery* q : queries) {
        if (q->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return q;
    }
    return nullptr;
}

} // namespace

TQXQuery* FindDataSetComponent(QObject* owner, const QString& path)
{
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return queryNamed(owner, path);
    // Split at the first dot: "Main.Sub.Query" looks for "Sub.Query" in window "Main". A matching
    // window without that query does not end the search, since several open windows may share a
    // name.
    const QString form = path.left(dot);
    const QString component = path.mid(dot + 1, 255);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName().compare(form, Qt::CaseInsensitive) == 0) {
            if (TQXQuery* q = queryNamed(window, component))
                return q;
        }
    }
    return nullptr;
}
