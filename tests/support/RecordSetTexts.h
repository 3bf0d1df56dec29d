#pragma once
// A record set's rows as the user reads them: one field's texts, every row
// fetched first.
#include "QXQueryUnit.h"
#include <QStringList>

namespace QxTest {

inline QStringList ColumnTexts(TQXQuery* q, const QString& field)
{
    QStringList out;
    q->FetchAll();
    const int f = q->FieldIndex(field);
    if (f < 0)
        return {QStringLiteral("<no field %1>").arg(field)};
    for (int r = 0; r < q->RecordCount(); ++r)
        out << TQXQuery::FieldText(q->RowValue(r, f), q->FieldInfo(f).Type);
    return out;
}

// The same texts in one line, "a|b|c".
inline QString ColumnText(TQXQuery* q, const QString& field) { return ColumnTexts(q, field).join(QLatin1Char('|')); }

inline QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace QxTest
