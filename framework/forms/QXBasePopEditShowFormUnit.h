#pragma once
// TQXBasePopEditShowForm: the base of the record editors. It works on a data set
// the opener hands in (usually the workspace's own query) with bit buttons for
// the record operations and record navigation; the opener hands over the rights.
#include "QXBaseFormUnit.h"

class TQXPanel;
class TQXQuery;
class TQXDataSource;

class TQXBasePopEditShowForm : public TQXBaseForm {
    Q_OBJECT
public:
    explicit TQXBasePopEditShowForm(QWidget* owner = nullptr);

    TQXPanel* Panel1; // the record's controls
    TQXPanel* Panel2; // the buttons
    TQXDataSource* DS;

    TQXBitButton* Button_add;
    TQXBitButton* button_edit;
    TQXBitButton* button_delete;
    TQXBitButton* button_save;
    TQXBitButton* button_cancel;
    TQXBitButton* Button_Print;
    TQXBitButton* button_Ok;
    TQXBitButton* button_close;
    TQXBitButton* button1_first;
    TQXBitButton* button1_prior;
    TQXBitButton* button1_next;
    TQXBitButton* button1_last;

    // Set by the opener before showing; the editor never closes it.
    TQXQuery* EditDataSet = nullptr;
    bool IsAdding = false;

    void FormShow() override;
    void FormKeyDown(QKeyEvent* event) override;
    void FormCloseQuery(bool& canClose) override;
    void FormClose(TCloseAction& action) override;
    void FormActivate() override;
    virtual void Button_addClick(QObject* sender);
    virtual void button_editClick(QObject* sender);
    virtual void button_deleteClick(QObject* sender);
    virtual void button_saveClick(QObject* sender);
    virtual void button_cancelClick(QObject* sender);
    virtual void button_OkClick(QObject* sender);
    virtual void button_closeClick(QObject* sender);
    virtual void button1_firstClick(QObject* sender);
    virtual void button1_priorClick(QObject* sender);
    virtual void button1_nextClick(QObject* sender);
    virtual void button1_lastClick(QObject* sender);

private:
    bool open() const;
};
