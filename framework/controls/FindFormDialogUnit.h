#pragma once
// The multi-condition find dialog that list windows and workspaces keep: the
// user lists conditions joined by "并且" or "或者"; on OK the window reads the
// condition fragments (fragments with bound values) and the readable text.
#include "QXFindFormUnit.h"
#include <QObject>
#include <memory>

class TFindFormDialog : public QObject {
    Q_OBJECT

public:
    explicit TFindFormDialog(QObject* owner = nullptr);
    ~TFindFormDialog() override;

    QString Caption;                // the form reads Caption + "查找窗口"
    TSqlType SqlType = urSql_Server;
    TLanguage Language = GB;        // held for the windows
    QString ImeName;
    QColor Color;
    QColor ColorOnFocus;
    QColor ColorNotOnFocus;
    int FieldIndex = -1;
    int ConnectionIndex = -1;
    TPopupWindowEvent PopupWindow;
    TNoSElectSQLEvent SelectSQL;
    // Offers "全部数据" when not empty.
    QString AllDataSQL;
    // The date picker; when empty, the one the program installed.
    TFindDatePicker DatePicker;

    // Empties the form and shares the column definitions.
    void SetFieldsData(const TFieldsDataArray& fields);
    // Modal; true when the user ended it with OK or "全部数据".
    bool Execute();
    // After OK the first fragment has no connector; each further one begins " and " or " or ".
    QList<TSqlFragment> GetConditions() const;
    void GetConditionText(QString& text) const;
    bool IsAllData() const;

    void Clear();
    void SetConnectNames(const TFindConnectTypeNameArray& names);
    void FieldChanged();
    void PickValue();

    TQXFindForm* Form() const { return m_form.get(); }

private:
    std::unique_ptr<TQXFindForm> m_form;
};
