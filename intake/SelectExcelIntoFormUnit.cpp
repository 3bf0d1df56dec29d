#include "SelectExcelIntoFormUnit.h"
#include "ErrorMsgUnit.h"
#include "ExceptionUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "SelectArchivesTypeFormUnit.h"
#include "SelectExcelFieldFormUnit.h"
#include "SheetTableModelUnit.h"
#include "SysRoutinesUnit.h"
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

namespace {

const QString FileLabel = QStringLiteral("选择记录档案资料的Excel文件");
const QString NoFile = QStringLiteral("必须选择要导入档案资料的Excel文件");
const QString NotOpen = QStringLiteral("没有打开Excel文件");
const QString NoRows = QStringLiteral("Excel文件里没有档案资料");
const QString NoType = QStringLiteral("必须选择档案类别");
const QString EmptyTable = QStringLiteral("打开的Excel文件里没有档案资料");
const QString ClearFailed = QStringLiteral("档案临时中转库现有的记录删除过程发生错误");
const QString Done = QStringLiteral("档案资料导入完成");

} // namespace

TSelectExcelIntoForm::TSelectExcelIntoForm(const TExcelVolumeImportSetup& setup, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                         | Qt::WindowCloseButtonHint),
      m_setup(setup), m_connection(setup.Connection.isEmpty() ? QXDatabaseName : setup.Connection)
{
    setObjectName(QStringLiteral("SelectExcelIntoForm"));
    setWindowTitle(QStringLiteral("档案资料从Excel文件导入临时中转库窗口"));
    setFixedSize(880, 480);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    ImportTypeId = setup.ImportTypeId;
    ImportTypeName = setup.ImportTypeName;
    m_picker = setup.TypePicker;

    Label56 = BlueLabel(FileLabel, this);
    Label56->setObjectName(QStringLiteral("Label56"));
    Label56->setGeometry(10, 8, 420, 18);
    QXComboEdit1 = new TQXComboEdit(this);
    QXComboEdit1->setObjectName(QStringLiteral("QXComboEdit1"));
    QXComboEdit1->setGeometry(10, 28, 420, 24);
    QXComboEdit1->SetReadOnly(true);
    QXComboEdit1->SetColorOnFocus(DefaultEditColor());
    QXComboEdit1->OnButtonClick = [this](QObject*) { QXComboEdit1ButtonClick(); };

    Label5 = BlueLabel(QStringLiteral("档案类别选择"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(450, 8, 420, 18);
    QXComboEdit2 = new TQXComboEdit(this);
    QXComboEdit2->setObjectName(QStringLiteral("QXComboEdit2"));
    QXComboEdit2->setGeometry(450, 28, 420, 24);
    QXComboEdit2->SetReadOnly(true);
    QXComboEdit2->SetColorOnFocus(DefaultEditColor());
    QXComboEdit2->OnButtonClick = [this](QObject*) { QXComboEdit2ButtonClick(); };

    GridStack = new QStackedWidget(this);
    GridStack->setGeometry(10, 60, 860, 350);
    m_model = new TSheetTableModel(this);
    DBGrid1 = new QTableView(GridStack);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    StyleSheetGrid(DBGrid1, true);
    DBGridShow = new QTableView(GridStack);
    DBGridShow->setObjectName(QStringLiteral("DBGridShow"));
    StyleSheetGrid(DBGridShow, false);
    GridStack->addWidget(DBGridShow);
    GridStack->addWidget(DBGrid1);
    GridStack->setCurrentWidget(DBGridShow);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(10, 416, 860, 16);
    ProgressBar1->setTextVisible(false);
    // An equal minimum and maximum would make Qt draw a busy bar while nothing runs.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);

    Button_ok = new QPushButton(QStringLiteral("开始导入"), this);
    Button_ok->setObjectName(QStringLiteral("Button_ok"));
    Button_ok->setGeometry(330, 440, 90, 28);
    Button_ok->setAutoDefault(false);
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    Button_Close->setGeometry(460, 440, 90, 28);
    Button_Close->setAutoDefault(false);
    connect(Button_ok, &QPushButton::clicked, this, [this] { Button_okClick(); });
    connect(Button_Close, &QPushButton::clicked, this, [this] { Button_CloseClick(); });

    QXComboEdit2->setText(GetArchiveTypePath(ImportTypeId));
}

TSelectExcelIntoForm::~TSelectExcelIntoForm()
{
    closeWorkbook();
}

void TSelectExcelIntoForm::closeWorkbook()
{
    m_model->SetReader(nullptr);
    m_reader.reset();
}

void TSelectExcelIntoForm::keyPressEvent(QKeyEvent* event)
{
    // Esc starts the import, as "开始导入" does.
    if (event->key() == Qt::Key_Escape) {
        Button_ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSelectExcelIntoForm::QXComboEdit1ButtonClick()
{
    QFileDialog dialog(this, Label56->text());
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Excel (*.doc *.xls *.docx *.xlsx)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenWorkbook(dialog.selectedFiles().constFirst());
}

void TSelectExcelIntoForm::OpenWorkbook(const QString& path)
{
    closeWorkbook();
    QXComboEdit1->setText(path);
    TSheetOpenResult opened = OpenSheetReader(path);
    if (!opened.Reader) {
        GridStack->setCurrentWidget(DBGridShow);
        ShowWarningFor(this, opened.Message);
        QXComboEdit1->setFocus();
        return;
    }
    m_reader = std::move(opened.Reader);
    m_model->SetReader(m_reader.get());
    GridStack->setCurrentWidget(DBGrid1);
    ProgressBar1->setMaximum(qMax(1, m_reader->RowCount()));
    ProgressCount = 0;
    ProgressBar1->setValue(0);
}

void TSelectExcelIntoForm::QXComboEdit2ButtonClick()
{
    if (!m_picker) {
        m_picker = new TSelectArchivesTypeForm(this);
        m_picker->ShowAllFlag = m_setup.ShowAllTypes;
    }
    m_picker->SetRootType(ImportTypeId, ImportTypeName);
    m_picker->raise();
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
    if (QXComboEdit1->text().trimmed().isEmpty())
        return refuse(NoFile, QXComboEdit1);
    if (!m_reader)
        return refuse(NotOpen, QXComboEdit1);
    if (m_reader->RowCount() <= 0)
        return refuse(NoRows, QXComboEdit1);
    if (QXComboEdit2->text().trimmed().isEmpty())
        return refuse(NoType, QXComboEdit2);
    if (m_model->rowCount() == 0 && !m_model->canFetchMore({}))
        return refuse(EmptyTable, QXComboEdit1);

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
        if (form->exec() != 1) {
            form.reset();
            done(1);
            return;
        }
    }
    const QString name = QueryTextValue(m_connection,
                                        QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM QX_ARCHIVE_TYPE_TABLE "
                                                       "WHERE ARCHIVE_TYPE_ID = ?"),
                                        {top});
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
    setup.Mapping = ReadExcelMapping(m_connection, VolumeMappingTable, topTypeId);
    ProgressBar1->setMaximum(qMax(1, m_reader->RowCount()));
    ProgressCount = 0;
    setup.Progress = [this](int position) {
        ProgressCount = position + 1;
        ProgressBar1->setValue(position);
        if (position % 256 == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    m_model->StopReading();

    TVolumeImportResult result;
    try {
        result = RunVolumeImport(*m_reader, setup);
    } catch (const std::exception& e) {
        // Nothing was kept; the window stays for another try.
        ProgressBar1->setValue(0);
        m_model->SetReader(m_reader.get());
        ShowExceptionMessage(this, e);
        return;
    }
    if (!result.Cleared) {
        ProgressBar1->setValue(0);
        m_model->SetReader(m_reader.get());
        ShowWarningFor(this, ClearFailed);
        return;
    }
    ProgressBar1->setValue(0);
    if (result.SheetDamaged) {
        m_model->SetReader(m_reader.get());
        ShowWarningFor(this, SheetOpenErrorText(QXComboEdit1->text()));
        return;
    }
    {
        TErrorMsgForm messages(this);
        for (const QString& line : result.Lines)
            messages.AddLine(line);
        messages.ShowModalIfAny();
    }
    ShowWarningFor(this, Done);
    done(1);
}

int OpenExcelVolumeImport(const TExcelVolumeImportSetup& setup)
{
    TSelectExcelIntoForm form(setup, setup.Owner);
    return form.exec();
}
