/*
 * Shows the modal editor of one archive volume and supplies the duplicate checks, the numbering
 * scope and the delete that go with it. The window works directly on the query in its Setup, and
 * the check and insert arrays there are shared handles, so a scope written here reaches their
 * other holders. BuildVolumeDuplicateChecks has to fill the checks before ApplyNumberingScope can
 * limit them; adding, editing, copying and retyping a volume each apply the scope for the type
 * concerned. The add, edit and save handlers leave the record work to the base forms and add their
 * own conditions around it. Refusals show a box and leave through Abort, which skips the rest of
 * the calling handler.
 */
#include "EditArchivesFormUnit.h"
#include "ArchiveLookupsUnit.h"
#include "ArchiveDeletionUnit.h"
#include "DMUnit.h"
#include "DateFormUnit.h"
#include "DialectUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "SelectArchivesTypeEditFormUnit.h"
#include "SelectNewEditFormUnit.h"
#include "SetStatusFormUnit.h"
#include "SlotLayoutUnit.h"
#include "SysRoutinesUnit.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace {

const QString VolumeTable = QStringLiteral("QX_ARCHIVE_MASTER_TABLE");
const QString NoType = QStringLiteral("G001");
const QString Unverified = QStringLiteral("未审核");
const QString Verified = QStringLiteral("已审核");
const QString ArchiveIdField = QStringLiteral("ARCHIVE_ID");
const QString RecordKeyField = QStringLiteral("ARCHIVE_RECORD_ID");
const QString TypeIdField = QStringLiteral("ARCHIVE_TYPE_ID");
const QString TypeNameField = QStringLiteral("ARCHIVE_TYPE_NAME");
const QString ChooseTypeText = QStringLiteral("必须选择一个档案类别");
const QString WrongTypeText = QStringLiteral("错误的档案类别");
const QString MustEnterText = QStringLiteral("必须输入");
const QString VerifiedMeanwhileText =
    QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能保存您修改后的数据");
// Top edge given to the window when it returns from minimized or maximized; ShownTop is the one it
// gets when first shown. The horizontal position is kept in both cases.
constexpr int RestoredTop = 160;
constexpr int ShownTop = 50;

// What a copy does not take from its source: key, status and verification, and the
// audit columns, which the insert rules give the copy as a volume of its own.
bool keptFromInsertRules(const QString& field)
{
    static const QStringList fields{RecordKeyField,          QStringLiteral("STATUS"),
                                    QStringLiteral("VERIFY_NAME"), QStringLiteral("VERIFY_DATE"),
                                    QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE"),
                                    QStringLiteral("EDIT_NAME"),   QStringLiteral("EDIT_DATE")};
    return fields.contains(field);
}

} // namespace

// ---- Numbering scope ------------------------------------------------------------------------------

void ApplyNumberingScope(const TCheckDataArray& checks, const TInsertDataArray& rules, bool autoNumber, int mode,
                         const QString& typeId, const QString& connection)
{
    if (mode < 0 || mode > 2)
        return;
    // Mode 0 leaves the texts and values empty. Writing these empty values below is what removes a
    // scope set earlier, so numbers are then compared over the whole table.
    QString checkSql;
    QString ruleSql;
    QVariantList values;
    if (mode == 1) {
        // Mode 1 compares only the first three characters of the type id, using the connection's
        // own substring syntax. With the prefix A01 bound, volumes of types A01 and A01005 share
        // one number range.
        const QString prefixColumn = TDialect::ForConnection(connection).Substring(TypeIdField, 1, 3);
        ruleSql = prefixColumn + QStringLiteral(" = ?");
        values << GetTypeIdPrefix(typeId);
    } else if (mode == 2) {
        // Mode 2 binds the whole type id. A blank one is refused before any check or rule is
        // written, so the previous scope stays intact.
        if (typeId.trimmed().isEmpty()) {
            ShowWarning(WrongTypeText);
            Abort();
        }
        ruleSql = TypeIdField + QStringLiteral(" = ?");
        values << typeId;
    }
    // A check's condition is added to a WHERE clause that already has a term, so it starts with
    // AND; an insert rule stores the bare condition. Mode 2 gives " AND ARCHIVE_TYPE_ID = ?" for
    // the checks and "ARCHIVE_TYPE_ID = ?" for the rule.
    if (!ruleSql.isEmpty())
        checkSql = QStringLiteral(" AND ") + ruleSql;
    // The record-key check stays over the whole table; the number and every repeat-warned field take the scope.
    for (TCheckData& check : checks) {
        if (check.KeyField.compare(RecordKeyField, Qt::CaseInsensitive) == 0)
            continue;
        // The array is const here but its elements are not, so the change reaches every holder of
        // the handle. Condition and values are replaced together because each question mark needs
        // its bound value.
        check.ExtraCondition = checkSql;
        check.ExtraValues = values;
    }
    // Without automatic numbers the insert rules are left as they are, including any condition
    // they already carry.
    if (!autoNumber)
        return;
    for (TInsertData& rule : rules) {
        if (rule.FieldName.compare(ArchiveIdField, Qt::CaseInsensitive) != 0)
            continue;
        rule.Condition = ruleSql;
        rule.ConditionValues = values;
    }
}

// Refills the array in place, so that holders of the same handle see the new checks. With mode 2
// and two known repeat-warned fields it ends up with four entries: number, two questions, record
// key. With mode 3 the number check drops out and three remain.
void BuildVolumeDuplicateChecks(TCheckDataArray& checks, const QString& rootTypeId, const QString& archiveIdCaption,
                                int mode, const std::function<bool(const QString&)>& hasColumn,
                                const QString& connection)
{
    const QString head = QStringLiteral("SELECT ARCHIVE_ID FROM QX_ARCHIVE_MASTER_TABLE WHERE ");
    const QString keyHead = QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM QX_ARCHIVE_MASTER_TABLE WHERE ");
    // Collected before the array is cleared, so an exception while the settings are read leaves
    // the old checks whole.
    QList<QPair<QString, QString>> repeated;
    for (const auto& field : RepeatWarnedFields(rootTypeId, connection))
        if (hasColumn(field.first))
            repeated << field;
    // Builds a check without any scope; ApplyNumberingScope adds the condition later. With ask
    // set, a duplicate leads to a question the user may answer with yes, otherwise to a refusal.
    auto check = [](const QString& field, const QString& checkHead, const QString& message, bool ask) {
        TCheckData c;
        c.Fields[0] = {field, field, QString(), QString(), QStringLiteral("C")};
        c.KeyField = field;
        c.SelectHead = checkHead;
        c.Message = message;
        c.IsDuplicateCheck = true;
        c.AskInstead = ask;
        return c;
    };
    checks.SetLength(0);
    // The same range of modes that ApplyNumberingScope accepts; outside it archive numbers may
    // repeat.
    if (mode >= 0 && mode <= 2)
        checks.Append(check(ArchiveIdField, head, archiveIdCaption + QStringLiteral("重复"), false));
    for (const auto& [field, caption] : repeated)
        checks.Append(check(field, head, caption + QStringLiteral("重复,是否保存"), true));
    checks.Append(check(RecordKeyField, keyHead, QStringLiteral("纪录编号重复"), false));
}

// ---- The window -------------------------------------------------------------------------------------

TEditArchivesForm::TEditArchivesForm(const TVolumeEditorSetup& setup, QWidget* owner)
    : TEditArchivesForm(setup, SlotRules::VolumeEditor(), true, owner)
{
}

// Both ways of opening end here; the public constructor passes the volume rules and asks for the
// status controls. Only the frame is built now, the slots are laid out from the field rows in
// FormShow.
TEditArchivesForm::TEditArchivesForm(const TVolumeEditorSetup& setup, const TSlotRules& rules, bool withStatus,
                                     QWidget* owner)
    : TSlotEditorForm({QString(), &MasterFieldCaptions, setup.RootTypeId}, owner), Setup(setup), m_withStatus(withStatus)
{
    setObjectName(QStringLiteral("EditArchivesForm"));
    setWindowTitle(QStringLiteral("档案资料录入编辑窗口"));
    setFixedSize(807, 277);
    EditDataSet = Setup.Query;
    FormRights = Setup.Rights;

    // Relies on the base form having a QVBoxLayout as its layout. Index 0 puts the type path above
    // everything the base has already placed there.
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(30);
    Label24 = new QLabel(Panel4);
    Label24->setObjectName(QStringLiteral("Label24"));
    Label24->setGeometry(15, 5, 777, 22);
    Label24->setAlignment(Qt::AlignCenter);
    QFont pathFont(QStringLiteral("楷体_GB2312"));
    pathFont.setPointSize(12);
    pathFont.setBold(true);
    Label24->setFont(pathFont);
    QPalette red = Label24->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label24->setPalette(red);
    layout->insertWidget(0, Panel4);

    QVBoxLayout* fieldLayout = AddFieldArea(rules);
    auto* strip = new QWidget(Panel1);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(8, 2, 8, 2);
    Panel3 = new QLabel(strip);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::Panel);
    Panel3->setFrameShadow(QFrame::Sunken);
    Panel3->setAlignment(Qt::AlignCenter);
    Panel3->setFixedSize(120, 22);
    Button_Type = new TQXBitButton(QStringLiteral("Button_Type"), QStringLiteral("档案类别选择"), strip);
    Button_Copy = new TQXBitButton(QStringLiteral("Button_Copy"), QStringLiteral("档案资料复制"), strip);
    stripLayout->addWidget(Panel3);
    stripLayout->addStretch(1);
    stripLayout->addWidget(Button_Type);
    stripLayout->addWidget(Button_Copy);
    fieldLayout->addWidget(strip);
    // Both controls exist even without status and are merely hidden, so other methods can use them
    // without a null test.
    Panel3->setVisible(m_withStatus);
    Button_Copy->setVisible(m_withStatus);

    button_Ok->setText(QStringLiteral("审核[F3]"));
    // The base form's OK button serves as the verify button here, so the data source is given it
    // as its check button.
    DS->Button_Check = button_Ok;
    Button_Print->setVisible(false);
    Button_Type->OnClick = [this](QObject* s) { Button_TypeClick(s); };
    Button_Copy->OnClick = [this](QObject* s) { Button_CopyClick(s); };
    // The handler captures this window, which is why the destructor has to clear the data source's
    // handlers.
    DS->OnStateChange = [this](QObject* s) { DSStateChange(s); };
}

TEditArchivesForm::~TEditArchivesForm()
{
    // The query and its data source outlive nothing of this window's handlers.
    DS->ClearHandlers();
    // Comes after the handlers are cleared, so that a state change raised by detaching cannot call
    // DSStateChange on a window being destroyed. The query itself belongs to the opener and lives
    // on.
    DS->SetDataSet(nullptr);
}

void TEditArchivesForm::changeEvent(QEvent* event)
{
    TQXBasePopEditShowForm::changeEvent(event);
    if (!m_withStatus || event->type() != QEvent::WindowStateChange)
        return;
    // The event carries the old state and windowState() the new one. Only a return to normal size
    // moves the window; going from minimized straight to maximized does not.
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    if ((before & (Qt::WindowMinimized | Qt::WindowMaximized)) && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        move(x(), RestoredTop);
}

void TEditArchivesForm::LayoutFields() { LayoutFieldsFrom(Setup.FieldRows); }

void TEditArchivesForm::FormShow()
{
    TQXBasePopEditShowForm::FormShow();
    button_Ok->setEnabled(FormRights.Verify);
    move(x(), ShownTop);
    // The slots are laid out before add or edit is pressed below, because those handlers put the
    // focus on the key edit.
    LayoutFields();
    try {
        if (Setup.OpenMode == TVolumeEditorOpenMode::Add)
            PressButton(Button_add, this);
        else if (Setup.OpenMode == TVolumeEditorOpenMode::Edit)
            PressButton(button_edit, this);
    } catch (const EAbort&) {
        // refused with its box; the window opens browsing
    }
    // The record's own type comes first, for instance the one an add has just written. The
    // opener's type stands in when the query is closed or the field is blank.
    QString typeId = EditDataSet && EditDataSet->Active() ? EditDataSet->Text(TypeIdField) : QString();
    ShowTypePath(typeId.isEmpty() ? Setup.VolumeTypeId : typeId);
    // Called directly so that status and buttons are right in browse mode too, where no button was
    // pressed.
    DSStateChange(DS);
    if (editing())
        focusKeyEdit();
}

void TEditArchivesForm::ShowTypePath(const QString& typeId)
{
    Label24->setText(typeId.isEmpty() || typeId == NoType ? QString() : GetArchiveTypePath(typeId));
}

void TEditArchivesForm::ShowVolumeStatus()
{
    if (!m_withStatus)
        return;
    // Without a current row the status is an empty text, so the panel does not keep the status of
    // the volume shown before.
    const QString status =
        EditDataSet && EditDataSet->Active() && !EditDataSet->IsEmpty() ? EditDataSet->Text(QStringLiteral("STATUS")) : QString();
    Panel3->setText(status);
    QPalette p = Panel3->palette();
    // The normal colour is taken from the window's palette, not from the label's, which may still
    // be red from the previous volume.
    p.setColor(QPalette::WindowText, status == Unverified ? QColor(255, 0, 0) : palette().color(QPalette::WindowText));
    Panel3->setPalette(p);
}

void TEditArchivesForm::DSStateChange(QObject*)
{
    ShowVolumeStatus();
    Button_Type->setEnabled(editing());
    // A copy starts as an add, so its button is available just when the add button is.
    Button_Copy->setEnabled(m_withStatus && Button_add->isEnabled());
}

// Uses the opener's picker if there is one, otherwise a picker that lives only for this call. On
// OK the choice goes into Setup and the path label but not into the record, which is left to the
// caller. On cancel Setup stays unchanged.
bool TEditArchivesForm::pickType()
{
    TSelectArchivesTypeEditForm* picker = Setup.TypePicker;
    std::unique_ptr<TSelectArchivesTypeEditForm> own;
    if (!picker) {
        own = std::make_unique<TSelectArchivesTypeEditForm>(this);
        picker = own.get();
    }
    picker->SetRootType(Setup.RootTypeId, Setup.RootTypeName);
    picker->setFocus();
    if (picker->exec() != 1)
        return false;
    Setup.VolumeTypeId = picker->SelectedTypeId;
    Setup.VolumeTypeName = picker->SelectedTypeName;
    ShowTypePath(Setup.VolumeTypeId);
    return true;
}

void TEditArchivesForm::Button_addClick(QObject* sender)
{
    if (!EditDataSet || !EditDataSet->Active())
        return;
    // Only G001 opens the picker. A type chosen once stays in Setup, so the next add takes it
    // without asking, and a cancelled choice aborts before a row is inserted.
    if (Setup.VolumeTypeId == NoType && !pickType()) {
        ShowWarning(ChooseTypeText);
        Abort();
    }
    // Has to come before the base class starts the insert, so that numbering and checks are
    // already limited to the new volume's type.
    ApplyNumberingScope(Setup.CheckData, Setup.InsertData, Setup.AutoNumberVolumes, NumberingMode, Setup.VolumeTypeId,
                        EditDataSet->DatabaseName());
    TQXBasePopEditShowForm::Button_addClick(sender);
    // The base handler may return without having started an insert; then there is no new row to
    // receive the type.
    if (!EditDataSet->Inserting())
        return;
    EditDataSet->SetText(TypeIdField, Setup.VolumeTypeId);
    if (EditDataSet->HasField(TypeNameField))
        EditDataSet->SetText(TypeNameField, Setup.VolumeTypeName);
    focusKeyOnNumberCheck();
    ShowVolumeStatus();
    focusKeyEdit();
}

void TEditArchivesForm::focusKeyOnNumberCheck()
{
    // When the checks were built for mode 3 they hold no number check, and the loop changes
    // nothing.
    for (TCheckData& check : Setup.CheckData)
        if (check.KeyField.compare(ArchiveIdField, Qt::CaseInsensitive) == 0)
            check.FocusControl = Slots->KeyEdit();
}

void TEditArchivesForm::button_editClick(QObject* sender)
{
    TQXBasePopEditShowForm::button_editClick(sender);
    if (!EditDataSet || !EditDataSet->Editing())
        return;
    // An existing volume is scoped by the type in its own record. Setup.VolumeTypeId may name
    // another one, namely the type last chosen for new volumes.
    ApplyNumberingScope(Setup.CheckData, Setup.InsertData, Setup.AutoNumberVolumes, NumberingMode,
                        EditDataSet->Text(TypeIdField), EditDataSet->DatabaseName());
    focusKeyEdit();
}

void TEditArchivesForm::Button_TypeClick(QObject*)
{
    if (!editing() || !pickType())
        return;
    EditDataSet->SetText(TypeIdField, Setup.VolumeTypeId);
    if (EditDataSet->HasField(TypeNameField))
        EditDataSet->SetText(TypeNameField, Setup.VolumeTypeName);
    // The scope follows the new type. Under mode 2, a change from type A to type B makes the
    // number be checked among B's volumes; the number already in the record is not altered here.
    ApplyNumberingScope(Setup.CheckData, Setup.InsertData, Setup.AutoNumberVolumes, NumberingMode, Setup.VolumeTypeId,
                        EditDataSet->DatabaseName());
}

// Looks the status up by record key instead of reading it from the query, whose row may be older
// than a change made at another workstation.
QString TEditArchivesForm::storedStatus() const
{
    return StoredVolumeStatus(EditDataSet->Text(RecordKeyField), EditDataSet->DatabaseName());
}

void TEditArchivesForm::button_saveClick(QObject* sender)
{
    if (!editing())
        return;
    // Tests the text on the screen, and spaces alone count as empty. The focus moves only to a
    // control that can take it, because slots can be hidden. Abort ends the save at the first
    // missing entry.
    const auto required = [this](QWidget* edit, const QString& caption) {
        auto* line = qobject_cast<QLineEdit*>(edit);
        if (line && !line->text().trimmed().isEmpty())
            return;
        ShowWarning(MustEnterText + caption);
        if (edit->isVisible() && edit->isEnabled())
            edit->setFocus();
        Abort();
    };
    required(Slots->KeyEdit(), Setup.ArchiveIdCaption);
    required(Slots->NameEdit(), Setup.ArchiveNameCaption);
    // Asked just before writing, and only for an edited volume, since a new one has no stored row
    // yet.
    if (EditDataSet->Editing() && storedStatus() == Verified) {
        ShowWarning(VerifiedMeanwhileText);
        Abort();
    }
    // A new volume needs its type: held while it is written, refused when
    // another workstation deleted the type meanwhile.
    if (EditDataSet->Inserting() && EditDataSet->HasField(TypeIdField))
        EditDataSet->RequireRowOnce(QStringLiteral("QX_ARCHIVE_TYPE_TABLE"), TypeIdField, EditDataSet->Text(TypeIdField),
                                    TQXQuery::RowGoneText);
    TQXBasePopEditShowForm::button_saveClick(sender);
}

void TEditArchivesForm::button_cancelClick(QObject* sender)
{
    TQXBasePopEditShowForm::button_cancelClick(sender);
    ShowVolumeStatus();
}

void TEditArchivesForm::button_deleteClick(QObject*)
{
    // A volume being added or edited is saved or cancelled first.
    if (editing())
        return;
    if (!EditDataSet || !EditDataSet->Active() || EditDataSet->IsEmpty())
        return;
    if (Setup.DeleteVolume)
        Setup.DeleteVolume();
    else
        DeleteCurrentVolume(EditDataSet, this);
    // After the delete another row, or none, is current, and the panel has to follow it.
    ShowVolumeStatus();
}

void TEditArchivesForm::Button_CopyClick(QObject*)
{
    if (!EditDataSet || !EditDataSet->Active() || editing() || EditDataSet->IsEmpty())
        return;
    // Taken before the add, because the insert makes a new row current and the source's values
    // could no longer be read from it.
    const QList<QPair<QString, QVariant>> kept = copiedValues(keptFromInsertRules);
    // The copy is checked within its own type's scope.
    ApplyNumberingScope(Setup.CheckData, Setup.InsertData, Setup.AutoNumberVolumes, NumberingMode,
                        EditDataSet->Text(TypeIdField), EditDataSet->DatabaseName());
    // Calls the slot form's add directly. This class's own Button_addClick would open the picker
    // for G001 and write the type from Setup, whereas a copy brings its source's type along.
    TSlotEditorForm::Button_addClick(Button_add);
    if (!EditDataSet->Inserting())
        return;
    // Written after the add, so a copied value wins over whatever the add put into the same field.
    for (const auto& [field, value] : kept)
        EditDataSet->SetValue(field, value);
    focusKeyOnNumberCheck();
    ShowVolumeStatus();
    focusKeyEdit();
}

void TEditArchivesForm::button_OkClick(QObject*)
{
    // Verifying writes the record: never one half typed.
    if (editing())
        return;
    if (!EditDataSet || !EditDataSet->Active() || EditDataSet->IsEmpty())
        return;
    const QString current = EditDataSet->Text(QStringLiteral("STATUS"));
    TSetStatusForm form(this);
    form.QXComboBox1->addItems({Unverified, Verified});
    form.CurrentStatus = current;
    if (form.exec() != TPickDialog::mrOk) {
        ShowVolumeStatus();
        return;
    }
    const QString chosen = form.StatusText();
    // Choosing the status the volume already has writes nothing.
    if (chosen == current)
        return;
    // Read after the dialog has closed, so a change made while it stood open is noticed too. If
    // the row here says 未审核 but 已审核 is stored meanwhile, the two differ and the verification is
    // refused.
    const QString stored = storedStatus();
    if (stored != current) {
        ShowWarning(QStringLiteral("该档案的状态已经被其他用户审核成 ") + stored
                    + QStringLiteral("，请重新打开窗口刷新数据后再审核"));
        return;
    }
    EditDataSet->VerifyRecord(chosen);
    ShowVolumeStatus();
}

// Common ending of the four move buttons. The base handler must have moved the query first,
// because path and status are read from the row that is current now.
void TEditArchivesForm::afterMove()
{
    ShowTypePath(EditDataSet && !EditDataSet->IsEmpty() ? EditDataSet->Text(TypeIdField) : QString());
    ShowVolumeStatus();
}

void TEditArchivesForm::button1_firstClick(QObject* sender)
{
    TQXBasePopEditShowForm::button1_firstClick(sender);
    afterMove();
}

void TEditArchivesForm::button1_priorClick(QObject* sender)
{
    TQXBasePopEditShowForm::button1_priorClick(sender);
    afterMove();
}

void TEditArchivesForm::button1_nextClick(QObject* sender)
{
    TQXBasePopEditShowForm::button1_nextClick(sender);
    afterMove();
}

void TEditArchivesForm::button1_lastClick(QObject* sender)
{
    TQXBasePopEditShowForm::button1_lastClick(sender);
    afterMove();
}

// ---- Deleting and opening -----------------------------------------------------------------------------

void DeleteCurrentVolume(TQXQuery* query, QWidget*)
{
    if (!query->Active() || query->IsEmpty())
        return;
    // Drops a pending change first, so that the row handed to the deletion service is not a
    // half-typed one.
    if (query->InEditOrInsert())
        query->CancelRecord();
    // A "no" leaves through Abort like a failed delete, so callers go on only when the volume is
    // really gone.
    if (!AskYesNo(QStringLiteral("请确认是否删除")))
        Abort();
    const TDeleteResult result = TArchiveDeletion(query->DatabaseName())
                                     .DeleteVolume(query->Text(RecordKeyField),
                                                   TArchiveDeletion::SeenRowOf(*query, query->TableName()));
    if (!result.Ok()) {
        ShowWarning(result.Message);
        Abort();
    }
    // The service has deleted the stored volume; the row leaves the rows held.
    query->Delete();
    // The sums still included the row just removed.
    query->RecalcGridSums();
}

void OpenVolumeEditor(TVolumeEditorSetup& setup, QWidget* owner)
{
    auto* form = new TEditArchivesForm(setup, owner);
    // ShowModal lets events run, and the form can be destroyed meanwhile, for example together
    // with its owner. The guard is then null, and the form may be neither read nor deleted.
    QPointer<TEditArchivesForm> guard(form);
    form->ShowModal();
    if (!guard)
        return;
    // The form holds its own copy of the setup, so the last chosen type has to be copied back
    // before the form is deleted.
    setup.VolumeTypeId = form->Setup.VolumeTypeId;
    setup.VolumeTypeName = form->Setup.VolumeTypeName;
    delete form;
}
