#pragma once
// TEditArchivesLendForm: the lending editor, a small modal record editor over
// the lending list's own query. A loan is entered here, changed, and finally
// given its return date, which only the date picker can set. Borrowers are
// picked from (and kept in) the borrower list QX_LEND_NAME_TABLE.
#include "QXBasePopEditShowFormUnit.h"

class QLabel;
class TQXDBEdit;
class TQXDBComboEdit;

class TEditArchivesLendForm : public TQXBasePopEditShowForm {
    Q_OBJECT
public:
    // query: the list's loans; rights: the list's; volumeRecordId: the volume a new loan belongs to.
    TEditArchivesLendForm(TQXQuery* query, const TProgramRights& rights, const QString& volumeRecordId, bool adding,
                          QWidget* owner = nullptr);
    ~TEditArchivesLendForm() override;

    TQXDBEdit* QXDBEdit1;          // LEND_ID
    TQXDBComboEdit* QXDBComboEdit2; // LEND_DATE
    TQXDBComboEdit* QXDBComboEdit1; // LEND_NAME
    TQXDBComboEdit* QXDBComboEdit4; // RETURN_LIMIT_DATE
    TQXDBEdit* QXDBEdit2;          // NOTE
    TQXDBComboEdit* QXDBComboEdit3; // RETURN_DATE, picker only

    QString VolumeRecordId;
    bool StartAdding = false;

    void FormShow() override;
    void Button_addClick(QObject* sender) override;
    void button_editClick(QObject* sender) override;
    void button_saveClick(QObject* sender) override;
    void QXDBComboEdit1ButtonClick(QObject* sender);
    // The three date controls: the button (onEnter false) and Enter; stay keeps the focus.
    void PickDateInto(TQXDBComboEdit* edit, QWidget* next, bool onEnter, bool& stay);

private:
    bool editing() const;
    void refuse(const QString& text, QWidget* control);
};
