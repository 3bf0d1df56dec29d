#pragma once
// The form of the single-condition find dialog: one field, one relation, one value.
#include "QXFindFormUnit.h"

class TQXFindSimpleForm : public TQXFindFormBase {
    Q_OBJECT

public:
    explicit TQXFindSimpleForm(QWidget* parent = nullptr);

    TSqlFragment Condition; // of the last OK

protected:
    void SureClick() override;
    void AllDataClick() override;
};
