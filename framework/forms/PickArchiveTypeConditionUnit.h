#pragma once
// Turns the type chosen in a type picker into the condition of a find dialog:
// the type and all its subtypes.
#include "SqlFragmentUnit.h"
#include <QString>
#include <functional>

class QDialog;

// Shows the picker modally. On OK: name := the chosen type's name, condition :=
// its subtree condition; answers false. Cancelled: both unchanged; answers true.
bool PickArchiveTypeCondition(QDialog& form, const std::function<QString()>& chosenTypeId,
                              const std::function<QString()>& chosenTypeName, QString& typeName,
                              TSqlFragment& condition, const QString& alias = {});

// The same for a picker that publishes ChosenTypeId and ChosenTypeName.
template <class TPicker>
bool PickArchiveTypeCondition(TPicker& form, QString& typeName, TSqlFragment& condition, const QString& alias = {})
{
    return PickArchiveTypeCondition(
        form, [&form] { return form.ChosenTypeId; }, [&form] { return form.ChosenTypeName; }, typeName, condition,
        alias);
}
