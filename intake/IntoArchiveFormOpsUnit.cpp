// TIntoArchiveForm's share: the buttons that act on intake volumes (import,
// the editor, verification one by one and in a batch, batch deletion, move).
#include "EditIntoArchivesFormUnit.h"
#include "ArchiveDeletionUnit.h"
#include "IntoArchiveFormUnit.h"
#include "QXExceptions.h"
#include "SelectExcelIntoFormUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "QXThreadUnit.h"
#include "QXTreeViewUnit.h"
#include "SelectArchivesTypeFormUnit.h"
#include "SelectItemFormUnit.h"
#include "TransactionScopeUnit.h"
#include <QSet>
#include <optional>

namespace {

// Shown after a single verification that failed or whose question the user declined. A refusal
// from the move is shown in a box of its own before this one.
const QString SaveFailed = QStringLiteral("数据保存过程发生错误");
// Shared by the import and the editor. The import puts a missing permission first as point 1 and
// appends this text as point 2.
const QString NoTypesText = QStringLiteral("必须先关闭这个窗口，然后打开“档案类别录入编辑”窗口输入档案类别资料");
const QString NoNodeText = QStringLiteral("必须选择一个档案类别节点");

// Shows the text and then aborts, so the code after a call does not run. button_addClick and
// EditorSetup rely on this: they test a condition, call refuse and carry on without a return.
void refuse(const QString& text)
{
    ShowWarning(text);
    Abort();
}

// Ends a batch, however it ends: the progress window stops and the grid paints again.
struct TBatchEnd {
    // The two pointers are borrowed, so both objects must outlive the block that holds this guard.
    // The aggregate initialisation lists the thread first and the grid second.
    TQXThread* thread;
    QWidget* grid;
    ~TBatchEnd()
    {
        thread->Stop();
        grid->setUpdatesEnabled(true);
    }
};

} // namespace

// The function-local static is constructed on the first call, so the opener can be set from
// another unit's start-up code whatever the order of initialisation. Until it is set it is empty,
// and UpdateButtons and button_addClick both test for that.
std::function<int(TIntoArchiveForm*)>& IntakeImportOpener()
{
    static std::function<int(TIntoArchiveForm*)> opener;
    return opener;
}

// Has to run before a list updates its buttons, because UpdateButtons enables the import button
// only when an opener is set. The lambda reads the selected type and the rights at each click, not
// at registration, and lends the import the same picker that MoveRecord uses.
void RegisterIntakeImport()
{
    IntakeImportOpener() = [](TIntoArchiveForm* list) {
        TExcelVolumeImportSetup s;
        s.ImportTypeId = list->SelectedTypeId;
        s.ImportTypeName = list->SelectedTypeName;
        s.TypePicker = list->MovePicker();
        s.ShowAllTypes = list->FormRights.Edit;
        s.Owner = list;
        return OpenExcelVolumeImport(s);
    };
}

// ---- Checks before a move -------------------------------------------------------------------

bool TIntoArchiveForm::checksForMove(const QString& typeId, TIntakeChecks& checks)
{
    // Comes first because the build is handed NumberingMode, ArchiveIdCaption and CheckData, which
    // the lines below read. It returns at once while the top-level type is unchanged.
    BuildDuplicateChecks();
    QString refusal;
    if (!IntakeChecksFor(NumberingMode, typeId, ArchiveIdCaption, checks, refusal)) {
        ShowWarning(refusal);
        return false;
    }
    AddRepeatChecks(checks, CheckData);
    return true;
}

// The questions about repeated values of one volume; false when the user declines one.
// A value the user let through once in this run is not asked about again.
bool TIntoArchiveForm::askRepeats(const QString& key, const TIntakeChecks& checks, QSet<QString>* accepted)
{
    for (const TIntakeRepeat& r : IntakeRepeatedValues(QXDatabaseName, key, checks)) {
        // The separator keeps field and value apart: field "AB" with value "C" gives a different
        // signature from field "A" with value "BC".
        const QString signature = r.Field + QChar(0x1f) + r.Value;
        if (accepted && accepted->contains(signature))
            continue;
        if (!AskYesNo(r.Message))
            return false;
        if (accepted)
            accepted->insert(signature);
    }
    return true;
}

// Clears the flag before refreshing, so that RefreshQuery does not take the rows on screen as
// current after volumes have left the intake table or new ones have come in.
void TIntoArchiveForm::reread()
{
    QueryIsCurrent = false;
    RefreshQuery();
}

// ---- Verification -------------------------------------------------------------------------------

void TIntoArchiveForm::button_checkClick(QObject*)
{
    // A verification needs a current row and a query at rest. While a row is being edited or
    // inserted, the stored volume may differ from what the user sees.
    if (!Query->Active() || Query->IsEmpty() || Query->RecNo() < 1 || Query->InEditOrInsert())
        return;
    TIntakeChecks checks;
    if (!checksForMove(SelectedTypeId, checks))
        return;
    const QString key = Query->Value(QStringLiteral("ARCHIVE_RECORD_ID")).toString();
    if (!askRepeats(key, checks, nullptr)) {
        ShowWarning(SaveFailed);
        return;
    }
    const TIntakeMoveOutcome outcome = VerifyIntakeRecord(QXDatabaseName, key, checks);
    if (!outcome.Moved) {
        if (!outcome.Refusal.isEmpty())
            ShowWarning(outcome.Refusal);
        ShowWarning(SaveFailed);
        return;
    }
    reread();
}

void TIntoArchiveForm::Button_OtherClick(QObject*)
{
    if (!Query->Active() || Query->IsEmpty() || Query->InEditOrInsert())
        return;
    QXThread->ShowStopButton = true;
    // Results other than 1 and 2 do nothing, so closing the choice leaves the list as it is.
    switch (ChooseOneOfTwo(QStringLiteral("批量导入审核"), QStringLiteral("批量删除"), QStringLiteral("操作选择"))) {
    case 1:
        VerifyAll();
        break;
    case 2:
        DeleteAll();
        break;
    default:
        break;
    }
}

void TIntoArchiveForm::VerifyAll()
{
    TIntakeChecks checks;
    if (!checksForMove(SelectedTypeId, checks))
        return;
    // The keys as listed when the batch starts; a refused volume stays in the intake table.
    const QStringList keys = Query->ListedTexts(QStringLiteral("ARCHIVE_RECORD_ID"));

    // Holds each refusal text once, however many volumes it stopped. Failures without a text are
    // only counted, in otherFailures.
    QStringList refusals;
    QSet<QString> accepted;
    int moved = 0;
    int otherFailures = 0;
    bool stopped = false;
    {
        DBGrid1->setUpdatesEnabled(false);
        QXThread->SetKind(crCopy);
        QXThread->ShowStopButton = true;
        QXThread->Start();
        QXThread->SetProgressBar1(true);
        QXThread->SetMax(int(keys.size()));
        QXThread->SetPosition(0);
        // Declared before the chunk, so it is destroyed after it: an open transaction has ended
        // before the progress window stops and the grid paints again.
        const TBatchEnd end{QXThread, DBGrid1};
        // Moves are written in chunks, each in a transaction of its own; every move in
        // it is a savepoint, so a refused one leaves the others of the chunk in place.
        std::optional<TTransactionScope> chunk;
        // Counts the moves made since the last commit, which may be fewer than the whole step
        // because a question commits in between.
        int inChunk = 0;
        const auto commitChunk = [&] {
            if (!chunk)
                return;
            try {
                chunk->Commit();
            } catch (const Exception&) {
                // A failed commit undoes every move counted in inChunk, so they change from moved
                // to failed. With 5200 moved, 200 of them in this chunk, the totals become 5000
                // moved and 200 more failures. Chunks committed earlier keep their moves.
                moved -= inChunk;
                otherFailures += inChunk;
            }
            chunk.reset();
            inChunk = 0;
        };
        // A move one by one: the questions about repeated values first, then the move.
        const auto moveOne = [&](const QString& key) {
            QList<TIntakeRepeat> repeats;
            try {
                // A failed lookup counts against this volume only, and the batch goes on with the
                // next key.
                repeats = IntakeRepeatedValues(QXDatabaseName, key, checks);
            } catch (const Exception&) {
                ++otherFailures;
                return;
            }
            for (const TIntakeRepeat& r : repeats) {
                const QString signature = r.Field + QChar(0x1f) + r.Value;
                if (accepted.contains(signature))
                    continue;
                // No question is asked while the chunk holds the archive locked.
                commitChunk();
                // A declined volume stays in the intake table and enters neither the failures nor
                // the refusals. Its value is not remembered, so another volume with the same value
                // brings the question up again.
                if (!AskYesNo(r.Message))
                    return;
                accepted.insert(signature);
            }
            // Asking a question commits and resets the chunk, so a new transaction may be needed
            // here before the move.
            if (!chunk) {
                try {
                    chunk.emplace(QXDatabaseName);
                } catch (const Exception&) {
                    ++otherFailures;
                    return;
                }
            }
            // With the chunk open this move is a savepoint inside it, and it becomes permanent
            // only when commitChunk succeeds.
            const TIntakeMoveOutcome outcome = VerifyIntakeRecord(QXDatabaseName, key, checks);
            if (outcome.Moved) {
                ++moved;
                ++inChunk;
                QXThread->SetPosition(moved);
            } else if (outcome.Refusal.isEmpty()) {
                ++otherFailures;
            } else if (!refusals.contains(outcome.Refusal)) {
                refusals << outcome.Refusal;
            }
        };
        // At least 1, because a step of zero would keep the loop below at the same start.
        const int step = qMax(1, VerifyChunk);
        // With 12000 keys and a step of 5000 the starts are 0, 5000 and 10000, and the last slice
        // holds 2000 keys.
        for (qsizetype start = 0; start < keys.size() && !stopped; start += step) {
            if (QXThread->IsStopped()) {
                stopped = true;
                break;
            }
            if (!chunk) {
                try {
                    chunk.emplace(QXDatabaseName);
                } catch (const Exception&) {
                    // Without a transaction the whole slice is skipped and counted as failed. The
                    // smaller of step and remainder keeps a short last slice from being
                    // overcounted: from start 10000 of 12000 keys it adds 2000, not 5000.
                    otherFailures += int(qMin<qsizetype>(step, keys.size() - start));
                    continue;
                }
            }
            // Whatever nothing can refuse moves at once; the rest one by one, in list order.
            const TIntakeSetMove set = MoveIntakeVolumesAtOnce(QXDatabaseName, keys.mid(start, step), checks);
            // The set move feeds the same counters as the single moves, so a failed commit takes
            // back both kinds.
            moved += set.Moved;
            inChunk += set.Moved;
            otherFailures += set.Missing;
            QXThread->SetPosition(moved);
            for (const QString& key : set.Suspects) {
                if (QXThread->IsStopped()) {
                    // Leaves only the inner loop. The commit below still writes what this chunk
                    // has moved, and the outer condition then ends the batch.
                    stopped = true;
                    break;
                }
                moveOne(key);
            }
            commitChunk();
        }
        commitChunk();
    }
    reread();
    // After a stop the list is read again to show what was moved, but no completion message or
    // summary appears.
    if (stopped)
        return;
    if (otherFailures > 0)
        refusals << QStringLiteral("另有%1条资料因其他错误没有导入").arg(otherFailures);
    if (refusals.isEmpty())
        ShowWarning(QStringLiteral("数据导入审核完成"));
    else
        ShowWarning(QStringLiteral("数据导入审核完成,没导入的资料是下面的原因造成的\n\r")
                    + refusals.join(QStringLiteral("\n\r")));
}

void TIntoArchiveForm::DeleteAll()
{
    // Deleting needs the edit right, whatever opened the batch.
    if (!FormRights.Add)
        return;
    // Exactly the keys listed, bound one by one; no condition text is reused.
    Query->FetchAll();
    const int keyField = Query->FieldIndex(QStringLiteral("ARCHIVE_RECORD_ID"));
    QStringList keys;
    for (int r = 0; r < Query->RecordCount(); ++r)
        keys << Query->RowValue(r, keyField).toString();
    // Kept outside the block so that the progress window is closed and the list reread before the
    // result is shown.
    bool done = false;
    {
        DBGrid1->setUpdatesEnabled(false);
        QXThread->SetKind(crDelete);
        QXThread->ShowStopButton = false;
        QXThread->Start();
        QXThread->SetProgressBar1(false);
        const TBatchEnd end{QXThread, DBGrid1};
        done = TArchiveDeletion().DeleteIntakeRecords(keys).Ok();
    }
    reread();
    ShowWarning(done ? QStringLiteral("数据删除完成") : QStringLiteral("数据删除过程发生错误"));
}

// ---- Move, import, editor -----------------------------------------------------------------------

void TIntoArchiveForm::MoveRecord()
{
    if (!Query->Active() || Query->IsEmpty() || Query->InEditOrInsert()) {
        ShowWarning(QStringLiteral("没有档案记录"));
        return;
    }
    TSelectArchivesTypeForm* picker = MovePicker();
    // Set at each use, since the picker is kept between openings while the selected top-level type
    // can change.
    picker->SetRootType(RootTypeId, RootTypeName);
    if (picker->exec() != 1 || picker->ChosenTypeId.isEmpty())
        return;
    try {
        // A move changes the type only: no edit rules, no checks.
        Query->SystemChange = true;
        Query->EditRecord();
        // The type must still be there when the volume lands in it.
        Query->RequireRowOnce(QStringLiteral("QX_ARCHIVE_TYPE_TABLE"), QStringLiteral("ARCHIVE_TYPE_ID"),
                              picker->ChosenTypeId, TQXQuery::RowGoneText);
        Query->SetText(QStringLiteral("ARCHIVE_TYPE_ID"), picker->ChosenTypeId);
        if (Query->HasField(QStringLiteral("ARCHIVE_TYPE_NAME")))
            Query->SetText(QStringLiteral("ARCHIVE_TYPE_NAME"), picker->ChosenTypeName);
        Query->SaveRecord();
    } catch (...) {
        // Gives up a half-made change before passing the error on, so the query is not left in
        // edit state, which would block verification, batches and further moves.
        if (Query->InEditOrInsert())
            Query->CancelRecord();
        throw;
    }
    // Covers a save that returns without an exception but leaves the query in edit state.
    if (Query->InEditOrInsert())
        Query->CancelRecord();
}

void TIntoArchiveForm::button_addClick(QObject*)
{
    if (QXTreeView->topLevelItemCount() == 0)
        refuse(QStringLiteral("1 您没有看任何类别档案的权限,请与系统管理员联系给您授权!\r\n2 ") + NoTypesText);
    if (!QXTreeView->Selected())
        refuse(NoNodeText);
    if (!IntakeImportOpener())
        return;
    if (IntakeImportOpener()(this) != 1)
        return;
    // The earlier search is dropped before rereading, so it cannot hide volumes that were just
    // imported.
    Query->CloseQuery();
    FindConditionText = QStringLiteral("查找条件：");
    FindCondition = TSqlFragment();
    reread();
}

TVolumeEditorSetup TIntoArchiveForm::EditorSetup(TVolumeEditorOpenMode mode)
{
    if (QXTreeView->topLevelItemCount() == 0)
        refuse(NoTypesText);
    if (!QXTreeView->Selected())
        refuse(NoNodeText);
    // Browsing is allowed on an empty list; only editing needs a current volume.
    if (mode == TVolumeEditorOpenMode::Edit && (!Query->Active() || Query->IsEmpty()))
        refuse(QStringLiteral("没有档案资料"));
    // Has to precede the copying of CheckData and ArchiveIdCaption below, so that the editor works
    // with the checks of the current top-level type.
    BuildDuplicateChecks();
    TVolumeEditorSetup s;
    s.Query = Query;
    s.FieldRows = QyFieldName;
    s.VolumeTypeId = SelectedTypeId;
    s.VolumeTypeName = SelectedTypeName;
    s.RootTypeId = RootTypeId;
    s.RootTypeName = RootTypeName;
    s.ArchiveIdCaption = ArchiveIdCaption;
    s.ArchiveNameCaption = ArchiveNameCaption;
    s.CheckData = CheckData;
    s.InsertData = InsertData;
    s.AutoNumberVolumes = AutoNumberVolumes;
    s.Rights = FormRights;
    s.TypePicker = EditPicker();
    s.OpenMode = mode;
    return s;
}

void TIntoArchiveForm::OpenEditor(TVolumeEditorOpenMode mode)
{
    // A refusal in EditorSetup aborts here, before an editor is opened.
    TVolumeEditorSetup s = EditorSetup(mode);
    OpenIntakeEditor(s, this);
}

void TIntoArchiveForm::button_editClick(QObject*) { OpenEditor(TVolumeEditorOpenMode::Edit); }

void TIntoArchiveForm::DBGrid1DblClick() { OpenEditor(TVolumeEditorOpenMode::Browse); }
