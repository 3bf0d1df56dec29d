/*
 * Runs the import of a worksheet's rows into one volume. Button_okClick takes the steps in a fixed
 * order: checks on the workbook, the mapping window, the question, then RunDocumentImport. The
 * mapping window and the run do not hand pairs to each other directly; the pairs pass through
 * DocumentMappingTable under m_setup.TopTypeId. The grid and the run share m_reader, so the grid
 * has to stop reading before the run starts.
 */
#include "SelectArchivesDetailExcelIntoFormUnit.h"
#include "ExceptionUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "SelectArchivesDetailExcelFieldFormUnit.h"
#include <QProgressBar>

namespace {

const QString NoFile = QStringLiteral("必须选择要导入档案明细的Excel文件");
const QString NoRows = QStringLiteral("Excel文件里没有档案明细");
const QString EmptyTable = QStringLiteral("打开的Excel文件里没有档案明细");
const QString Question = QStringLiteral("是否开始导入");
const QString Done = QStringLiteral("资料资料导入完成");

} // namespace

TSelectArchivesDetailExcelIntoForm::TSelectArchivesDetailExcelIntoForm(const TExcelDocumentImportSetup& setup,
                                                                       QWidget* owner)
    : TExcelImportWindow(QStringLiteral("SelectArchivesDetailExcelIntoForm"),
                         DetailRecordWord + QStringLiteral("从Excel文件导入窗口"),
                         QStringLiteral("选择") + DetailRecordWord + QStringLiteral("的Excel文件"), 860,
                         setup.Connection, owner),
      m_setup(setup)
{
}

void TSelectArchivesDetailExcelIntoForm::Button_okClick()
{
    auto refuse = [this](const QString& text) {
        ShowWarningFor(this, text);
        QXComboEdit1->setFocus();
    };
    const QString refusal = workbookRefusal(NoFile, NoRows);
    if (!refusal.isEmpty())
        return refuse(refusal);
    if (sheetShownEmpty())
        return refuse(EmptyTable);

    {
        TExcelFieldFormSetup mapping;
        mapping.Connection = m_connection;
        mapping.TopTypeId = m_setup.TopTypeId;
        mapping.ExcelColumns = m_reader->ColumnNames();
        std::unique_ptr<TSelectArchivesDetailExcelFieldForm> form;
        try {
            // The constructor already queries the database, so a failure arrives here and leaves
            // the import window open.
            form = std::make_unique<TSelectArchivesDetailExcelFieldForm>(mapping, this);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, e);
            return;
        }
        // Only a stored mapping ends with 1. Any other end closes the import window too, and the
        // mapping window is destroyed first.
        if (form->exec() != 1) {
            form.reset();
            done(1);
            return;
        }
    }
    // A no keeps the window open; the mapping is already stored by then.
    if (!AskYesNoFor(this, Question))
        return;

    TDocumentImportSetup setup;
    setup.Connection = m_connection;
    setup.VolumeRecordId = m_setup.VolumeRecordId;
    setup.WorkstationNumber = WorkstationNumber;
    setup.DocumentQuery = m_setup.DocumentQuery;
    setup.Progress = startProgress(64);
    // The run moves the same reader, so a grid still fetching rows would shift its position.
    stopShowingSheet();
    TDocumentImportResult result;
    try {
        setup.Mapping = ReadExcelMapping(m_connection, DocumentMappingTable, m_setup.TopTypeId);
        result = RunDocumentImport(*m_reader, setup);
    } catch (const std::exception& e) {
        runFailed(e);
        return;
    }
    ProgressBar1->setValue(0);
    // A refusal from the run ends the window without a list of failed rows or the closing message.
    if (!result.Refusal.isEmpty()) {
        ShowWarningFor(this, result.Refusal);
        done(1);
        return;
    }
    showFailedRows(result.Lines);
    if (!m_reader->Error().isEmpty())
        ShowWarningFor(this, SheetOpenErrorText(QXComboEdit1->text()));
    ShowWarningFor(this, Done);
    done(1);
}

int OpenExcelDocumentImport(const TExcelDocumentImportSetup& setup)
{
    TSelectArchivesDetailExcelIntoForm form(setup, setup.Owner);
    return form.exec();
}
