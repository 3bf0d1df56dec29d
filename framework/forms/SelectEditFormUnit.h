#pragma once
// The value list editors: modal dialogs that let the user pick the value of a
// text field from a stored list and keep that list up to date in the same
// place (add, change, delete), so that the lists grow with use.
//
// TSelectEditForm: a one-column list, the whole of one table, with a search
// line (the borrower names). The caller names the table and its columns; the
// dialog checks them against the schema and leaves adding, saving, checking
// and deleting to its query.
#include "QXFunRecords.h"
#include "QXQueryUnit.h"
#include "RecordListDialogUnit.h"
#include <QVariantList>

class QLabel;
class QPushButton;
class QWidget;
class TQXEdit;

// What both editors share beside the record list: adding, "全部数据", the value
// column's rules, the editor columns.
class TValueListEditForm : public TRecordListDialog {
    Q_OBJECT

public:
    QPushButton* button_add;
    QPushButton* button_All;

    // The current record's value, as the caller takes it after an OK.
    QString SelectedValue() const;
    QString ValueColumn() const { return m_valueColumn; }
    QString TableName() const { return m_table; }
    TFieldsDataArray FieldsData() const { return m_fields; }

    // The button handlers; a refusal shows its box and raises the silent abort.
    void button_addClick();
    void button_editClick();
    void button_deleteClick();
    void button_saveClick();
    void button_AllClick();

protected:
    explicit TValueListEditForm(bool keyed, QWidget* parent);

    // Checks the names against the schema; answers the catalogue's spellings.
    void TakeNames(const QString& column, const QString& caption, const QString& table);
    // The statement the dialog returns to with "全部数据".
    void SetBaseStatement(const QString& sql, const QVariantList& values);
    // The duplicate check over the value column (and the key column when keyed).
    void SetDuplicateCheck(const QString& keyColumn);
    // The rules, colours and rights, then the open.
    void ShowSteps() override;
    virtual void StateChange();
    virtual void AfterAdd() {}
    QPushButton* ButtonForKey(int key) const override;

    QString m_caption;
    QString m_valueColumn;
    QString m_table;
    QString m_baseSql;
    QVariantList m_baseValues;
    TFieldsDataArray m_fields;
    TCheckDataArray m_checks;
    TInsertDataArray m_insert;
    TEditDataArray m_edit;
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
