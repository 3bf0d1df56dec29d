// The deletion of obsolete data: the option window.
#include "DeleteFormUnit.h"
#include "LendingStoreUnit.h"
#include "ArchiveDeletionUnit.h"
#include "DeleteArchivesFormUnit.h"
#include "QXFileUnit.h"
#include "QXChildUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include "QXQueryUnit.h"
#include "QXThreadUnit.h"
#include "YearFormUnit.h"
#include <QButtonGroup>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString Succeeded = QStringLiteral("数据成功删除");
const QString Failed = QStringLiteral("数据删除过程发生错误");

} // namespace

TDeleteDataForm::TDeleteDataForm(QWidget* owner) : TQXBaseForm(owner)
{
    setObjectName(QStringLiteral("DeleteDataForm"));
    setWindowTitle(QStringLiteral("数据删除选择窗口"));
    ProgramGroupName = QStringLiteral("系统管理");
    ProgramName = QStringLiteral("过时数据删除");

    auto* layout = new QVBoxLayout(this);
    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* options = new QVBoxLayout(RadioGroup1);
    Options = new QButtonGroup(this);
    const char* texts[] = {"删除指定年份的档案借阅纪录和档案归还纪录", "删除指定条件的档案纪录", "删除全部档案资料"};
    // The index becomes the button's id and is the case number in Button_okClick, so the order of
    // the texts must match that switch. No button is checked at the start, so ItemIndex gives -1
    // until one is chosen.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(texts[i]), RadioGroup1);
        options->addWidget(b);
        Options->addButton(b, i);
    }
    layout->addWidget(RadioGroup1);
    auto* buttons = new QHBoxLayout;
    Button_ok = new TQXBitButton(QStringLiteral("Button_ok"), QStringLiteral("确定"), this);
    Button_Close = new TQXBitButton(QStringLiteral("Button_Close"), QStringLiteral("关闭"), this);
    Button_ok->OnClick = [this](QObject*) { Button_okClick(); };
    Button_Close->OnClick = [this](QObject*) { close(); };
    buttons->addStretch(1);
    buttons->addWidget(Button_ok);
    buttons->addWidget(Button_Close);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    QXThread = new TQXThread(this);
    setFixedSize(393, 168);
}

// The year dialog is created without a parent and therefore has to be deleted here; it is null if
// the first option was never run.
TDeleteDataForm::~TDeleteDataForm() { delete YearDialog; }

int TDeleteDataForm::ItemIndex() const { return Options->checkedId(); }

// An index without a button, such as -1 or 3, leaves the present choice as it is.
void TDeleteDataForm::SetItemIndex(int index)
{
    if (QAbstractButton* b = Options->button(index))
        b->setChecked(true);
}

void TDeleteDataForm::FormShow()
{
    TQXBaseForm::FormShow();
    QXChild->GetProgramRights(ProgramGroupName, ProgramName, FormRights, CurrentUserID);
    // The right to add is the one that unlocks the options, although they delete. The group is
    // disabled as a whole, and Button_okClick reads that state again.
    RadioGroup1->setEnabled(FormRights.Add);
    // Nothing else may hold rows of the tables this window empties.
    TQXQuery::CloseAllQueries(QXDatabaseName);
}

void TDeleteDataForm::FormActivate() { HelpContextNumber = 13; }

void TDeleteDataForm::FormKeyDown(QKeyEvent* event)
{
    TQXBaseForm::FormKeyDown(event);
    if (event->key() == Qt::Key_Escape)
        close();
}

void TDeleteDataForm::Button_okClick()
{
    // Without the right the options cannot be chosen, so nothing counts as chosen.
    const int option = RadioGroup1->isEnabled() ? ItemIndex() : -1;
    if (option < 0) {
        ShowWarning(QStringLiteral("必须选择删除选项"));
        return;
    }
    QXThread->SetCaption(QStringLiteral("正在删除数据....."));
    switch (option) {
    case 0: deleteReturnedLoans(); break;
    case 1: deleteListedVolumes(); break;
    case 2: deleteEverything(); break;
    default: break;
    }
}

// Asks for the year, announces that loans not yet returned are kept, then deletes. The notice
// comes after the year is confirmed, and it offers no further way to cancel.
void TDeleteDataForm::deleteReturnedLoans()
{
    if (!YearDialog)
        YearDialog = new TYearForm(nullptr);
    ForceFocusWindow(YearDialog);
    if (YearDialog->exec() != 1)
        return;
    const int year = YearDialog->YearText().trimmed().toInt();
    ShowWarningFor(nullptr, QStringLiteral("如果借出的档案未归还，该档案借阅纪录就不能删除"));
    QXThread->Start();
    // The deletion runs within this call, between Start and Stop. Stop comes before the message,
    // so the progress caption is not left standing while the box waits for an answer.
    const bool ok = DeleteReturnedLoansOfYear(year);
    QXThread->Stop();
    if (ok)
        ShowWarning(Succeeded);
    else
        ShowError(Failed);
}

std::optional<QStringList> TDeleteDataForm::runPreview()
{
    // Kept above the option window, but centred over the main window as the other
    // lists are over their large workspaces: the option window is smaller than the list.
    TDeleteArchivesForm preview(this);
    // Half the preview's size is taken from the main window's centre. For the fixed 830 by 500 and
    // a centre at (960, 540) this gives 960 - 415 = 545 and 540 - 250 = 290. Without a main window
    // the preview stays where it is placed by default.
    if (QWidget* main = TQXFormMessages::MainForm())
        preview.move(main->frameGeometry().center() - QPoint(preview.width() / 2, preview.height() / 2));
    // A cancelled preview gives nullopt, which differs from a confirmed list of keys: the caller
    // stops on the first and deletes on the second.
    if (preview.ShowModal() != mrOk)
        return std::nullopt;
    return preview.ListedKeys();
}

// The keys are returned by value and the preview is already destroyed when the deletion begins.
// The condition is not evaluated again, so the deletion depends on the keys alone.
void TDeleteDataForm::deleteListedVolumes()
{
    const std::optional<QStringList> keys = runPreview();
    if (!keys)
        return;
    QXThread->Start();
    const TDeleteResult result = TArchiveDeletion().DeleteVolumesTogether(*keys);
    QXThread->Stop();
    if (result.Ok())
        ShowWarningFor(nullptr, Succeeded);
    else
        ShowErrorFor(nullptr, Failed);
}

// This option has no preview, so the question is the only step between choosing it and the
// deletion.
void TDeleteDataForm::deleteEverything()
{
    if (!AskYesNo(QStringLiteral("删除全部档案资料(包括档案电子文档资料、档案借阅资料)")))
        return;
    QXThread->Start();
    const TDeleteResult result = TArchiveDeletion().DeleteAllArchiveData();
    QXThread->Stop();
    if (result.Ok())
        ShowWarningFor(nullptr, Succeeded);
    else
        ShowErrorFor(nullptr, Failed);
}

QWidget* CreateDeleteDataForm(QWidget* owner) { return new TDeleteDataForm(owner); }
