#pragma once
// The character rules the plain and the data-aware edits both apply.
#include <QLocale>
#include <QString>

inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

inline char16_t DecimalSeparator()
{
    const QString sep = QLocale().decimalPoint();
    return sep.isEmpty() ? u'.' : sep.at(0).unicode();
}
