#pragma once
// TSelectExcelFieldForm: "EXCEL导入字段设置窗口", the column mapping of an
// Excel import. Worksheet columns on the left are paired with the record's
// fields on the right; "确定" stores the pairs per top-level type, in one
// transaction, and the import uses them. The document import's twin derives
// from it with its own texts and tables.
#include "ExcelImportUnit.h"
#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QToolButton;
class TQXComboBox;
class TQXListBox;

struct TExcelFieldFormSetup {
    QString Connection;
    QString TopTypeId;
    QStringList ExcelColumns; // the open worksheet's column names
};

// The texts and tables that tell the volume mapping from the document mapping.
struct TExcelFieldFormKind {
    QString FieldTable;   // the field definition rows
    QString MappingTable; // the stored pairs
    QString FieldLabel;   // the right column's label
    QString Note1;
    QString Note2;
    int Width = 498;
    int FieldLabelWidth = 0; // 0: as wide as its text

    static TExcelFieldFormKind Volumes();
};

class TSelectExcelFieldForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectExcelFieldForm(const TExcelFieldFormSetup& setup, QWidget* owner = nullptr);

    QLabel* Label3;               // "EXCEL字段"
    QLabel* Label1;               // the record's fields
    QLabel* Label2;
    QLabel* Label4;
    TQXComboBox* QXComboBox1;     // worksheet columns
    TQXComboBox* QXComboBox2;     // field captions
    TQXListBox* QXListBox1;       // the pairs' columns
    TQXListBox* QXListBox2;       // the pairs' fields
    QToolButton* Button_Right1;   // "增加导入字段"
    QToolButton* SpeedButton1;    // "删除导入字段"
    QPushButton* Button_ok;       // "确定"
    QPushButton* Button_Close;    // "关闭"

    QStringList FieldCaptions;
    QStringList FieldNames;

    void Button_Right1Click();
    void SpeedButton1Click();
    void Button_okClick();
    void Button_CloseClick() { done(2); }

    // The pairs as listed, with their field names.
    QList<TExcelMappingPair> ListedPairs() const;

    void reject() override { done(2); }

protected:
    TSelectExcelFieldForm(const TExcelFieldFormSetup& setup, const TExcelFieldFormKind& kind, QWidget* owner);
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void load();

    TExcelFieldFormSetup m_setup;
    TExcelFieldFormKind m_kind;
};
