/*
 * Ends the single-condition dialog: OK accepts only when a condition could be built, while the
 * all-data button accepts at once and leaves Condition as the last OK set it.
 */
#include "QXFindSimpleFormUnit.h"
#include <QLabel>
#include <QPushButton>

TQXFindSimpleForm::TQXFindSimpleForm(QWidget* parent) : TQXFindFormBase(TFindRules::Simple, parent)
{
    SureButton->setGeometry(280, 62, 70, 26);
    AllDataButton->setGeometry(356, 62, 70, 26);
    CloseButton->setGeometry(432, 62, 70, 26);
    setFixedSize(512, 98);
    InstallKeyPreview();
}

void TQXFindSimpleForm::SureClick()
{
    AllData = false;
    const std::optional<TFindCondition> c = BuildCondition();
    if (!c)
        return;
    Condition = c->Fragment;
    accept();
}

void TQXFindSimpleForm::AllDataClick()
{
    AllData = true;
    accept();
}
