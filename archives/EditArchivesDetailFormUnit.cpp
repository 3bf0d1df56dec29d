/*
 * Edits the documents of one volume in a modal window that works directly on the query of the
 * list. The constructor takes the query and the rights from the setup; FormShow lays out the
 * fields and presses add or edit if the open mode asks for it. Adding and copying file the new
 * record in the setup's volume, and both adding and editing first confine the number check to that
 * volume. The query and the checks belong to the list, so the destructor has to detach the window
 * from them.
 */
#include "EditArchivesDetailFormUnit.h"
#include "ShowAndFreeUnit.h"
#include "ArchiveDeletionUnit.h"
#include "DMUnit.h"
#include "DateFormUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "SelectNewEditFormUnit.h"
#include "SlotLayoutUnit.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace {

const QString VolumeKey = QStringLiteral("ARCHIVE_RECORD_ID");
const QString DocumentNumber = QStringLiteral("DETAIL_ARCHIVE_ID");
constexpr int RestoredTop = 160;
constexpr int ShownTop = 50;

// What a copy takes from the insert rules rather than from its source: its own
// key and number, and the audit columns of a new document.
bool keptFromInsertRules(const QString& field)
{
    static const QStringList fields{QStringLiteral("DETAIL_RECORD_ID"), DocumentNumber,
                                    QStringLiteral("CREATE_NAME"),      QStringLiteral("CREATE_DATE"),
                                    QStringLiteral("EDIT_NAME"),        QStringLiteral("EDIT_DATE")};
    // The comparison is case-sensitive, so a field name spelled in another case would be copied
    // from the source.
    return fields.contains(field);
}

} // namespace

TEditArchivesDetailForm::TEditArchivesDetailForm(const TDocumentEditorSetup& setup, QWidget* owner)
    : TSlotEditorForm({QStringLiteral("DETAIL_"), &DetailFieldCaptions, setup.TopTypeId}, owner), Setup(setup)
{
    setObjectName(QStringLiteral("EditArchivesDetailForm"));
    setWindowTitle(DetailRecordWord + QStringLiteral("录入编辑窗口"));
    setFixedSize(807, 243);
    EditDataSet = Setup.Query;
    FormRights = Setup.Rights;

    const TSlotRules& rules = SlotRules::DocumentEditor();
    QVBoxLayout* fieldLayout = AddFieldArea(rules);
    auto* strip = new QWidget(Panel1);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(8, 0, 8, 0);
    Button_Copy = new TQXBitButton(QStringLiteral("Button_Copy"), DetailRecordWord + QStringLiteral("复制"), strip);
    Button_Copy->setFixedWidth(131);
    stripLayout->addStretch(1);
    stripLayout->addWidget(Button_Copy);
    stripLayout->addStretch(1);
    fieldLayout->addWidget(strip);

    button_Ok->setText(QStringLiteral("审核[F3]"));
    button_Ok->setVisible(false);
    button_Ok->setEnabled(false);
    Button_Print->setVisible(false);
    // The print button is hidden for good, so the data source is no longer given it to manage.
    DS->Button_Print = nullptr;
    Button_Copy->OnClick = [this](QObject* s) { Button_CopyClick(s); };
    DS->OnStateChange = [this](QObject* s) { DSStateChange(s); };
}

TEditArchivesDetailForm::~TEditArchivesDetailForm()
{
    // The list's checks outlive this window: its number edit is no focus target any more.
    for (TCheckData& check : Setup.CheckData)
        if (check.FocusControl == Slots->KeyEdit())
            check.FocusControl = nullptr;
    // The handlers go first, because detaching the query can raise a state change, and
    // DSStateChange would then run on a window that is being destroyed.
    DS->ClearHandlers();
    DS->SetDataSet(nullptr);
}

void TEditArchivesDetailForm::changeEvent(QEvent* event)
{
    TQXBasePopEditShowForm::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    // Only the step out of the minimized state moves the window; maximizing it or minimizing it
    // does not. The horizontal position is kept.
    if ((before & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
        move(x(), RestoredTop);
}

void TEditArchivesDetailForm::LayoutFields() { LayoutFieldsFrom(Setup.FieldRows); }

void TEditArchivesDetailForm::FormShow()
{
    TQXBasePopEditShowForm::FormShow();
    move(x(), ShownTop);
    LayoutFields();
    try {
        if (Setup.OpenMode == TDocumentEditorOpenMode::Add)
            PressButton(Button_add, this);
        else if (Setup.OpenMode == TDocumentEditorOpenMode::Edit)
            PressButton(button_edit, this);
    } catch (const EAbort&) {
        // refused with its box; the window opens browsing
    }
    // When the window opens for browsing, no state change need have occurred, so the copy button
    // is set once by hand.
    DSStateChange(DS);
    if (editing())
        focusKeyEdit();
}

// A copy begins as an added record, so it is allowed exactly when adding is. This reads the add
// button, whose state must already be up to date.
void TEditArchivesDetailForm::DSStateChange(QObject*) { Button_Copy->setEnabled(Button_add->isEnabled()); }

// Makes the check of the document number look only at the present volume, so that number 5 in
// another volume does not count. The condition and its value are assigned, not appended, so
// repeated adding and editing does not pile them up. The value fills the question mark, and the
// two must stay in step.
void TEditArchivesDetailForm::scopeNumberCheck()
{
    for (TCheckData& check : Setup.CheckData) {
        if (check.KeyField.compare(DocumentNumber, Qt::CaseInsensitive) != 0)
            continue;
        check.ExtraCondition = QStringLiteral(" AND ARCHIVE_RECORD_ID = ?");
        check.ExtraValues = {Setup.ArchiveRecordId};
        check.FocusControl = Slots->KeyEdit();
    }
}

void TEditArchivesDetailForm::Button_addClick(QObject* sender)
{
    // The base starts the insertion and may be refused. Only when the query really is inserting
    // may the volume key be written; otherwise it would go into an existing row.
    TQXBasePopEditShowForm::Button_addClick(sender);
    if (!EditDataSet || !EditDataSet->Inserting())
        return;
    EditDataSet->SetText(VolumeKey, Setup.ArchiveRecordId);
    scopeNumberCheck();
    focusKeyEdit();
}

void TEditArchivesDetailForm::button_editClick(QObject* sender)
{
    TQXBasePopEditShowForm::button_editClick(sender);
    if (!EditDataSet || !EditDataSet->Editing())
        return;
    scopeNumberCheck();
    focusKeyEdit();
}

void TEditArchivesDetailForm::button_deleteClick(QObject*)
{
    // A document being added or edited is saved or cancelled first.
    if (editing() || !EditDataSet || !EditDataSet->Active() || EditDataSet->IsEmpty())
        return;
    // As the list deletes: the document with its electronic documents and pictures.
    const QString volume = Setup.ArchiveRecordId;
    // The base's delete is not called. The lambda holds its own copy of the volume id and passes
    // on the row as the list shows it, together with the document's key.
    DeleteListedRecord(*EditDataSet, [volume](const TQXQuery& q) {
        return TArchiveDeletion(q.DatabaseName())
            .DeleteDocument(volume, q.Text(QStringLiteral("DETAIL_RECORD_ID")),
                            TArchiveDeletion::SeenRowOf(q, QStringLiteral("QX_ARCHIVE_DETAIL_TABLE")));
    });
}

// Refuses a document number that is empty or only blanks before the base saves. A key edit that is
// not a line edit is refused in the same way. Abort leaves the click here, so the record stays in
// editing and the base's save is not reached.
void TEditArchivesDetailForm::button_saveClick(QObject* sender)
{
    if (!editing())
        return;
    auto* key = qobject_cast<QLineEdit*>(Slots->KeyEdit());
    if (!key || key->text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("必须输入") + Setup.DocumentIdCaption);
        // The field can be hidden or disabled by the layout, and then it cannot take the focus.
        if (Slots->KeyEdit()->isVisible() && Slots->KeyEdit()->isEnabled())
            Slots->KeyEdit()->setFocus();
        Abort();
    }
    TQXBasePopEditShowForm::button_saveClick(sender);
}

void TEditArchivesDetailForm::Button_CopyClick(QObject*)
{
    if (!EditDataSet || !EditDataSet->Active() || editing() || EditDataSet->IsEmpty())
        return;
    // The source's values must be read before the insertion starts, since from then on the query
    // stands on the new, still empty row. The fields named by keptFromInsertRules are left out.
    const QList<QPair<QString, QVariant>> kept = copiedValues(keptFromInsertRules);
    Button_addClick(Button_add);
    if (!EditDataSet->Inserting())
        return;
    // Written after the insert rules have run, so the copied values replace the defaults. Because
    // the volume key is not among the excluded fields, the source's value may arrive here too, and
    // the line after the loop has to come last.
    for (const auto& [field, value] : kept)
        EditDataSet->SetValue(field, value);
    // A copy is filed in the volume the list shows.
    EditDataSet->SetText(VolumeKey, Setup.ArchiveRecordId);
    focusKeyEdit();
}

// ShowAndFree takes over the new window and frees it after the modal run, so the caller gets no
// pointer to keep.
void OpenDocumentEditor(const TDocumentEditorSetup& setup, QWidget* owner)
{
    ShowAndFree(new TEditArchivesDetailForm(setup, owner), [](TEditArchivesDetailForm& editor) {
        editor.raise();
        editor.ShowModal();
    });
}
