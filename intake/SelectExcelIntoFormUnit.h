#pragma once
// TSelectExcelIntoForm: "档案资料从Excel文件导入临时中转库窗口", the import of
// a workbook's volumes into the intake table as volumes of one archive type.
// The user picks the workbook and the type, sees the worksheet, and starts the
// import; the column mapping window comes first, then the question; the
// clearing of the type's intake volumes and the new ones are one transaction.
// The intake list opens it through OpenExcelVolumeImport.
#include "ExcelImportUnit.h"
#include <QDialog>
#include <QPointer>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class TErrorMsgForm;
class TQXComboEdit;
class TSelectArchivesTypeForm;
class TSheetTableModel;

struct TExcelVolumeImportSetup {
    QString Connection;     // empty: the program's connection
    QString ImportTypeId;   // the selected type of the caller's tree
    QString ImportTypeName;
    // The caller's type picker, lent; without one the window makes its own.
    TSelectArchivesTypeForm* TypePicker = nullptr;
    bool ShowAllTypes = false; // the caller's 管理 right, for a picker of the window's own
    QWidget* Owner = nullptr;
};

class TSelectExcelIntoForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectExcelIntoForm(const TExcelVolumeImportSetup& setup, QWidget* owner = nullptr);
    ~TSelectExcelIntoForm() override;

    QLabel* Label56;
    TQXComboEdit* QXComboEdit1; // the workbook's path
    QLabel* Label5;
    TQXComboEdit* QXComboEdit2; // the type's path
    QStackedWidget* GridStack;
    QTableView* DBGrid1;        // the worksheet
    QTableView* DBGridShow;     // in front while no worksheet is open
    QProgressBar* ProgressBar1;
    QPushButton* Button_ok;     // "开始导入"
    QPushButton* Button_Close;  // "关闭"

    QString ImportTypeId;
    QString ImportTypeName;
    int ProgressCount = 0;

    // The file dialog's choice: opens the workbook and shows its first worksheet.
    void OpenWorkbook(const QString& path);
    bool WorkbookOpen() const { return bool(m_reader); }
    TSheetReader* Reader() const { return m_reader.get(); }

    void QXComboEdit1ButtonClick();
    void QXComboEdit2ButtonClick();
    void Button_okClick();
    void Button_CloseClick() { done(2); }

    void reject() override { done(2); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void closeWorkbook();
    void runImport(const QString& topTypeId);

    TExcelVolumeImportSetup m_setup;
    QString m_connection;
    std::unique_ptr<TSheetReader> m_reader;
    TSheetTableModel* m_model;
    QPointer<TSelectArchivesTypeForm> m_picker;
};

// Shows the import window modally and answers its result: 1 when an import
// ran or the mapping window was closed without "确定", 2 when the user closed it.
int OpenExcelVolumeImport(const TExcelVolumeImportSetup& setup);
