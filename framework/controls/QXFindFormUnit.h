#pragma once
// The modal forms of the find dialogs. TQXFindFormBase holds what both share:
// the field, relation and value inputs, the field change, the pick step, the
// text clean-up and the keys; TQXFindForm adds the list of conditions.
#include "FindConditionUnit.h"
#include "QXEditUnit.h"
#include <QDialog>
#include <QFont>
#include <QList>
#include <QStringList>
#include <optional>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class TQXFindFormBase : public QDialog {
    Q_OBJECT

public:
    TQXFindFormBase(TFindRules rules, QWidget* parent = nullptr);

    QLabel* FieldLabel;
    QLabel* ConnectionLabel;
    QLabel* ValueLabel;
    QLabel* YearLabel;
    QLabel* MonthLabel;
    TQXComboBox* ComboBox1; // field box
    TQXComboBox* ComboBox2; // relation box
    TQXComboBox* ComboBox3; // choice box
    TQXEdit* TextEdit;
    TQXEdit* YearEdit;
    TQXEdit* MonthEdit;
    TQXComboEdit* DateEdit; // picker field
    QPushButton* SureButton;
    QPushButton* AllDataButton;
    QPushButton* CloseButton;

    // Shared with the window, its query and its grids.
    TFieldsDataArray FieldsData;
    TFindConnectTypeNameArray ConnectNames;
    TSqlType SqlType = urSql_Server;
    bool AllData = false;
    bool Reload = true; // the field and relation boxes are refilled on the next showing
    QString FindCode;
    QString FindFieldName;
    QString PickedValue;
    QString PickedId;
    TPickedCondition PickedCondition;

    TPopupWindowEvent PopupWindow;
    TNoSElectSQLEvent SelectSQL;
    TFindDatePicker DatePicker; // when empty, the one the program installed
    QColor CalendarColor;
    std::optional<QFont> PickerFont;

    // The field box's change.
    void FieldChanged();
    // The picker field's button, also Enter in it.
    void PickValue();
    // Empties the month, year, text and picker fields.
    void ClearValueInputs();
    // The seven inputs the colours and the input-method name go to.
    QList<QWidget*> Inputs() const;

protected:
    TFindInputs CurrentInputs() const;
    TFindContext Context() const;
    // Runs the checks and builds; a refusal is shown and focuses its input.
    std::optional<TFindCondition> BuildCondition();
    void FocusInput(TFindFocus focus);
    void ApplyRelationChange(TFindRelationChange change);

    virtual void SureClick() = 0;
    virtual void AllDataClick() = 0;
    void CloseClick() { reject(); }

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void InstallKeyPreview();

    TFindRules m_rules;

private:
    void showInputs(TFindInput input);
    void cleanTextEdit();
};

class TQXFindForm : public TQXFindFormBase {
    Q_OBJECT

public:
    explicit TQXFindForm(QWidget* parent = nullptr);

    QGroupBox* LogicGroup;
    QRadioButton* AndButton;
    QRadioButton* OrButton;
    QPushButton* DownButton;
    QPushButton* ClearButton;
    QListWidget* ListBox1;

    QList<TSqlFragment> Conditions; // one per line of ListBox1, in the same order

    void AddCondition();
    void RemoveCondition();
    // Empties boxes, inputs, lines and fragments and marks the boxes for refilling.
    void ClearAll();

protected:
    void SureClick() override;
    void AllDataClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateClearButton();
};
