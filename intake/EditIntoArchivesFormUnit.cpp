/*
 * Adapts the volume editor to intake volumes: saving first checks the number, the title and the
 * type, and verifying moves the stored row into the archive. Saving runs only while the record set
 * is being edited, verifying and deleting only while it is not; the handlers test this themselves
 * besides the button states. A verification that moved its row and a deletion both end in
 * afterMove.
 */
#include "EditIntoArchivesFormUnit.h"
#include "IntakeMoveUnit.h"
#include "QXDataSourceUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "SlotLayoutUnit.h"
#include <QLineEdit>
#include <QPointer>

namespace {

const QString SaveFailed = QStringLiteral("数据保存过程发生错误");

} // namespace

TEditIntoArchivesForm::TEditIntoArchivesForm(const TVolumeEditorSetup& setup, QWidget* owner)
    : TEditArchivesForm(setup, SlotRules::IntakeEditor(), false, owner)
{
    setObjectName(QStringLiteral("EditIntoArchivesForm"));
    setFixedSize(807, 254);
    // This hook calls DSStateChange itself before setting the buttons, so they follow each switch
    // between browsing and editing.
    DS->OnStateChange = [this](QObject* s) {
        DSStateChange(s);
        updateVerifyButton();
    };
}

// Verification and deletion act on the stored volume: never while it is being edited.
void TEditIntoArchivesForm::updateVerifyButton()
{
    button_Ok->setEnabled(FormRights.Verify && !editing());
    // Deletion goes by the Add right: a user with Add but not Verify, while browsing, gets this
    // button enabled and the verify button disabled.
    button_delete->setEnabled(FormRights.Add && !editing());
}

void TEditIntoArchivesForm::FormShow()
{
    TEditArchivesForm::FormShow();
    updateVerifyButton();
}

void TEditIntoArchivesForm::button_saveClick(QObject* sender)
{
    if (!editing())
        return;
    // Text of blanks alone counts as missing, and so does a widget that is no QLineEdit. Abort
    // leaves the whole save, not just this check, so the base save is not reached.
    const auto required = [](QWidget* edit, const QString& caption) {
        auto* line = qobject_cast<QLineEdit*>(edit);
        if (line && !line->text().trimmed().isEmpty())
            return;
        ShowWarning(QStringLiteral("必须输入") + caption);
        if (edit->isVisible() && edit->isEnabled())
            edit->setFocus();
        Abort();
    };
    required(Slots->KeyEdit(), Setup.ArchiveIdCaption);
    // A type that lays no title slot out saves without a title.
    if (TSlotLayout::InSight(Slots->NameEdit()))
        required(Slots->NameEdit(), Setup.ArchiveNameCaption);
    // A new volume needs its type: held while it is written, refused when
    // another workstation deleted the type meanwhile.
    const QString typeField = QStringLiteral("ARCHIVE_TYPE_ID");
    if (EditDataSet->Inserting() && EditDataSet->HasField(typeField))
        EditDataSet->RequireRowOnce(QStringLiteral("QX_ARCHIVE_TYPE_TABLE"), typeField, EditDataSet->Text(typeField),
                                    TQXQuery::RowGoneText);
    TQXBasePopEditShowForm::button_saveClick(sender);
}

void TEditIntoArchivesForm::button_deleteClick(QObject* sender)
{
    if (!EditDataSet || !EditDataSet->Active() || EditDataSet->IsEmpty() || editing())
        return;
    TQXBasePopEditShowForm::button_deleteClick(sender);
    // Skipped when the base deletion raises an exception.
    afterMove();
}

void TEditIntoArchivesForm::button_OkClick(QObject*)
{
    if (!EditDataSet || !EditDataSet->Active() || EditDataSet->IsEmpty() || editing())
        return;
    TIntakeChecks checks;
    QString refusal;
    if (!IntakeChecksFor(NumberingMode, Setup.VolumeTypeId, Setup.ArchiveIdCaption, checks, refusal)) {
        ShowWarning(refusal);
        return;
    }
    AddRepeatChecks(checks, Setup.CheckData);
    const QString key = EditDataSet->Text(QStringLiteral("ARCHIVE_RECORD_ID"));
    // Repeated values are put to the user one by one; the first No ends the verification before
    // anything has moved.
    for (const TIntakeRepeat& r : IntakeRepeatedValues(EditDataSet->DatabaseName(), key, checks)) {
        if (!AskYesNo(r.Message)) {
            ShowWarning(SaveFailed);
            return;
        }
    }
    const TIntakeMoveOutcome outcome = VerifyIntakeRecord(EditDataSet->DatabaseName(), key, checks);
    if (!outcome.Moved) {
        // A failed move may give no reason; the general message follows either way.
        if (!outcome.Refusal.isEmpty())
            ShowWarning(outcome.Refusal);
        ShowWarning(SaveFailed);
        return;
    }
    // The stored row has gone; the list's row goes too and the editor stands on a neighbour.
    EditDataSet->Delete();
    EditDataSet->RecalcGridSums();
    afterMove();
}

void OpenIntakeEditor(TVolumeEditorSetup& setup, QWidget* owner)
{
    auto* form = new TEditIntoArchivesForm(setup, owner);
    QPointer<TEditIntoArchivesForm> guard(form);
    form->ShowModal();
    // The guard is null if the form was destroyed during the modal loop, for instance along with
    // its owner; a second delete would be undefined behaviour.
    if (guard)
        delete form;
}
