// TArchiveForm's share: the buttons that act on volumes (add, edit, verify,
// move, the batch operations, delete, print, field settings and the four
// lists below the grid) and which right enables which.
#include "ArchiveDeletionUnit.h"
#include "ArchiveLookupsUnit.h"
#include "ArchiveFormUnit.h"
#include "ExceptionUnit.h"
#include "PrintHandOffUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "QXThreadUnit.h"
#include "QXTreeViewUnit.h"
#include "SelectArchivesTypeFormUnit.h"
#include "SelectItemFormUnit.h"
#include "SetArchiveFieldFormUnit.h"
#include "SetStatusFormUnit.h"
#include <QPushButton>

namespace {

const QString VolumeTable = QStringLiteral("QX_ARCHIVE_MASTER_TABLE");
const QString Unverified = QStringLiteral("未审核");
const QString Verified = QStringLiteral("已审核");
const QString ChooseNodeText = QStringLiteral("必须选择一个档案类别节点");
const QString NoVolumeText = QStringLiteral("没有档案记录");

// Ends a batch, however it ends: the progress window stops, a pending edit is
// dropped and the grid paints again.
struct TBatchEnd {
    TQXThread* thread;
    TQXQuery* query;
    QWidget* grid;
    ~TBatchEnd()
    {
        // The pending edit is cancelled while the grid is still frozen, so the half-changed row is
        // gone before painting resumes.
        thread->Stop();
        if (query->InEditOrInsert())
            query->CancelRecord();
        grid->setUpdatesEnabled(true);
    }
};

void startProgress(TQXThread* thread, const QString& caption, TOptionKind kind, int max, bool stoppable)
{
    thread->SetCaption(caption);
    thread->SetKind(kind);
    thread->ShowStopButton = stoppable;
    thread->Start();
    thread->SetProgressBar1(true);
    thread->SetMax(max);
    thread->SetPosition(0);
}

} // namespace

TVolumeListOpeners& VolumeListOpeners()
{
    // One instance, built at the first call and shared by all workspaces. The reference lets
    // RegisterArchiveFormLists assign into it.
    static TVolumeListOpeners openers;
    return openers;
}

void TArchiveForm::setupOperations()
{
    QXThread = new TQXThread(this);
    QXThread->setObjectName(QStringLiteral("QXThread"));
    // The data source enables these in browse state and limits them by the rights;
    // "批处理F8" and "移动F9" follow "增加F5", print waits for the template chooser.
    DS->ButtonSave = nullptr;
    DS->ButtonCancel = nullptr;
    DS->ButtonPrint = PrintChooser() ? button_print : nullptr;
    DS->ButtonNew = button_close;
    // Recomputes, on each state change, the buttons that depend on the query state, the rights and
    // the registered openers together. The direct call at the end of this method sets them before
    // any change has happened.
    DS->OnStateChange = [this](QObject*) { UpdateOperationButtons(); };
    button_delete->OnClick = [this](QObject*) { DeleteCurrentVolume(); };
    button_check->OnClick = [this](QObject* s) { button_checkClick(s); };
    button_print->OnClick = [this](QObject* s) { button_printClick(s); };
    // button_close moves a volume here, as button_cancel does; closing the window belongs to
    // Button_Move, which the constructor adds.
    button_close->OnClick = [this](QObject*) { MoveVolume(); };
    Button_Other->OnClick = [this](QObject* s) { Button_OtherClick(s); };
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButtonClick(1); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButtonClick(2); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButtonClick(3); });
    connect(SpeedButton4, &QPushButton::clicked, this, [this] { SpeedButtonClick(4); });
    UpdateOperationButtons();
}

// The inherited save and cancel buttons have other roles in this window, and the constructor gives
// them the matching captions.
void TArchiveForm::button_saveClick(QObject*) { BatchOperation(); }
void TArchiveForm::button_cancelClick(QObject*) { MoveVolume(); }

void TArchiveForm::UpdateOperationButtons()
{
    const bool browsing = !Query->InEditOrInsert();
    const bool listOpen = browsing && Query->Active();
    // Converting an opener to bool tells whether one was registered; a list that nobody registered
    // keeps its button disabled.
    const TVolumeListOpeners& open = VolumeListOpeners();
    // Documents and lending follow the data source; electronic documents and pictures also the 资料 right.
    SpeedButton1->setEnabled(listOpen && bool(open.Documents));
    SpeedButton2->setEnabled(listOpen && bool(open.Lending));
    SpeedButton3->setEnabled(listOpen && FormRights.Currency && bool(open.Files));
    SpeedButton4->setEnabled(listOpen && FormRights.Currency && bool(open.Pictures));
    // Both copy the state button_add has at this moment, so this has to run after that button was
    // set.
    button_save->setEnabled(button_add->isEnabled());
    button_cancel->setEnabled(button_add->isEnabled());
    if (!PrintChooser())
        button_print->setEnabled(false);
}

// ---- Deletion -----------------------------------------------------------------------------------

void TArchiveForm::button_deleteClick(QObject*) { DeleteCurrentVolume(); }

// The list's deletion routine gets QueryBeforeDelete as a callback, which reads the row from its
// argument and not from this form's Query.
void TArchiveForm::DeleteCurrentVolume() { DeleteListedRecord(*Query, QueryBeforeDelete); }

TDeleteResult TArchiveForm::QueryBeforeDelete(const TQXQuery& volumes)
{
    // The key goes along with the row as the list holds it, so the deletion is given both what to
    // delete and what the user saw.
    return TArchiveDeletion().DeleteVolume(volumes.Text(QStringLiteral("ARCHIVE_RECORD_ID")),
                                           TArchiveDeletion::SeenRowOf(volumes, VolumeTable));
}

void TArchiveForm::BatchDelete()
{
    if (!AskYesNo(QStringLiteral("档案删除时，档案的电子文件和借阅记录也同时被删除，是否开始删除")))
        return;
    // Comes before RecordCount, so that rows not yet loaded belong to the batch too.
    Query->FetchAll();
    QList<TVolumeToDelete> volumes;
    const int key = Query->FieldIndex(QStringLiteral("ARCHIVE_RECORD_ID"));
    for (int r = 0; r < Query->RecordCount(); ++r) {
        // Record numbers start at 1 while RowValue counts rows from 0: r = 0 is record 1. The
        // cursor has to move because SeenRowOf is given the query and no row number.
        Query->SetRecNo(r + 1);
        volumes.append({Query->RowValue(r, key).toString(), TArchiveDeletion::SeenRowOf(*Query, VolumeTable)});
    }
    // Declared outside the block, so the messages below appear after TBatchEnd has stopped the
    // progress window and released the grid.
    TBatchDeleteResult result;
    {
        DBGrid1->setUpdatesEnabled(false);
        startProgress(QXThread, QStringLiteral("正在删除....."), crDelete, int(volumes.size()), false);
        const TBatchEnd end{QXThread, Query, DBGrid1};
        result = TArchiveDeletion().DeleteVolumes(volumes, [this](int i) { QXThread->SetPosition(i); });
        // The deleted volumes were the first ones listed.
        Query->First();
        // Removes the top row once per deleted volume: with Deleted = 3, the former rows 1, 2 and
        // 3 go in turn. This relies on the volumes having been collected in list order. The empty
        // test ends the loop early if the list runs out.
        for (int i = 0; i < result.Deleted && !Query->IsEmpty(); ++i) {
            Query->First();
            Query->Delete();
        }
        Query->RecalcGridSums();
    }
    // A batch can stop halfway, so the reason is followed by the number of volumes that are
    // already gone.
    if (!result.Stopped.Ok()) {
        ShowWarning(result.Stopped.Message);
        ShowWarning(QStringLiteral("已删除%1个档案，其余档案没有删除").arg(result.Deleted));
    }
}

// ---- Verification -----------------------------------------------------------------------------

bool TArchiveForm::chooseStatus(QString* status)
{
    // The dialog starts from the status of the current row, also for a batch. The output is
    // written only when the user accepts, so callers must not use it after false.
    TSetStatusForm form(this);
    form.QXComboBox1->addItem(Unverified);
    form.QXComboBox1->addItem(Verified);
    form.CurrentStatus = Query->Text(QStringLiteral("STATUS"));
    if (form.exec() != QDialog::Accepted)
        return false;
    *status = form.StatusText();
    return true;
}

// Verifies the current volume behind two guards. The stored status must still equal the listed
// one, and the write itself must still find its row. If the list shows 未审核 while another user has
// already stored 已审核, the first guard names 已审核 and writes nothing.
void TArchiveForm::button_checkClick(QObject*)
{
    if (!Query->Active() || Query->IsEmpty())
        return;
    QString chosen;
    if (!chooseStatus(&chosen))
        return;
    const QString listed = Query->Text(QStringLiteral("STATUS"));
    if (chosen == listed)
        return;
    const QString key = Query->Text(QStringLiteral("ARCHIVE_RECORD_ID"));
    // Reads the status anew at each call, so a refusal after a failed write names the status
    // stored by then, not the one read before it.
    auto storedStatus = [&] {
        return StoredVolumeStatus(key);
    };
    auto refuse = [](const QString& stored) {
        ShowWarning(QStringLiteral("该档案的状态已经被其他用户审核成 ") + stored
                    + QStringLiteral("，请重新打开窗口刷新数据后再审核"));
    };
    const QString stored = storedStatus();
    if (stored != listed) {
        refuse(stored);
        return;
    }
    // The write is keyed by the listed status as well: a verification in between matches no row.
    try {
        Query->VerifyRecord(chosen);
    } catch (const EDBEngineError& e) {
        // Only a missing row is taken as a change by another user; other database errors go on to
        // the caller.
        if (DbErrorKindOf(e) != TDbErrorKind::RowNotFound)
            throw;
        refuse(storedStatus());
    }
}

void TArchiveForm::BatchVerify()
{
    QString chosen;
    if (!chooseStatus(&chosen))
        return;
    // The whole list is loaded before the count is taken, since the loop and the progress range
    // both rest on it.
    Query->FetchAll();
    const int n = Query->RecordCount();
    DBGrid1->setUpdatesEnabled(false);
    startProgress(QXThread, QStringLiteral("正在审核....."), crFind, n, true);
    const TBatchEnd end{QXThread, Query, DBGrid1};
    Query->First();
    for (int i = 1; i <= n; ++i) {
        QXThread->SetPosition(i);
        // Asked before each row, so a stop falls between two volumes; those already verified are
        // not set back here.
        if (QXThread->IsStopped())
            break;
        Query->SetRecNo(i);
        // Volumes that already have the chosen status are skipped, which avoids writing them
        // again.
        if (Query->Text(QStringLiteral("STATUS")) != chosen)
            Query->VerifyRecord(chosen);
    }
}

// ---- Moving -------------------------------------------------------------------------------------

bool TArchiveForm::pickMoveType(QString* id, QString* name)
{
    // The picker is built once and kept as a child of the form. Its ShowAllFlag is fixed at that
    // moment from the edit right, while the root type is set on each call because it can change
    // with the selected node.
    if (!MoveTypePicker) {
        MoveTypePicker = new TSelectArchivesTypeForm(this);
        MoveTypePicker->ShowAllFlag = FormRights.Edit;
    }
    MoveTypePicker->SetRootType(RootTypeId, RootTypeName);
    if (MoveTypePicker->exec() != 1)
        return false;
    *id = MoveTypePicker->ChosenTypeId;
    *name = MoveTypePicker->ChosenTypeName;
    // An accepted dialog without a type counts as no choice, so no volume is moved to an empty
    // type. Both outputs may already be written by then; they count only when the result is true.
    return !id->isEmpty();
}

// Moves the current row in one edit: open it, require the target type, set the new type, save. It
// catches nothing, so each caller must drop an edit left open by an exception: MoveVolume does so
// in its handler, BatchMove through TBatchEnd.
void TArchiveForm::moveCurrent(const QString& id, const QString& name)
{
    Query->SystemChange = true;
    Query->EditRecord();
    // The type must still be there when the volume lands in it.
    Query->RequireRowOnce(QStringLiteral("QX_ARCHIVE_TYPE_TABLE"), QStringLiteral("ARCHIVE_TYPE_ID"), id,
                          TQXQuery::RowGoneText);
    Query->SetText(QStringLiteral("ARCHIVE_TYPE_ID"), id);
    // Keeps the type name in the list in step with the new id; a query without that column needs
    // only the id.
    if (Query->HasField(QStringLiteral("ARCHIVE_TYPE_NAME")))
        Query->SetText(QStringLiteral("ARCHIVE_TYPE_NAME"), name);
    Query->SaveRecord();
}

void TArchiveForm::MoveVolume()
{
    // A row with an empty key counts as no volume, since there is nothing to move.
    if (!Query->Active() || Query->IsEmpty() || Query->Text(QStringLiteral("ARCHIVE_RECORD_ID")).isEmpty()) {
        ShowWarning(NoVolumeText);
        return;
    }
    QString id, name;
    if (!pickMoveType(&id, &name))
        return;
    try {
        moveCurrent(id, name);
    } catch (...) {
        // The edit is dropped before the exception goes on, so the query is back in browse state
        // when the message is shown.
        if (Query->InEditOrInsert())
            Query->CancelRecord();
        throw;
    }
    // Covers a return without an exception that still leaves the edit open.
    if (Query->InEditOrInsert())
        Query->CancelRecord();
}

void TArchiveForm::BatchMove()
{
    QString id, name;
    if (!pickMoveType(&id, &name))
        return;
    Query->FetchAll();
    // Taken once. The record numbers stay valid during the loop because the list is refreshed only
    // after the last volume.
    const int n = Query->RecordCount();
    DBGrid1->setUpdatesEnabled(false);
    startProgress(QXThread, QStringLiteral("正在移动....."), crCopy, n, false);
    const TBatchEnd end{QXThread, Query, DBGrid1};
    for (int i = 1; i <= n; ++i) {
        QXThread->SetPosition(i);
        Query->SetRecNo(i);
        moveCurrent(id, name);
    }
    // Volumes moved out of the subtree leave the list.
    QueryIsCurrent = false;
    // Runs while the batch guard is still in scope, so the grid paints again only after the
    // refresh.
    RefreshQuery();
}

void TArchiveForm::BatchOperation()
{
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarning(NoVolumeText);
        return;
    }
    // Batch verification only for a user who may verify.
    int choice = 0;
    if (FormRights.Verify) {
        choice = ChooseOneOfThree(QStringLiteral("批量审核"), QStringLiteral("批量移动"), QStringLiteral("批量删除"),
                                  QStringLiteral("操作选择"));
    } else {
        choice = ChooseOneOfTwo(QStringLiteral("批量移动"), QStringLiteral("批量删除"), QStringLiteral("操作选择"));
        // The two-button question answers 1 for move and 2 for delete; adding one gives 2 and 3,
        // the numbers used below. A result of 0 or less stays as it is and starts nothing.
        if (choice > 0)
            ++choice;
    }
    if (choice == 1)
        BatchVerify();
    else if (choice == 2)
        BatchMove();
    else if (choice == 3)
        BatchDelete();
}

// ---- Printing and the field settings ------------------------------------------------------------

TPrintHandOff TArchiveForm::PrintHandOff() const
{
    TPrintHandOff h;
    // The index is the top-level type, so all nodes under one root hand over the same value.
    h.PrintIndex = RootTypeId;
    h.TemplateKind = 1;
    h.PrintFieldsM = PrintFields;
    h.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
    h.TemplateTable = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");
    h.EditRight = FormRights.Add;
    h.ExcelEnabled = true;
    h.ExcelDataSet = Query;
    h.ExcelReportName = QStringLiteral("档案资料");
    h.ExcelNumbered = true;
    // The 40 matches the PrintFieldsLength that archiveSetup gives the workspace.
    h.ExcelFieldsFrom(PrintFields, 40);
    return h;
}

void TArchiveForm::button_printClick(QObject*)
{
    if (!QXTreeView->Selected()) {
        ShowWarning(ChooseNodeText);
        return;
    }
    PrintListThroughChooser(Query, PrintHandOff());
}

void TArchiveForm::Button_OtherClick(QObject*)
{
    // PrepareShow hides the button from other users; the handler still checks for itself, whatever
    // way it is reached.
    if (!IsSystemAdmin) {
        ShowWarning(QStringLiteral("只有系统管理员才能设置"));
        return;
    }
    if (!QXTreeView->Selected()) {
        ShowWarning(ChooseNodeText);
        return;
    }
    bool changed = false;
    {
        // The dialog lives in its own block and is destroyed before the list is rebuilt; only the
        // changed flag outlives it.
        TSetArchiveFieldForm form;
        form.FieldDefinitions = QyFieldName;
        form.ArchiveTypeId = RootTypeId;
        ForceFocusWindow(&form);
        form.exec();
        changed = form.FieldsChanged;
    }
    if (!changed)
        return;
    // Makes the stored type differ from the root type, so BuildDuplicateChecks does not return
    // early and builds the checks from the new field settings.
    ChecksTypeId = QStringLiteral("ROOT");
    ShowPlaceholder(true);
    // The field rows are reread first because the select and the columns are built from them. The
    // volume query is closed before its fields are rearranged, and the refresh comes last, when
    // the new columns stand.
    QyFieldName->CloseQuery();
    QyFieldName->OpenQuery();
    ReadFieldRows();
    Query->CloseQuery();
    DBGrid1->ResetLayoutForAllUsers();
    ArrangeQueryFields();
    ApplyColumnDefinitions();
    QueryIsCurrent = false;
    RefreshQuery();
    ShowPlaceholder(false);
}

// ---- The lists of the current volume ---------------------------------------------------------------

void TArchiveForm::SpeedButtonClick(int which)
{
    // The buttons, texts and openers share one order: which = 3 takes index 2 in each, the
    // electronic files. A further list needs an entry in all three arrays and a wider range check.
    QPushButton* const buttons[] = {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4};
    const QString empty[] = {QStringLiteral("没有档案记录不能有档案的") + DetailRecordWord,
                             QStringLiteral("没有档案资料,不能有档案借阅记录"),
                             QStringLiteral("没有档案资料,不能有档案电子文档"),
                             QStringLiteral("没有档案资料,不能有档案图片资料")};
    const TVolumeListOpeners& open = VolumeListOpeners();
    const std::function<void(TArchiveForm*)>* const openers[] = {&open.Documents, &open.Lending, &open.Files,
                                                                 &open.Pictures};
    // Must come before the arrays are indexed with which - 1.
    if (which < 1 || which > 4)
        return;
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarning(empty[which - 1]);
        return;
    }
    // Calling an empty std::function would throw, so a list without an opener is left quietly.
    if (!*openers[which - 1])
        return;
    QPushButton* button = buttons[which - 1];
    // Off while the list is open, so a second click cannot open it again; both ways out switch it
    // back on.
    button->setEnabled(false);
    try {
        (*openers[which - 1])(this);
    } catch (...) {
        button->setEnabled(true);
        throw;
    }
    button->setEnabled(true);
}
