#pragma once
// TSavePrintTableEditForm: "报表模板资料录入编辑窗口", the stored templates of one
// catalogue index and kind, from which the template editor opens one. Titles can
// be changed here and templates deleted (the catalogue row and its content row
// together). It adds none. On OK, Query stands on the chosen row.
#include "QXFunRecords.h"
#include "RecordListDialogUnit.h"
#include <QColor>

class TSavePrintTableEditForm : public TRecordListDialog {
    Q_OBJECT
public:
    explicit TSavePrintTableEditForm(QWidget* parent = nullptr);

    // ---- Set by the caller before showing -------------------------------------------------
    QString PrintIndex;
    QString PrintType;
    QString TemplateTable;
    QString DatabaseName;
    QString WorkDate;
    QString ImeName;
    QString UserName;
    QColor BrowseColor;
    QColor FocusColor;
    QColor EditColor;

    // The chosen row, after OK.
    QString ChosenPrintId() const;
    QString ChosenPrintName() const;

    void button_editClick();
    void button_deleteClick();
    void button_saveClick();

protected:
    void ShowSteps() override;
    // F3, and Enter while browsing, are OK.
    QPushButton* ButtonForKey(int key) const override;

private:
    void stateChange();
    void reopen();

    TFieldsDataArray m_fields;
};
