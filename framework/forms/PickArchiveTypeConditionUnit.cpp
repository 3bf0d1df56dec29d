/*
 * Runs a type picker and turns a confirmed choice into a name and an SQL condition. The two
 * callbacks are asked only after the picker has closed with result 1, so they deliver the final
 * choice.
 */
#include "PickArchiveTypeConditionUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include "SysRoutinesUnit.h"
#include <QDialog>

bool PickArchiveTypeCondition(QDialog& form, const std::function<QString()>& chosenTypeId,
                              const std::function<QString()>& chosenTypeName, QString& typeName,
                              TSqlFragment& condition, const QString& alias)
{
    ForceFocusWindow(&form);
    if (form.exec() != 1)
        return true;
    condition = BuildTypeIdConditionFor(chosenTypeId(), alias);
    typeName = chosenTypeName();
    return false;
}
