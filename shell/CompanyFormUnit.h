#pragma once
// TCompanyForm: keeps the one organisation record, whose name heads the main
// window's caption, the reports and the backup file names.
#include "QXDFormUnit.h"

class TQXDBEdit;

class TCompanyForm : public TQXDForm {
    Q_OBJECT
public:
    explicit TCompanyForm(QWidget* owner = nullptr);

    TQXDBEdit* QXDBEdit1; // COMPANY_NAME
    TQXDBEdit* QXDBEdit3; // COMPANY_ADDRESS
    TQXDBEdit* QXDBEdit4; // COMPANY_POSTCODE
    TQXDBEdit* QXDBEdit5; // COMPANY_PHONE
    TQXDBEdit* QXDBEdit2; // NOTES

    void FormShow() override;
    void button_addClick(QObject* sender) override;
    void button_saveClick(QObject* sender) override;
};

// The main window's caption for an organisation name.
QString MainCaptionFor(const QString& companyName);

// Opens the organisation window as a workspace of the owner (not yet shown).
QWidget* CreateCompanyForm(QWidget* owner);
