#pragma once
// TSelectExcelIntoForm: "档案资料从Excel文件导入临时中转库窗口", the import of
// a workbook's volumes into the intake table as volumes of one archive type.
// The user picks the workbook and the type, sees the worksheet, and starts the
// import; the column mapping window comes first, then the question; the
// clearing of the type's intake volumes and the new ones are one transaction.
// The intake list opens it through OpenExcelVolumeImport.
#include "ExcelImportUnit.h"
#include "ExcelImportWindowUnit.h"
#include <QPointer>

class QLabel;
class TQXComboEdit;
class TSelectArchivesTypeForm;

struct TExcelVolumeImportSetup {
    QString Connection;     // empty: the program's connection
    QString ImportTypeId;   // the selected type of the caller's tree
    QString ImportTypeName;
    // The caller's type picker, lent; without one the window makes its own.
    TSelectArchivesTypeForm* TypePicker = nullptr;
    bool ShowAllTypes = false; // the caller's 管理 right, for a picker of the window's own
    QWidget* Owner = nullptr;
};

class TSelectExcelIntoForm : public TExcelImportWindow {
    Q_OBJECT
public:
    explicit TSelectExcelIntoForm(const TExcelVolumeImportSetup& setup, QWidget* owner = nullptr);

    QLabel* Label5;
    TQXComboEdit* QXComboEdit2; // the type's path

    QString ImportTypeId;
    QString ImportTypeName;

    void QXComboEdit2ButtonClick();
    void Button_okClick() override;

private:
    void runImport(const QString& topTypeId);

    TExcelVolumeImportSetup m_setup;
    QPointer<TSelectArchivesTypeForm> m_picker;
};

// Shows the import window modally and answers its result: 1 when an import
// ran or the mapping window was closed without "确定", 2 when the user closed it.
int OpenExcelVolumeImport(const TExcelVolumeImportSetup& setup);
