#pragma once
// TQXAppPopForm: the base of the pop-up list windows, a query shown in a grid
// with bit buttons; confirming hands the selected record back to the opener.
// The opener hands over the rights before showing it.
#include "QXBaseFormUnit.h"
#include <QDialog>

class TQXNDBGrid;
class TQXPanel;
class TQXQuery;
class TQXDataSource;

class TQXAppPopForm : public QDialog {
    Q_OBJECT
public:
    explicit TQXAppPopForm(QWidget* owner = nullptr);
    ~TQXAppPopForm() override;

    TQXPanel* Panel1;
    TQXPanel* Panel3;
    TQXPanel* Panel1000;
    TQXPanel* Panel400;
    TQXPanel* Panel2;
    // The list grid; the query is its model.
    TQXNDBGrid* DBGrid;
    TQXQuery* Query;
    TQXDataSource* DS;
    TQXChild* QXChild;

    TQXBitButton* button_add;
    TQXBitButton* button_edit;
    TQXBitButton* button_delete;
    TQXBitButton* button_save;
    TQXBitButton* button_cancel;
    TQXBitButton* button_find;
    TQXBitButton* Button_Print;
    TQXBitButton* button_Ok;
    TQXBitButton* button_close;

    // Add is on from creation; the opener may overwrite the rights before showing.
    TProgramRights FormRights;

    void SetupQuery(TQXQuery* query);
    void SetupDataSource(TQXDataSource* dataSource);

    void done(int result) override;

    virtual void FormShow();
    virtual void FormKeyDown(QKeyEvent* event);
    virtual void FormCloseQuery(bool& canClose);
    virtual void button_addClick(QObject* sender);
    virtual void button_editClick(QObject* sender);
    virtual void button_deleteClick(QObject* sender);
    virtual void button_saveClick(QObject* sender);
    virtual void button_cancelClick(QObject* sender);
    virtual void button_OkClick(QObject* sender);
    virtual void button_closeClick(QObject* sender);
    virtual void DBGridDblClick() {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    bool m_inCloseEvent = false;
};
