#pragma once
// TSavePrintTableEditForm: "报表模板资料录入编辑窗口", the stored templates of one
// catalogue index and kind, from which the template editor opens one. Titles can
// be changed here and templates deleted (the catalogue row and its content row
// together). It adds none. On OK, Query stands on the chosen row.
#include "PickDialogUnit.h"
#include "QXFunRecords.h"
#include <QColor>

class QLabel;
class QPushButton;
class TQXDataSource;
class TQXDBEdit;
class TQXNDBGrid;
class TQXQuery;

class TSavePrintTableEditForm : public TPickDialog {
    Q_OBJECT
public:
    explicit TSavePrintTableEditForm(QWidget* parent = nullptr);
    ~TSavePrintTableEditForm() override;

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

    QLabel* Label1;
    TQXDBEdit* QXDBEdit1;
    TQXNDBGrid* DBGrid;
    TQXQuery* Query;
    TQXDataSource* DS;
    QPushButton* button_edit;
    QPushButton* button_delete;
    QPushButton* button_save;
    QPushButton* button_cancel;
    QPushButton* button_Ok;
    QPushButton* button_close;

    // The chosen row, after OK.
    QString ChosenPrintId() const;
    QString ChosenPrintName() const;

    void FormShow();
    void button_editClick();
    void button_deleteClick();
    void button_saveClick();
    void button_cancelClick();
    void button_OkClick();

    // Closing is refused while a title is being changed.
    void done(int result) override;

protected:
    bool FormKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void stateChange();
    void reopen();

    TFieldsDataArray m_fields;
    bool m_shown = false;
};
