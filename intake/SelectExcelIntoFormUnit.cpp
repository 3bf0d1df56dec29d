/*
 * Imports a worksheet's rows as volumes of one archive type. The type comes from the caller or
 * from a picker; QXComboEdit2 shows only its path, while ImportTypeId holds the value used.
 * Button_okClick checks the input, opens the mapping window and asks; runImport then reads the
 * stored mapping back and calls RunVolumeImport. Grid and import share m_reader, so showing stops
 * before the run and starts again when the clearing failed or the sheet is damaged.
 */
#include "SelectExcelIntoFormUnit.h"
#include "ArchiveLookupsUnit.h"
#include "ExceptionUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "SelectArchivesTypeFormUnit.h"
#include "SelectExcelFieldFormUnit.h"
#include "SheetTableModelUnit.h"
#include "SysRoutinesUnit.h"
#include <QLabel>
#include <QProgressBar>

namespace {

const QString FileLabel = QStringLiteral("选择记录档案资料的Excel文件");
const QString NoFile = QStringLiteral("必须选择要导入档案资料的Excel文件");
const QString NoRows = QStringLiteral("Excel文件里没有档案资料");
const QString NoType = QStringLiteral("必须选择档案类别");
const QString EmptyTable = QStringLiteral("打开的Excel文件里没有档案资料");
const QString ClearFailed = QStringLiteral("档案临时中转库现有的记录删除过程发生错误");
const QString Done = QStringLiteral("档案资料导入完成");

} // namespace

TSelectExcelIntoForm::TSelectExcelIntoForm(const TExcelVolumeImportSetup& setup, QWidget* owner)
    : TExcelImportWindow(QStringLiteral("SelectExcelIntoForm"), QStringLiteral("档案资料从Excel文件导入临时中转库窗口"),
                         FileLabel, 420, setup.Connection, owner),
      m_setup(setup)
{
    ImportTypeId = setup.ImportTypeId;
    ImportTypeName = setup.ImportTypeName;
    // m_picker is a QPointer, so a lent picker destroyed by its owner reads as null and a new one
    // is made on the next click.
    m_picker = setup.TypePicker;

    Label5 = BlueLabel(QStringLiteral("档案类别选择"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(450, 8, 420, 18);
    QXComboEdit2 = new TQXComboEdit(this);
    QXComboEdit2->setObjectName(QStringLiteral("QXComboEdit2"));
    QXComboEdit2->setGeometry(450, 28, 420, 24);
    QXComboEdit2->SetReadOnly(true);
    QXComboEdit2->SetColorOnFocus(DefaultEditColor());
    QXComboEdit2->OnButtonClick = [this](QObject*) { QXComboEdit2ButtonClick(); };
    // The button picks a type from a list: the usual three dots, not an empty face.
    QXComboEdit2->SetGlyphKind(gkEllipsis);

    QXComboEdit2->setText(GetArchiveTypePath(ImportTypeId));
}

void TSelectExcelIntoForm::QXComboEdit2ButtonClick()
{
    if (!m_picker) {
        // Made once and reused; this window is its parent and destroys it. ShowAllFlag is set only
        // here, a lent picker keeps its caller's setting.
        m_picker = new TSelectArchivesTypeForm(this);
        m_picker->ShowAllFlag = m_setup.ShowAllTypes;
    }
    m_picker->SetRootType(ImportTypeId, ImportTypeName);
    m_picker->raise();
    // Cancelling or choosing nothing leaves the former type and its path.
    if (m_picker->exec() != 1 || m_picker->ChosenTypeId.isEmpty())
        return;
    ImportTypeId = m_picker->ChosenTypeId;
    ImportTypeName = m_picker->ChosenTypeName;
    QXComboEdit2->setText(GetArchiveTypePath(ImportTypeId));
}

void TSelectExcelIntoForm::Button_okClick()
{
    auto refuse = [this](const QString& text, QWidget* focus) {
        ShowWarningFor(this, text);
        focus->setFocus();
    };
    const QString refusal = workbookRefusal(NoFile, NoRows);
    if (!refusal.isEmpty())
        return refuse(refusal, QXComboEdit1);
    if (QXComboEdit2->text().trimmed().isEmpty())
        return refuse(NoType, QXComboEdit2);
    if (sheetShownEmpty())
        return refuse(EmptyTable, QXComboEdit1);

    // Mappings are kept per top-level type, the first three characters of the id: 001002 gives
    // 001. The full ImportTypeId still goes to the import.
    const QString top = ImportTypeId.left(3);
    {
        TExcelFieldFormSetup mapping;
        mapping.Connection = m_connection;
        mapping.TopTypeId = top;
        mapping.ExcelColumns = m_reader->ColumnNames();
        std::unique_ptr<TSelectExcelFieldForm> form;
        try {
            form = std::make_unique<TSelectExcelFieldForm>(mapping, this);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, e);
            return;
        }
        // Closing the mapping window without storing also ends the import window, with 1.
        if (form->exec() != 1) {
            form.reset();
            done(1);
            return;
        }
    }
    const QString name = StoredTypeName(top, m_connection);
    // A no returns to the open window; the stored mapping stays.
    if (!AskYesNoFor(this, QStringLiteral("档案类别: ") + name + QStringLiteral("\n\r")
                               + QStringLiteral("导入新的EXCEL文件中的资料时档案临时中转库该类别下的档案记录将被删除,是否开始导入")))
        return;
    runImport(top);
}

void TSelectExcelIntoForm::runImport(const QString& topTypeId)
{
    TVolumeImportSetup setup;
    setup.Connection = m_connection;
    setup.ImportTypeId = ImportTypeId;
    setup.UserName = CurrentUserName;
    setup.WorkDate = ServerDateText;
    setup.WorkstationNumber = WorkstationNumber;
    // The mapping window has stored the pairs under the same topTypeId, so they are read from the
    // table and not passed along.
    setup.Mapping = ReadExcelMapping(m_connection, VolumeMappingTable, topTypeId);
    setup.Progress = startProgress(256);
    stopShowingSheet();

    TVolumeImportResult result;
    try {
        result = RunVolumeImport(*m_reader, setup);
    } catch (const std::exception& e) {
        runFailed(e);
        return;
    }
    ProgressBar1->setValue(0);
    // The window stays open after this failure, so the grid gets its sheet back before the warning
    // and the user can start again.
    if (!result.Cleared) {
        showSheetAgain();
        ShowWarningFor(this, ClearFailed);
        return;
    }
    if (result.SheetDamaged) {
        showSheetAgain();
        ShowWarningFor(this, SheetOpenErrorText(QXComboEdit1->text()));
        return;
    }
    showFailedRows(result.Lines);
    ShowWarningFor(this, Done);
    done(1);
}

int OpenExcelVolumeImport(const TExcelVolumeImportSetup& setup)
{
    TSelectExcelIntoForm form(setup, setup.Owner);
    return form.exec();
}
