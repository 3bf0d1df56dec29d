/*
 * Shows a modal editor for one loan of a volume, with six controls bound through DS to the query
 * passed in, so changes land in the caller's own rows. FormShow presses add or edit depending on
 * StartAdding, which opens the window ready for typing. Saving first takes the focus off the
 * edits, then checks the required fields in the record and leaves the writing to the base form.
 * The three date controls share PickDateInto, reached either from their button or from OnSelect.
 */
#include "EditArchivesLendFormUnit.h"
#include "DMUnit.h"
#include "DateFormUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "SelectEditFormUnit.h"
#include <QLabel>

TEditArchivesLendForm::TEditArchivesLendForm(TQXQuery* query, const TProgramRights& rights,
                                             const QString& volumeRecordId, bool adding, QWidget* owner)
    : TQXBasePopEditShowForm(owner), VolumeRecordId(volumeRecordId), StartAdding(adding)
{
    setObjectName(QStringLiteral("EditArchivesLendForm"));
    setWindowTitle(QStringLiteral("档案借阅录入编辑窗口"));
    setFixedSize(807, 153);
    EditDataSet = query;
    FormRights = rights;

    // Puts a caption to the left of its control, 58 wide and ending 2 pixels before it. For the
    // control at 262 the label runs from 202 to 260.
    const auto label = [this](const char* caption, int controlLeft, int top) {
        auto* l = new QLabel(QString::fromUtf8(caption), Panel1);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(controlLeft - 60, top, 58, 20);
        return l;
    };
    // Takes a plain QWidget because two unrelated control classes are bound here; the casts find
    // out which one it is. A control of another class would only get its name and place.
    const auto bind = [this](QWidget* control, const char* name, const char* field, int left, int top, int width) {
        control->setObjectName(QString::fromLatin1(name));
        control->setGeometry(left, top, width, 20);
        if (auto* e = qobject_cast<TQXDBEdit*>(control)) {
            e->SetDataSource(DS);
            e->SetDataField(QString::fromLatin1(field));
        } else if (auto* c = qobject_cast<TQXDBComboEdit*>(control)) {
            c->SetDataSource(DS);
            c->SetDataField(QString::fromLatin1(field));
        }
    };
    QXDBEdit1 = new TQXDBEdit(Panel1);
    bind(QXDBEdit1, "QXDBEdit1", "LEND_ID", 61, 8, 135);
    label("借阅编号", 61, 8);
    QXDBComboEdit2 = new TQXDBComboEdit(Panel1);
    bind(QXDBComboEdit2, "QXDBComboEdit2", "LEND_DATE", 262, 8, 135);
    label("借阅日期", 262, 8);
    QXDBComboEdit1 = new TQXDBComboEdit(Panel1);
    bind(QXDBComboEdit1, "QXDBComboEdit1", "LEND_NAME", 463, 8, 135);
    label("借阅人员", 463, 8);
    QXDBComboEdit4 = new TQXDBComboEdit(Panel1);
    bind(QXDBComboEdit4, "QXDBComboEdit4", "RETURN_LIMIT_DATE", 664, 8, 135);
    label("归还期限", 664, 8);
    QXDBEdit2 = new TQXDBEdit(Panel1);
    bind(QXDBEdit2, "QXDBEdit2", "NOTE", 61, 32, 537);
    label("备注", 61, 32);
    QXDBComboEdit3 = new TQXDBComboEdit(Panel1);
    bind(QXDBComboEdit3, "QXDBComboEdit3", "RETURN_DATE", 664, 32, 135);
    label("归还日期", 664, 32);
    for (TQXDBComboEdit* date : {QXDBComboEdit2, QXDBComboEdit4, QXDBComboEdit3})
        date->SetEditType(etDate);
    // A blank button gives no hint that it picks a value; the volume editor's show dots too.
    for (TQXDBComboEdit* picker : {QXDBComboEdit2, QXDBComboEdit1, QXDBComboEdit4, QXDBComboEdit3})
        picker->SetGlyphKind(gkEllipsis);
    // The return date is given only through its picker.
    QXDBComboEdit3->SetDirectInput(false);
    // ClickFocus keeps the return date out of the Tab sequence, so a new loan is typed through
    // without stopping there. The sequence below ends at the note.
    QXDBComboEdit3->setFocusPolicy(Qt::ClickFocus);
    setTabOrder(QXDBEdit1, QXDBComboEdit2);
    setTabOrder(QXDBComboEdit2, QXDBComboEdit1);
    setTabOrder(QXDBComboEdit1, QXDBComboEdit4);
    setTabOrder(QXDBComboEdit4, QXDBEdit2);

    QXDBComboEdit1->OnButtonClick = [this](QObject* s) { QXDBComboEdit1ButtonClick(s); };
    // Wires both ways into the picker. The button passes the control to go to afterwards and
    // ignores stay; OnSelect passes no control and hands stay back to the edit, which learns from
    // it whether to keep the focus.
    const auto wireDate = [this](TQXDBComboEdit* edit, QWidget* afterButton) {
        edit->OnButtonClick = [this, edit, afterButton](QObject*) {
            bool stay = false;
            PickDateInto(edit, afterButton, false, stay);
        };
        edit->OnSelect = [this, edit](QObject*, bool& stay) { PickDateInto(edit, nullptr, true, stay); };
    };
    wireDate(QXDBComboEdit2, QXDBComboEdit1);
    wireDate(QXDBComboEdit4, QXDBEdit2);
    // No control follows the return date, so the focus is not moved after its button.
    wireDate(QXDBComboEdit3, nullptr);

    Button_Print->setVisible(false);
    button_Ok->setVisible(false);
    // Hiding is not enough on its own: the data source also lets go of the print button, so it no
    // longer manages it.
    DS->Button_Print = nullptr;
}

TEditArchivesLendForm::~TEditArchivesLendForm()
{
    // The query is the list's; it keeps nothing of this window.
    DS->ClearHandlers();
    // Comes after the handlers are cleared, so that detaching cannot call into a window being
    // destroyed.
    DS->SetDataSet(nullptr);
}

// True for a new loan as well as a changed one, and false when there is no query, so callers need
// no null test of their own.
bool TEditArchivesLendForm::editing() const { return EditDataSet && EditDataSet->InEditOrInsert(); }

void TEditArchivesLendForm::FormShow()
{
    TQXBasePopEditShowForm::FormShow();
    move(x(), 50);
    if (StartAdding)
        PressButton(Button_add, this);
    else
        PressButton(button_edit, this);
    // Pressing the button need not have led to an open record; the focus goes to the number only
    // if there is something to type into.
    if (editing())
        QXDBEdit1->setFocus();
}

void TEditArchivesLendForm::Button_addClick(QObject* sender)
{
    TQXBasePopEditShowForm::Button_addClick(sender);
    if (!EditDataSet || !EditDataSet->Inserting())
        return;
    // No control shows the volume's key, so the link is written as soon as the row exists. Without
    // it the loan would belong to no volume.
    EditDataSet->SetText(QStringLiteral("ARCHIVE_RECORD_ID"), VolumeRecordId);
    QXDBEdit1->setFocus();
}

void TEditArchivesLendForm::button_editClick(QObject* sender)
{
    TQXBasePopEditShowForm::button_editClick(sender);
    if (editing())
        QXDBEdit1->setFocus();
}

// Does not return to its caller: Abort raises after the box is closed and the focus is set, so
// button_saveClick stops at the first missing field.
void TEditArchivesLendForm::refuse(const QString& text, QWidget* control)
{
    ShowWarning(text);
    control->setFocus();
    Abort();
}

void TEditArchivesLendForm::button_saveClick(QObject* sender)
{
    if (!editing())
        return;
    // The edit being typed in hands its value to the record first.
    Panel2->setFocus();
    // Reads the record and not the control, which is why the focus had to leave the edit first;
    // otherwise text just typed might still be missing. Spaces alone count as empty.
    const auto empty = [this](const char* field) {
        return EditDataSet->Text(QString::fromLatin1(field)).trimmed().isEmpty();
    };
    if (empty("LEND_ID"))
        refuse(QStringLiteral("必须输入借阅编号"), QXDBEdit1);
    if (empty("LEND_DATE"))
        refuse(QStringLiteral("必须选择借阅日期"), QXDBComboEdit2);
    if (empty("LEND_NAME"))
        refuse(QStringLiteral("必须输入借阅人员"), QXDBComboEdit1);
    // A loan needs its volume: held while the loan is written, refused when
    // another workstation deleted it meanwhile.
    if (EditDataSet->Inserting())
        EditDataSet->RequireRowOnce(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"),
                                    VolumeRecordId, TQXQuery::MasterMissingText);
    // Reached only when number, date and borrower are filled, since each refusal above has left by
    // Abort.
    TQXBasePopEditShowForm::button_saveClick(sender);
}

void TEditArchivesLendForm::QXDBComboEdit1ButtonClick(QObject*)
{
    if (!editing())
        return;
    TSelectEditForm form(this);
    form.SetTable(QStringLiteral("LEND_NAME"), QStringLiteral("借阅人员"), QStringLiteral("QX_LEND_NAME_TABLE"));
    form.Query->OpenQuery();
    form.raise();
    if (form.exec() != TPickDialog::mrOk)
        return;
    // Written to the record instead of the control, which shows it through its binding. The focus
    // then goes to the return limit, the next control in the Tab sequence.
    EditDataSet->SetText(QStringLiteral("LEND_NAME"), form.SelectedValue());
    QXDBComboEdit4->setFocus();
}

// The parameter next matters only for the button, stay only for Enter. If no record is being
// edited, it returns with stay as the caller set it.
void TEditArchivesLendForm::PickDateInto(TQXDBComboEdit* edit, QWidget* next, bool onEnter, bool& stay)
{
    if (!editing())
        return;
    // Unlike the record editors' dates, Enter opens the picker whatever the control holds.
    const QString date = PickDate(edit->text(), ServerDateText);
    // An empty result means no date was chosen, and the field keeps its old value.
    if (!date.isEmpty())
        EditDataSet->SetText(edit->DataField(), date);
    if (onEnter) {
        // With Enter, no chosen date keeps the focus in this control; a chosen one lets it move on
        // as usual.
        stay = date.isEmpty();
        return;
    }
    if (next)
        next->setFocus();
}
