#pragma once
// The value list editors: modal dialogs that let the user pick the value of a
// text field from a stored list and keep that list up to date in the same
// place (add, change, delete), so that the lists grow with use.
//
// TSelectEditForm: a one-column list, the whole of one table, with a search
// line (the borrower names). The caller names the table and its columns; the
// dialog checks them against the schema and leaves adding, saving, checking
// and deleting to its query.
#include "PickDialogUnit.h"
#include "QXFunRecords.h"
#include "QXQueryUnit.h"
#include <QVariantList>

class QLabel;
class QPushButton;
class QWidget;
class TQXDataSource;
class TQXDBEdit;
class TQXEdit;
class TQXNDBGrid;

// What both editors share: the list, its input line and the buttons.
class TValueListEditForm : public TPickDialog {
    Q_OBJECT

public:
    ~TValueListEditForm() override;

    QLabel* Label1;
    TQXDBEdit* QXDBEdit1;
    TQXNDBGrid* DBGrid;
    TQXQuery* Query;
    TQXDataSource* DS;
    QPushButton* button_add;
    QPushButton* button_edit;
    QPushButton* button_delete;
    QPushButton* button_save;
    QPushButton* button_cancel;
    QPushButton* button_Ok;
    QPushButton* button_close;
    QPushButton* button_All;

    // The current record's value, as the caller takes it after an OK.
    QString SelectedValue() const;
    QString ValueColumn() const { return m_valueColumn; }
    QString TableName() const { return m_table; }
    TFieldsDataArray FieldsData() const { return m_fields; }

    // The show steps (rules, colours, rights, the open); run once, on the first show.
    void FormShow();

    // The button handlers; a refusal shows its box and raises the silent abort.
    void button_addClick();
    void button_editClick();
    void button_deleteClick();
    void button_saveClick();
    void button_cancelClick();
    void button_OkClick();
    void button_AllClick();

    // Closing is refused while a value is being added or changed.
    void done(int result) override;

protected:
    explicit TValueListEditForm(bool keyed, QWidget* parent);

    // Checks the names against the schema; answers the catalogue's spellings.
    void TakeNames(const QString& column, const QString& caption, const QString& table);
    // The statement the dialog returns to with "全部数据".
    void SetBaseStatement(const QString& sql, const QVariantList& values);
    // The duplicate check over the value column (and the key column when keyed).
    void SetDuplicateCheck(const QString& keyColumn);
    virtual void StateChange();
    virtual void AfterAdd() {}
    bool FormKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QWidget* m_inputArea;
    QString m_caption;
    QString m_valueColumn;
    QString m_table;
    QString m_baseSql;
    QVariantList m_baseValues;
    TFieldsDataArray m_fields;
    TCheckDataArray m_checks;
    TInsertDataArray m_insert;
    TEditDataArray m_edit;

private:
    bool m_shown = false;
};

class TSelectEditForm : public TValueListEditForm {
    Q_OBJECT

public:
    explicit TSelectEditForm(QWidget* parent = nullptr);

    TQXEdit* QXEdit1; // the search line, on the same spot as QXDBEdit1

    // (column, caption, table); names that the schema does not know raise.
    void SetTable(const QString& column, const QString& caption, const QString& table);

    // Enter in the search line: the rows whose value holds the trimmed text.
    void Search();

protected:
    void StateChange() override;
    bool FormKeyDown(QKeyEvent* event) override;

private:
    void showCurrentValue();
};
