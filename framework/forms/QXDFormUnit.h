#pragma once
// TQXDForm: a workspace over one query and its data source. The record buttons
// add, edit, delete, save and cancel records of the query; the user's rights for
// the form's program enable them.
#include "QXAppUnit.h"
#include "QXFunRecords.h"

class TQXPanel;
class TQXQuery;
class TQXDataSource;

class TQXDForm : public TQXAppForm {
    Q_OBJECT
public:
    explicit TQXDForm(QWidget* owner = nullptr);

    TQXPanel* Panel1;
    TQXQuery* Query;
    TQXDataSource* DS;

    // The query the record buttons act on and the data set the navigation buttons move.
    TQXQuery* ActiveQuery;
    TQXQuery* ActiveDataSet;
    bool IsAdding = false;

    // The column definitions and rules the window hands to its query, grid and find dialog.
    TFieldsDataArray FieldsData;
    TCheckDataArray CheckData;
    TInsertDataArray InsertData;
    TEditDataArray EditData;
    QString BaseSelect;
    QString OrderClause;

    void FormShow() override;
    void FormClose(TCloseAction& action) override;
    virtual void button_addClick(QObject* sender);
    virtual void button_editClick(QObject* sender);
    virtual void button_deleteClick(QObject* sender);
    void button_saveClick(QObject* sender) override;
    virtual void button_cancelClick(QObject* sender);
    void button_checkClick(QObject* sender) override;
    virtual void button_FirstClick(QObject* sender);
    virtual void Button_PriorClick(QObject* sender);
    virtual void Button_NextClick(QObject* sender);
    virtual void button_LastClick(QObject* sender);
};
