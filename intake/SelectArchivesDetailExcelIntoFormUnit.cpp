#include "SelectArchivesDetailExcelIntoFormUnit.h"
#include "ErrorMsgUnit.h"
#include "ExceptionUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "SelectArchivesDetailExcelFieldFormUnit.h"
#include "SheetTableModelUnit.h"
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

namespace {

const QString NoFile = QStringLiteral("必须选择要导入档案明细的Excel文件");
const QString NotOpen = QStringLiteral("没有打开Excel文件");
const QString NoRows = QStringLiteral("Excel文件里没有档案明细");
const QString EmptyTable = QStringLiteral("打开的Excel文件里没有档案明细");
const QString Question = QStringLiteral("是否开始导入");
const QString Done = QStringLiteral("资料资料导入完成");

} // namespace

TSelectArchivesDetailExcelIntoForm::TSelectArchivesDetailExcelIntoForm(const TExcelDocumentImportSetup& setup,
                                                                       QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                         | Qt::WindowCloseButtonHint),
      m_setup(setup), m_connection(setup.Connection.isEmpty() ? QXDatabaseName : setup.Connection)
{
    setObjectName(QStringLiteral("SelectArchivesDetailExcelIntoForm"));
    setWindowTitle(DetailRecordWord + QStringLiteral("从Excel文件导入窗口"));
    setFixedSize(880, 480);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    Label56 = BlueLabel(QStringLiteral("选择") + DetailRecordWord + QStringLiteral("的Excel文件"), this);
    Label56->setObjectName(QStringLiteral("Label56"));
    Label56->setGeometry(10, 8, 860, 18);
    QXComboEdit1 = new TQXComboEdit(this);
    QXComboEdit1->setObjectName(QStringLiteral("QXComboEdit1"));
    QXComboEdit1->setGeometry(10, 28, 860, 24);
    QXComboEdit1->SetReadOnly(true);
    QXComboEdit1->SetColorOnFocus(DefaultEditColor());
    QXComboEdit1->OnButtonClick = [this](QObject*) { QXComboEdit1ButtonClick(); };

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
}

TSelectArchivesDetailExcelIntoForm::~TSelectArchivesDetailExcelIntoForm()
{
    closeWorkbook();
}

void TSelectArchivesDetailExcelIntoForm::closeWorkbook()
{
    m_model->SetReader(nullptr);
    m_reader.reset();
}

void TSelectArchivesDetailExcelIntoForm::keyPressEvent(QKeyEvent* event)
{
    // Esc starts the import, as "开始导入" does.
    if (event->key() == Qt::Key_Escape) {
        Button_ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSelectArchivesDetailExcelIntoForm::QXComboEdit1ButtonClick()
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

void TSelectArchivesDetailExcelIntoForm::OpenWorkbook(const QString& path)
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

void TSelectArchivesDetailExcelIntoForm::Button_okClick()
{
    auto refuse = [this](const QString& text) {
        ShowWarningFor(this, text);
        QXComboEdit1->setFocus();
    };
    if (QXComboEdit1->text().trimmed().isEmpty())
        return refuse(NoFile);
    if (!m_reader)
        return refuse(NotOpen);
    if (m_reader->RowCount() <= 0)
        return refuse(NoRows);
    if (m_model->rowCount() == 0 && !m_model->canFetchMore({}))
        return refuse(EmptyTable);

    {
        TExcelFieldFormSetup mapping;
        mapping.Connection = m_connection;
        mapping.TopTypeId = m_setup.TopTypeId;
        mapping.ExcelColumns = m_reader->ColumnNames();
        std::unique_ptr<TSelectArchivesDetailExcelFieldForm> form;
        try {
            form = std::make_unique<TSelectArchivesDetailExcelFieldForm>(mapping, this);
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
    if (!AskYesNoFor(this, Question))
        return;

    TDocumentImportSetup setup;
    setup.Connection = m_connection;
    setup.VolumeRecordId = m_setup.VolumeRecordId;
    setup.WorkstationNumber = WorkstationNumber;
    setup.DocumentQuery = m_setup.DocumentQuery;
    ProgressBar1->setMaximum(qMax(1, m_reader->RowCount()));
    ProgressCount = 0;
    setup.Progress = [this](int position) {
        ProgressCount = position + 1;
        ProgressBar1->setValue(position);
        if (position % 64 == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    m_model->StopReading();
    TDocumentImportResult result;
    try {
        setup.Mapping = ReadExcelMapping(m_connection, DocumentMappingTable, m_setup.TopTypeId);
        result = RunDocumentImport(*m_reader, setup);
    } catch (const std::exception& e) {
        ProgressBar1->setValue(0);
        m_model->SetReader(m_reader.get());
        ShowExceptionMessage(this, e);
        return;
    }
    ProgressBar1->setValue(0);
    {
        TErrorMsgForm messages(this);
        for (const QString& line : result.Lines)
            messages.AddLine(line);
        messages.ShowModalIfAny();
    }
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
