#pragma once
// The single-condition find dialog: one condition, a fragment with bound values.
#include "QXFindSimpleFormUnit.h"
#include <QObject>
#include <memory>

class TFindSimpleFormDialog : public QObject {
    Q_OBJECT

public:
    explicit TFindSimpleFormDialog(QObject* owner = nullptr);
    ~TFindSimpleFormDialog() override;

    QString Caption;
    TSqlType SqlType = urSql_Server;
    TLanguage Language = GB; // chooses the fonts of the form and the date picker
    QString ImeName;
    QColor Color;
    QColor ColorOnFocus;
    QColor ColorNotOnFocus;
    int FieldIndex = -1;
    int ConnectionIndex = -1;
    TPopupWindowEvent PopupWindow;
    TNoSElectSQLEvent SelectSQL;
    QString AllDataSQL;
    TFindDatePicker DatePicker;

    // Marks the boxes for refilling and shares the definitions; inputs and the last condition stay.
    void SetFieldsData(const TFieldsDataArray& fields);
    bool Execute();
    void GetCondition(TSqlFragment& condition) const;
    bool IsAllData() const;

    void SetConnectNames(const TFindConnectTypeNameArray& names);
    void FieldChanged();
    void PickValue();

    TQXFindSimpleForm* Form() const { return m_form.get(); }

    // The form's font for a language: 宋体 9 pt, or the Big5-named 新細明體 11 pt.
    static QFont LanguageFont(TLanguage language);

private:
    std::unique_ptr<TQXFindSimpleForm> m_form;
};
