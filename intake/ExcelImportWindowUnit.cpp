/*
 * Base for dialogs that open a workbook, show its worksheet and run an import over it. Choosing a
 * file leads to OpenWorkbook, which keeps the one reader and lends it to the grid's model. The
 * protected helpers fit around a run in order: workbookRefusal, stopShowingSheet and startProgress
 * before it, showSheetAgain or runFailed after it. Grid and import share that reader, so the grid
 * must let go of it before it is closed.
 */
#include "ExcelImportWindowUnit.h"
#include "ErrorMsgUnit.h"
#include "ExceptionUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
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

const QString NotOpen = QStringLiteral("没有打开Excel文件");

} // namespace

// Places the widgets at fixed pixel positions without a layout, so changing one size means moving
// its neighbours too. An empty connection falls back to QXDatabaseName.
TExcelImportWindow::TExcelImportWindow(const QString& objectName, const QString& title, const QString& fileLabel,
                                       int fileEditWidth, const QString& connection, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                         | Qt::WindowCloseButtonHint),
      m_connection(connection.isEmpty() ? QXDatabaseName : connection)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setFixedSize(880, 480);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    Label56 = BlueLabel(fileLabel, this);
    Label56->setObjectName(QStringLiteral("Label56"));
    Label56->setGeometry(10, 8, fileEditWidth, 18);
    QXComboEdit1 = new TQXComboEdit(this);
    QXComboEdit1->setObjectName(QStringLiteral("QXComboEdit1"));
    QXComboEdit1->setGeometry(10, 28, fileEditWidth, 24);
    QXComboEdit1->SetReadOnly(true);
    QXComboEdit1->SetColorOnFocus(DefaultEditColor());
    QXComboEdit1->OnButtonClick = [this](QObject*) { QXComboEdit1ButtonClick(); };
    // The button picks a file: the usual three dots, not an empty face.
    QXComboEdit1->SetGlyphKind(gkEllipsis);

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
    // A QDialog's push buttons are auto-default unless told otherwise, and Enter would then click
    // one of them.
    Button_ok->setAutoDefault(false);
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    Button_Close->setGeometry(460, 440, 90, 28);
    Button_Close->setAutoDefault(false);
    connect(Button_ok, &QPushButton::clicked, this, [this] { Button_okClick(); });
    connect(Button_Close, &QPushButton::clicked, this, [this] { Button_CloseClick(); });
}

TExcelImportWindow::~TExcelImportWindow()
{
    // The model is a child object, deleted only in the QObject base destructor, after the member
    // m_reader is gone, so it has to drop its pointer here first.
    closeWorkbook();
}

void TExcelImportWindow::closeWorkbook()
{
    // The model holds a plain pointer to the reader, so it is detached before the reader is
    // destroyed.
    m_model->SetReader(nullptr);
    m_reader.reset();
}

void TExcelImportWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc starts the import, as "开始导入" does.
    if (event->key() == Qt::Key_Escape) {
        // Goes through click(), so a disabled button blocks the key as well. Without the return,
        // QDialog would answer Esc with reject(), which closes the window.
        Button_ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TExcelImportWindow::QXComboEdit1ButtonClick()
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

void TExcelImportWindow::OpenWorkbook(const QString& path)
{
    // The old workbook goes first, so a file that fails to open leaves none open. The path still
    // stays in the edit, which is how workbookRefusal comes to answer NotOpen instead of noFile.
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
    FitSheetColumns(DBGrid1);
    ProgressBar1->setMaximum(qMax(1, m_reader->RowCount()));
    ProgressCount = 0;
    ProgressBar1->setValue(0);
}

QString TExcelImportWindow::workbookRefusal(const QString& noFile, const QString& noRows) const
{
    if (QXComboEdit1->text().trimmed().isEmpty())
        return noFile;
    if (!m_reader)
        return NotOpen;
    if (m_reader->RowCount() <= 0)
        return noRows;
    return QString();
}

bool TExcelImportWindow::sheetShownEmpty() const
{
    // The model can load its rows in portions, so a count of 0 may only mean that nothing has been
    // fetched yet.
    return m_model->rowCount() == 0 && !m_model->canFetchMore({});
}

// Needs an open reader and an eventsEvery above 0, as it is a divisor. With eventsEvery 10,
// positions 0, 10 and 20 process events; position 10 sets the bar to 10 and ProgressCount to 11.
// The returned function captures the window and must not outlive it.
std::function<void(int)> TExcelImportWindow::startProgress(int eventsEvery)
{
    ProgressBar1->setMaximum(qMax(1, m_reader->RowCount()));
    ProgressCount = 0;
    return [this, eventsEvery](int position) {
        ProgressCount = position + 1;
        ProgressBar1->setValue(position);
        // Clicks and keys wait in the queue meanwhile, so they cannot start a second import from
        // inside the first.
        if (position % eventsEvery == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

void TExcelImportWindow::stopShowingSheet()
{
    m_model->StopReading();
}

void TExcelImportWindow::showSheetAgain()
{
    m_model->SetReader(m_reader.get());
}

void TExcelImportWindow::runFailed(const std::exception& e)
{
    // The bar and the grid are restored before the message, so the window is ready for another try
    // once it closes.
    ProgressBar1->setValue(0);
    showSheetAgain();
    ShowExceptionMessage(this, e);
}

void TExcelImportWindow::showFailedRows(const QStringList& lines)
{
    TErrorMsgForm messages(this);
    for (const QString& line : lines)
        messages.AddLine(line);
    messages.ShowModalIfAny();
}
