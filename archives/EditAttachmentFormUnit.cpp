/*
 * Runs the window that adds or changes one attachment of a list, working on the list's own query.
 * Picking a file only reads its bytes into PendingContent and puts its title in the record;
 * nothing is stored until the save. The save copies the record into a header, hands header and
 * bytes to the store, then drops the query's own edit and reopens it. PendingContent and
 * m_proposedOrder carry state between the button handlers, so each handler that starts or ends an
 * edit has to reset the pending bytes.
 */
#include "EditAttachmentFormUnit.h"
#include "AttachmentViewUnit.h"
#include "DMUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "SelectAttachmentFormUnit.h"
#include <QFile>
#include <QLabel>

namespace {

// Filled by position in textsOf, so a member added or moved here must be matched in both of its
// returns.
struct TEditorTexts {
    QString Caption, TitleCaption, NoTitle, SaveFailed;
};

TEditorTexts textsOf(TAttachmentFamily family)
{
    // Whatever is not Picture gets the document texts, the same split CreateAttachmentEditor
    // makes.
    if (family == TAttachmentFamily::Picture)
        return {QStringLiteral("档案图片保存窗口"), QStringLiteral("图片名称"), QStringLiteral("必须选择要保存的图片文件"),
                QStringLiteral("图片文件保存过程发生错误")};
    return {QStringLiteral("档案电子文档保存窗口"), QStringLiteral("文件名称"), QStringLiteral("必须选择要保存的电子文档"),
            QStringLiteral("电子文档保存过程发生错误")};
}

// Read-only and out of the tab order, whatever the record's state.
constexpr int FixedReadOnlyTag = 4;

} // namespace

// Reads the values as they stand in the record, unsaved edits included, which button_saveClick
// relies on. Key, owner, title and order go by the table set's field names; the other fields are
// named alike in both families.
std::optional<TAttachmentHeader> CurrentAttachmentHeader(const TQXQuery& query, const TAttachmentTables& t)
{
    if (!query.Active() || query.IsEmpty())
        return std::nullopt;
    TAttachmentHeader h;
    h.RecordId = query.Text(t.KeyField);
    h.OwnerId = query.Text(t.OwnerField);
    h.Title = query.Text(t.TitleField);
    // Empty or non-numeric text gives 0, the value with which button_saveClick asks the store for
    // a number.
    h.Order = query.Text(t.OrderField).toInt();
    h.Note = query.Text(QStringLiteral("NOTE"));
    h.CreateName = query.Text(QStringLiteral("CREATE_NAME"));
    h.CreateDate = query.Text(QStringLiteral("CREATE_DATE"));
    h.EditName = query.Text(QStringLiteral("EDIT_NAME"));
    h.EditDate = query.Text(QStringLiteral("EDIT_DATE"));
    return h;
}

TEditAttachmentForm::TEditAttachmentForm(TQXQuery* query, const TAttachmentTables& tables,
                                         const TProgramRights& rights, bool adding, QWidget* owner)
    : TQXBasePopEditShowForm(owner), Store(tables), StartAdding(adding)
{
    const bool picture = tables.Family == TAttachmentFamily::Picture;
    const TEditorTexts texts = textsOf(tables.Family);
    setObjectName(picture ? QStringLiteral("EditArchivePictureForm") : QStringLiteral("EditArchivesFileForm"));
    setWindowTitle(texts.Caption);
    setFixedSize(807, picture ? 185 : 153);
    EditDataSet = query;
    FormRights = rights;

    const auto label = [this](const QString& caption, int top) {
        auto* l = new QLabel(caption, Panel1);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(0, top, 57, 20);
        return l;
    };
    QXDBComboEdit1 = new TQXDBComboEdit(Panel1);
    QXDBComboEdit1->setObjectName(QStringLiteral("QXDBComboEdit1"));
    QXDBComboEdit1->setGeometry(59, 8, 740, 20);
    QXDBComboEdit1->SetDataSource(DS);
    QXDBComboEdit1->SetDataField(tables.TitleField);
    // The title is the picked file's name; it is not typed.
    QXDBComboEdit1->SetDirectInput(false);
    // A click focuses the title but Tab passes it by; the setFocus calls in the handlers do not
    // depend on this policy.
    QXDBComboEdit1->setFocusPolicy(Qt::ClickFocus);
    label(texts.TitleCaption, 8);

    QXDBEdit2 = new TQXDBEdit(Panel1);
    QXDBEdit2->setObjectName(QStringLiteral("QXDBEdit2"));
    QXDBEdit2->setGeometry(59, 28, 740, 20);
    QXDBEdit2->SetDataSource(DS);
    QXDBEdit2->SetDataField(QStringLiteral("NOTE"));
    QXDBEdit2->SetTag(FixedReadOnlyTag);
    label(QStringLiteral("备注"), 28);

    QXDBEdit1 = new TQXDBEdit(Panel1);
    QXDBEdit1->setObjectName(QStringLiteral("QXDBEdit1"));
    QXDBEdit1->setGeometry(59, 48, picture ? 102 : 158, 20);
    QXDBEdit1->SetDataSource(DS);
    QXDBEdit1->SetDataField(tables.OrderField);
    QXDBEdit1->SetEditType(etInteger);
    // Four characters let a picture's order run up to 9999.
    QXDBEdit1->SetMaxLength(picture ? 4 : 5);
    // A file's order comes only from the store.
    if (!picture)
        QXDBEdit1->SetTag(FixedReadOnlyTag);
    label(QStringLiteral("序号"), 48);

    QXDBComboEdit1->OnButtonClick = [this](QObject* s) { QXDBComboEdit1ButtonClick(s); };
    // The button picks a file: the usual three dots, not an empty face.
    QXDBComboEdit1->SetGlyphKind(gkEllipsis);

    Button_Print->setVisible(false);
    button_Ok->setVisible(false);
    DS->Button_Print = nullptr;
}

TEditAttachmentForm::~TEditAttachmentForm()
{
    // The record set is the list's; it keeps nothing of this window.
    DS->ClearHandlers();
    DS->SetDataSet(nullptr);
}

// True for a new record as well as a changed one, and false when no query is set.
bool TEditAttachmentForm::editing() const { return EditDataSet && EditDataSet->InEditOrInsert(); }

void TEditAttachmentForm::FormShow()
{
    TQXBasePopEditShowForm::FormShow();
    move(x(), 50);
    // The window opens already adding or editing, by way of the same buttons the user would press.
    if (StartAdding)
        PressButton(Button_add, this);
    else
        PressButton(button_edit, this);
    // The start may not have taken effect, so the record's state is asked before the focus moves.
    if (editing())
        QXDBComboEdit1->setFocus();
}

void TEditAttachmentForm::Button_addClick(QObject* sender)
{
    // Cleared before the base starts the record, so that a file picked for an earlier record
    // cannot be saved with this one.
    PendingContent.reset();
    TQXBasePopEditShowForm::Button_addClick(sender);
    if (!EditDataSet || !EditDataSet->Inserting())
        return;
    // Remembers the number the new record came with, so the save can tell whether it was changed.
    // If a picture is proposed 7 and 7 is left, the header goes out with 0 and the store numbers
    // it; if 9 is typed, 9 is kept.
    m_proposedOrder = EditDataSet->Text(Store.Tables().OrderField).toInt();
    QXDBComboEdit1->setFocus();
}

void TEditAttachmentForm::button_editClick(QObject* sender)
{
    // m_proposedOrder may still hold a value from an earlier add; that does no harm, as the save
    // compares it only when inserting.
    PendingContent.reset();
    TQXBasePopEditShowForm::button_editClick(sender);
    if (editing())
        QXDBComboEdit1->setFocus();
}

// Takes the place of the base's deletion instead of extending it, and does nothing without a
// current row.
void TEditAttachmentForm::button_deleteClick(QObject*)
{
    if (!EditDataSet || !EditDataSet->Active() || EditDataSet->IsEmpty())
        return;
    PendingContent.reset();
    DeleteCurrentAttachment(*EditDataSet, Store.Tables());
}

void TEditAttachmentForm::button_cancelClick(QObject* sender)
{
    PendingContent.reset();
    TQXBasePopEditShowForm::button_cancelClick(sender);
}

// Does not call the base handler: the store writes the row, and the query's edit serves only as
// the form's buffer.
void TEditAttachmentForm::button_saveClick(QObject*)
{
    if (!editing())
        return;
    // The edit being typed in hands its value to the record first.
    Panel2->setFocus();
    const TAttachmentTables& t = Store.Tables();
    const TEditorTexts texts = textsOf(t.Family);
    TQXQuery* q = EditDataSet;
    // A title of blanks alone counts as missing.
    if (q->Text(t.TitleField).trimmed().isEmpty()) {
        ShowWarning(texts.NoTitle);
        QXDBComboEdit1->setFocus();
        // Leaves before LastSaveOk and PendingContent are touched, so a picked file is still there
        // for the next attempt.
        Abort();
    }
    // Set to false first and to true only at the very end, so any exit in between, an exception
    // included, reads as not saved.
    q->LastSaveOk = false;
    // Must be taken before CancelRecord below, which discards the edited values.
    std::optional<TAttachmentHeader> header = CurrentAttachmentHeader(*q, t);
    const bool inserting = q->Inserting();
    if (inserting)
        header->RecordId.clear();
    // Files are numbered by the store only; a picture's proposed number left as
    // it was is taken afresh under the store's lock.
    if (t.Family == TAttachmentFamily::File || (inserting && header->Order == m_proposedOrder))
        header->Order = 0;
    QString refusal;
    // An empty PendingContent means no file was picked, which differs from a picked file of zero
    // bytes. The callback lets the store have the query hold its master row, telling it whether
    // this is an insert.
    const bool saved = Store.Save(*header, PendingContent, &refusal, [q, inserting] { return q->HoldMasterRow(inserting); });
    PendingContent.reset();
    // Runs after a refusal too: the edit is then over, and the file has to be picked again.
    q->CancelRecord();
    if (!saved) {
        ShowWarning(refusal.isEmpty() ? texts.SaveFailed : refusal);
        return;
    }
    // Read again, so the list shows what is stored.
    q->CloseQuery();
    q->OpenQuery();
    // Reopening loses the current row; the key finds it again.
    q->Locate(t.KeyField, {header->RecordId});
    q->LastSaveOk = true;
}

void TEditAttachmentForm::QXDBComboEdit1ButtonClick(QObject*)
{
    if (editing())
        PickFile();
    else
        ViewOrExportStored();
}

// Each early return leaves the title and any bytes picked before as they were.
void TEditAttachmentForm::PickFile()
{
    if (!editing())
        return;
    const TAttachmentTables& t = Store.Tables();
    const QString title = EditDataSet->Text(t.TitleField);
    // Asked only when the record already has a title, that is, when a file would be replaced.
    if (!title.isEmpty() && !AskYesNo(ReplaceQuestion(t.Family, title)))
        return;
    const QString path = PickAttachmentPath(t.Family);
    if (path.isEmpty())
        return;
    const TPickedTitle picked = TitleOfPickedFile(t.Family, path);
    if (!picked.Refusal.isEmpty()) {
        ShowWarning(picked.Refusal);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowWarning(textsOf(t.Family).SaveFailed);
        return;
    }
    const QByteArray bytes = file.readAll();
    // On a read error readAll returns just what it got so far, so without this check a cut-off
    // file could be stored as a whole one.
    if (file.error() != QFileDevice::NoError) {
        ShowWarning(textsOf(t.Family).SaveFailed);
        return;
    }
    // Title and bytes are set together, after the last check, so that they belong to the same
    // file.
    EditDataSet->SetText(t.TitleField, picked.Title);
    PendingContent = bytes;
}

void TEditAttachmentForm::ViewOrExportStored()
{
    if (!EditDataSet)
        return;
    // Without a current row the header is nullopt, and ViewOrExportAttachment has to deal with
    // that.
    ViewOrExportAttachment(Store, CurrentAttachmentHeader(*EditDataSet, Store.Tables()), TAttachmentPlace::Editor);
}

// Adds nothing but its own type; the family in tables decides how the base looks and behaves.
TEditArchivePictureForm::TEditArchivePictureForm(TQXQuery* query, const TAttachmentTables& tables,
                                                 const TProgramRights& rights, bool adding, QWidget* owner)
    : TEditAttachmentForm(query, tables, rights, adding, owner)
{
}

TEditArchivesFileForm::TEditArchivesFileForm(TQXQuery* query, const TAttachmentTables& tables,
                                             const TProgramRights& rights, bool adding, QWidget* owner)
    : TEditAttachmentForm(query, tables, rights, adding, owner)
{
}

// The class is chosen from the same family the base constructor reads, so the type and the layout
// agree.
TEditAttachmentForm* CreateAttachmentEditor(TQXQuery* query, const TAttachmentTables& tables,
                                            const TProgramRights& rights, bool adding, QWidget* owner)
{
    if (tables.Family == TAttachmentFamily::Picture)
        return new TEditArchivePictureForm(query, tables, rights, adding, owner);
    return new TEditArchivesFileForm(query, tables, rights, adding, owner);
}
