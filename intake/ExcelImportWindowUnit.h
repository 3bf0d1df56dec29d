#pragma once
// What the two Excel import windows share: the workbook's file edit and its
// dialog, the read-only grid of the worksheet, the progress bar, "开始导入"
// and "关闭", Esc for the import, and the steps around running one. Each
// window adds its own fields and checks and says what an import does.
#include "SheetReaderUnit.h"
#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class TQXComboEdit;
class TSheetTableModel;

class TExcelImportWindow : public QDialog {
    Q_OBJECT
public:
    ~TExcelImportWindow() override;

    QLabel* Label56;
    TQXComboEdit* QXComboEdit1; // the workbook's path
    QStackedWidget* GridStack;
    QTableView* DBGrid1;        // the worksheet
    QTableView* DBGridShow;     // in front while no worksheet is open
    QProgressBar* ProgressBar1;
    QPushButton* Button_ok;     // "开始导入"
    QPushButton* Button_Close;  // "关闭"

    int ProgressCount = 0;

    // The file dialog's choice: opens the workbook and shows its first worksheet.
    void OpenWorkbook(const QString& path);
    bool WorkbookOpen() const { return bool(m_reader); }
    TSheetReader* Reader() const { return m_reader.get(); }

    void QXComboEdit1ButtonClick();
    virtual void Button_okClick() = 0;
    void Button_CloseClick() { done(2); }

    void reject() override { done(2); }

protected:
    // The file edit is fileEditWidth wide; the space beside it is the window's.
    TExcelImportWindow(const QString& objectName, const QString& title, const QString& fileLabel, int fileEditWidth,
                       const QString& connection, QWidget* owner);
    void keyPressEvent(QKeyEvent* event) override;

    // The first checks of "开始导入": a file chosen, open, with rows. The
    // refusal's text, empty when they pass.
    QString workbookRefusal(const QString& noFile, const QString& noRows) const;
    // True when the worksheet shown has no row at all.
    bool sheetShownEmpty() const;

    // Readies the bar for a run over the sheet's rows; the answer is the run's
    // progress, letting the window paint every eventsEvery rows.
    std::function<void(int)> startProgress(int eventsEvery);
    // The grid stops reading while an import runs, and shows the sheet again after.
    void stopShowingSheet();
    void showSheetAgain();
    // A run that raised: nothing was kept, the window stays for another try.
    void runFailed(const std::exception& e);
    // The failed rows' lines, in the message list when there are any.
    void showFailedRows(const QStringList& lines);

    QString m_connection;
    std::unique_ptr<TSheetReader> m_reader;

private:
    void closeWorkbook();

    TSheetTableModel* m_model;
};
