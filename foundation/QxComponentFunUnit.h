#pragma once
// Routines of the component library: money texts and the Tag of a control or
// command (the command groups, which need menus, are in QxCommandGroupUnit.h).
#include <QString>

class QObject;

// The component library's reading of a money text; the same as MoneyTextToFloat.
double TextToMoneyValue(const QString& text);

// A control's, menu item's or tool button's Tag: the dynamic property "Tag", 0 when unset.
int TagOf(const QObject* object);
void SetTag(QObject* object, int tag);
