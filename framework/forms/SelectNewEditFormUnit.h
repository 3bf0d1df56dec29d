#pragma once
// TSelectNewEditForm: the keyed value list editor: the rows of a value table
// that belong to one key value (the choice lists of the twelve text fields of
// volumes, documents and intake records, per top-level archive type).
#include "SelectEditFormUnit.h"

class TSelectNewEditForm : public TValueListEditForm {
    Q_OBJECT

public:
    explicit TSelectNewEditForm(QWidget* parent = nullptr);

    // (value column, caption, table, key column, key value); names that the
    // schema does not know raise.
    void SetTable(const QString& valueColumn, const QString& caption, const QString& table,
                  const QString& keyColumn, const QString& keyValue);

    QString KeyColumn() const { return m_keyColumn; }
    QString KeyValue() const { return m_keyValue; }

protected:
    void AfterAdd() override;
    bool FormKeyDown(QKeyEvent* event) override;

private:
    QString m_keyColumn;
    QString m_keyValue;
};
