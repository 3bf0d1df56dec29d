/*
 * Reads money texts and keeps an integer tag in a QObject's dynamic property, treating a null
 * object as tag 0.
 */
#include "QxComponentFunUnit.h"
#include "QXFun.h"
#include <QVariant>

double TextToMoneyValue(const QString& text) { return MoneyTextToFloat(text); }

int TagOf(const QObject* object)
{
    if (!object)
        return 0;
    const QVariant v = object->property("Tag");
    return v.isValid() ? v.toInt() : 0;
}

void SetTag(QObject* object, int tag)
{
    if (object)
        object->setProperty("Tag", tag);
}
