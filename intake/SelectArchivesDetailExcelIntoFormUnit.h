#pragma once
// TSelectArchivesDetailExcelIntoForm: the import of a workbook's rows as
// documents of one volume, through the document list's own record set. The
// document list opens it through OpenExcelDocumentImport with the volume's
// key, its top-level type and its record set.
#include "DocumentImportUnit.h"
#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class TQXComboEdit;
class TQXQuery;
class TSheetTableModel;

struct TExcelDocumentImportSetup {
    QString Connection;        // empty: the program's connection
    QString VolumeRecordId;    // the volume's ARCHIVE_RECORD_ID
    QString TopTypeId;         // the volume's top-level type
    TQXQuery* DocumentQuery = nullptr; // the document list's record set
    QWidget* Owner = nullptr;
};

class TSelectArchivesDetailExcelIntoForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectArchivesDetailExcelIntoForm(const TExcelDocumentImportSetup& setup, QWidget* owner = nullptr);
    ~TSelectArchivesDetailExcelIntoForm() override;

    QLabel* Label56;
    TQXComboEdit* QXComboEdit1; // the workbook's path
    QStackedWidget* GridStack;
    QTableView* DBGrid1;
    QTableView* DBGridShow;
    QProgressBar* ProgressBar1;
    QPushButton* Button_ok;     // "开始导入"
    QPushButton* Button_Close;  // "关闭"

    int ProgressCount = 0;

    void OpenWorkbook(const QString& path);
    TSheetReader* Reader() const { return m_reader.get(); }

    void QXComboEdit1ButtonClick();
    void Button_okClick();
    void Button_CloseClick() { done(2); }

    void reject() override { done(2); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void closeWorkbook();

    TExcelDocumentImportSetup m_setup;
    QString m_connection;
    std::unique_ptr<TSheetReader> m_reader;
    TSheetTableModel* m_model;
};

// Shows the import window modally; 1 after an import ran or the mapping window
// was closed without "确定", 2 when the user closed it.
int OpenExcelDocumentImport(const TExcelDocumentImportSetup& setup);
