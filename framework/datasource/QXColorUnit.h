#pragma once
// The run time's colours as QColor values for the windows. The data library
// keeps them in the old $00BBGGRR notation (QXFileUnit.h); BgrColor converts
// them in one place.
#include "QXFileUnit.h"
#include <QColor>

inline QColor BgrColor(unsigned int bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
inline QColor DefaultColor() { return BgrColor(DefaultColorBgr); }
inline QColor DefaultColorOnFocus() { return BgrColor(DefaultColorOnFocusBgr); }
inline QColor DefaultEditColor() { return BgrColor(DefaultEditColorBgr); }
inline QColor DefaultLabelColor() { return BgrColor(DefaultLabelColorBgr); }
