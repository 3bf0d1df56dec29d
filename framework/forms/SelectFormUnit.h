#pragma once
// The grid pick list: the caller opens its query; confirming leaves the chosen
// row current.
#include "PickDialogUnit.h"
#include <QList>
#include <QSqlRecord>
#include <QVariantList>

class QPushButton;
class TQXQuery;
class TQXNDBGrid;

class TSelectForm : public TPickDialog {
    Q_OBJECT

public:
    explicit TSelectForm(QWidget* parent = nullptr);
    ~TSelectForm() override;

    TQXNDBGrid* DBGrid; // row select, a hundred rows, no stored layout
    TQXQuery* Query_Select; // a plain record set: opened without the window's rules
    QPushButton* Button_OK;
    QPushButton* Button_Cancel;

    QString DataBaseName;

    // Opens the query with its values bound; a failure raises EDBEngineError.
    void OpenQuery(const QString& sql, const QVariantList& values = {});
    void CloseQuery();
    int RecordCount() const;
    void SetFieldCaption(int field, const QString& caption);
    // The current record, empty when there is none.
    QSqlRecord CurrentRecord() const;
    int CurrentRow() const;

    // The display width of each field in characters, as the column balancing reads it.
    QList<int> FieldDisplayWidths() const;
    // Balances the widths to about 102 characters in all.
    static QList<int> BalanceColumnWidths(const QList<int>& widths);

protected:
    bool FormKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Button_OKClick();

};
