/*
 * Turns a table set into a working attachment list. The texts, the layout names and the columns
 * are derived from that set, once for the window and once for the record set and grid. FormShow
 * supplies the creation and change stamps and then opens the list; stepping to another owner runs
 * the same OpenAttachments again through OpenChildren. Adding and editing hand the list's own
 * Query to the editor, and QueryAfterInsert gives a new row its owner and a proposed order.
 * Deleting goes through a free function that works on a record set and a table set alone.
 */
#include "SelectAttachmentFormUnit.h"
#include "AttachmentViewUnit.h"
#include "EditAttachmentFormUnit.h"
#include "QXDataSourceUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include <QLabel>

namespace {

// What tells the four lists apart besides their tables.
struct TListLook {
    QString FormName;
    QString Caption;
    QString BrowseCaption;
    QString NoRowText; // editing on an empty list
    // FormName differs for each of the four lists, but the volume and document lists of a family
    // share LayoutForm. The picture lists share LayoutTable too, while the two file lists have one
    // each.
    QString LayoutForm;
    QString LayoutTable;
    // Only the document file list turns these two off; lookOf leaves or sets them true for the
    // other three.
    bool KeepColumnOrder = true;
    bool ShowOrder = true;
};

// The owner column alone decides: a set with any other OwnerField is treated as a document set, in
// the texts, the heading columns and the choice of class.
bool isVolumeSet(const TAttachmentTables& t) { return t.OwnerField == QLatin1String("ARCHIVE_RECORD_ID"); }

TListLook lookOf(const TAttachmentTables& t)
{
    const bool volume = isVolumeSet(t);
    TListLook l;
    // The picture family returns early and so keeps the defaults for KeepColumnOrder and
    // ShowOrder.
    if (t.Family == TAttachmentFamily::Picture) {
        l.FormName = volume ? QStringLiteral("SelectArchiveMasterPictureForm")
                            : QStringLiteral("SelectArchiveDetailPictureForm");
        l.Caption = volume ? QStringLiteral("档案图片保存浏览窗口") : DetailRecordWord + QStringLiteral("图片保存浏览窗口");
        l.BrowseCaption = QStringLiteral("浏览图片");
        l.NoRowText = QStringLiteral("没有图片资料");
        l.LayoutForm = QStringLiteral("SelectArchivePictureForm");
        l.LayoutTable = QStringLiteral("SYS_SELECT_ARCHIVE_PICTURE_TABLE");
        return l;
    }
    l.FormName = volume ? QStringLiteral("SelectArchivesMasterFileForm") : QStringLiteral("SelectArchivesDetailFileForm");
    l.Caption = volume ? QStringLiteral("档案电子文档保存浏览窗口") : DetailRecordWord + QStringLiteral("电子文档保存浏览窗口");
    l.BrowseCaption = QStringLiteral("浏览电子文档");
    l.NoRowText = QStringLiteral("没有档案资料");
    l.LayoutForm = QStringLiteral("SelectArchivesFileForm");
    l.LayoutTable = volume ? QStringLiteral("SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE")
                           : QStringLiteral("SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE");
    l.KeepColumnOrder = volume;
    // The document file list shows no order, though its files get one.
    l.ShowOrder = volume;
    return l;
}

// The owner's number and title columns in the opener's record set.
QString numberField(const TAttachmentTables& t)
{
    return isVolumeSet(t) ? QStringLiteral("ARCHIVE_ID") : QStringLiteral("DETAIL_ARCHIVE_ID");
}

QString titleField(const TAttachmentTables& t)
{
    return isVolumeSet(t) ? QStringLiteral("ARCHIVE_NAME") : QStringLiteral("DETAIL_ARCHIVE_NAME");
}

// Wide enough for "YYYY-MM-DD", in characters.
constexpr int DateColumnWidth = 13;

// Runs in the constructor's initialiser list, so a missing table set throws before Store is built.
// The reference is to the opener's table set itself, not to a copy.
const TAttachmentTables& checkedTables(const TAttachmentListSetup& setup)
{
    if (!setup.Tables)
        throw EDatabaseError(QStringLiteral("TSelectAttachmentForm: no table set"));
    return *setup.Tables;
}

// Works on its own copy of the setup, so the opener's stays unchanged. Only the address of the
// tables is stored, which means they must outlive the window.
TAttachmentListSetup withTables(TAttachmentListSetup setup, const TAttachmentTables& tables)
{
    setup.Tables = &tables;
    return setup;
}

} // namespace

TSelectAttachmentForm::TSelectAttachmentForm(const TAttachmentListSetup& setup, QWidget* owner)
    : TOwnerStepListForm(owner), Setup(setup), Store(checkedTables(setup))
{
    const TAttachmentTables& t = Store.Tables();
    const TListLook look = lookOf(t);
    setObjectName(look.FormName);
    setWindowTitle(look.Caption);
    // Zero or a negative height falls back to 500; a setup with 460 gives a window of 830 by 460.
    setFixedSize(830, Setup.FixedHeight > 0 ? Setup.FixedHeight : 500);
    // ReadOnly wins over AddRight. It must be applied before FormRights is filled below, because
    // the add, edit and delete handlers ask only FormRights.Add.
    if (Setup.ReadOnly)
        Setup.AddRight = false;
    FormRights = TProgramRights();
    FormRights.Add = Setup.AddRight;

    Label240 = AddHeadingLabel();
    AddStepRow();

    // The inherited find button serves as the browse button here: it gets a new text now and its
    // own handler below.
    button_find->setText(look.BrowseCaption);
    // The data source turns it on in browse state.
    button_find->setEnabled(false);
    Button_Print->setVisible(false);
    // Hiding is not enough on its own: the data source also lets go of the button, so it has no
    // print button left to switch.
    DS->Button_Print = nullptr;
    button_Ok->setVisible(false);

    button_find->OnClick = [this](QObject*) { ViewOrExport(); };

    Query->SetDatabaseName(QXDatabaseName);
    Query->SetTableName(t.HeaderTable);
    Query->SetQyMaster(Setup.Master);
    Query->AfterInsert = [this](TQXQuery*) { QueryAfterInsert(); };
    buildDefinitions();

    DBGrid->FormName = look.LayoutForm;
    DBGrid->LayoutTableName = look.LayoutTable;
    DBGrid->DatabaseName = QXDatabaseName;
    DBGrid->UserId = CurrentUserID;
    DBGrid->KeepColumnOrder = look.KeepColumnOrder;
    DBGrid->HundredRows = true;
    // A right click opens no menu; it restores the default grid layout at once.
    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid, &QWidget::customContextMenuRequested, this, [this] { DBGrid->RestoreDefaultLayout(); });
}

TSelectAttachmentForm::~TSelectAttachmentForm()
{
    // Query and DS are inherited and still exist after this body has run, while the AfterInsert
    // handler captures this window. Clearing the handlers first keeps a late event from reaching
    // members that are already destroyed.
    Query->ClearHandlers();
    DS->ClearHandlers();
}

void TSelectAttachmentForm::buildDefinitions()
{
    const TAttachmentTables& t = Store.Tables();
    const TListLook look = lookOf(t);
    const bool picture = t.Family == TAttachmentFamily::Picture;
    struct Column {
        QString field;
        QString caption;
        QString kind;
        QString find;
        bool required;
        bool shown;
    };
    QList<Column> columns;
    // The order is a required "N" column for pictures and an optional "C" column for files. Its
    // place varies: first for pictures, after the note for volume files, last and hidden for
    // document files.
    const Column order{t.OrderField, QStringLiteral("序号"), picture ? QStringLiteral("N") : QStringLiteral("C"),
                       QString(), picture, true};
    if (picture)
        columns << order;
    columns << Column{t.TitleField, picture ? QStringLiteral("图片名称") : QStringLiteral("文件名称"), QStringLiteral("C"),
                      QString(), true, true}
            << Column{QStringLiteral("NOTE"), QStringLiteral("备注"), QStringLiteral("C"), QStringLiteral("T"), false,
                      true};
    if (!picture && look.ShowOrder)
        columns << order;
    columns << Column{QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("C"), QStringLiteral("T"),
                      false, true}
            << Column{QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("D"), QStringLiteral("D"),
                      false, true}
            << Column{QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), QStringLiteral("C"), QStringLiteral("T"),
                      false, true}
            << Column{QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), QStringLiteral("D"), QStringLiteral("D"),
                      false, true};
    // The owner and the order are read even where they are not shown: a new
    // row gets its owner, and the editor shows the order.
    columns << Column{t.OwnerField, t.OwnerField, QStringLiteral("C"), QString(), true, false}
            << Column{t.KeyField, t.KeyField, QStringLiteral("C"), QString(), true, false};
    // The three places that add the order column exclude each other, so it enters the SELECT
    // exactly once whichever list is built.
    if (!look.ShowOrder)
        columns << Column{t.OrderField, QStringLiteral("序号"), QStringLiteral("C"), QString(), false, false};

    ListFields.SetLength(0);
    for (const Column& c : columns) {
        TFieldsData d;
        d.FieldName = c.field;
        d.Caption = c.caption;
        d.Kind = c.kind;
        d.FindCaption = c.caption;
        d.FindType = c.find;
        d.Required = c.required;
        d.Visible = c.shown;
        // The hidden test comes first, so a hidden column gets -2 whatever its kind. A shown date
        // gets 13, and any other shown column 0.
        d.Width = !c.shown ? -2 : c.kind == QLatin1String("D") ? DateColumnWidth : 0;
        ListFields.Append(d);
    }
    // The record set and the grid take the same definitions, and OpenAttachments builds its SELECT
    // from them too; a new column therefore belongs in the list above, not in one of the users.
    Query->SetFieldsData(ListFields);
    DBGrid->SetFieldsData(ListFields);
}

void TSelectAttachmentForm::FormShow()
{
    TQXAppPopForm::FormShow();
    // Both stamp lists are emptied before they are filled, so showing the window again does not
    // add the same fields twice. User and date are those at the time of showing.
    InsertData.SetLength(0);
    TInsertData name;
    name.FieldName = QStringLiteral("CREATE_NAME");
    name.Caption = QStringLiteral("建档人员");
    name.Kind = QStringLiteral("A");
    name.Value = CurrentUserName;
    InsertData.Append(name);
    // The copy keeps the kind "A"; the field name, caption and value are replaced.
    TInsertData date = name;
    date.FieldName = QStringLiteral("CREATE_DATE");
    date.Caption = QStringLiteral("建档日期");
    date.Value = ServerDateText;
    InsertData.Append(date);
    Query->SetInsertData(InsertData);
    EditData.SetLength(0);
    EditData.Append({QStringLiteral("EDIT_NAME"), QString(), CurrentUserName});
    EditData.Append({QStringLiteral("EDIT_DATE"), QString(), ServerDateText});
    Query->SetEditData(EditData);
    OpenAttachments();
}

QString TSelectAttachmentForm::OwnerRecordId() const
{
    // The fixed OwnerId counts only when there is no owner data set. With a data set that has no
    // current owner the result is empty, not OwnerId.
    if (!Setup.OwnerDataSet)
        return Setup.OwnerId;
    return HaveOwners() ? Setup.OwnerDataSet->Text(Store.Tables().OwnerField) : QString();
}

void TSelectAttachmentForm::OpenAttachments()
{
    const TAttachmentTables& t = Store.Tables();
    QString number = Setup.OwnerNumber;
    QString title = Setup.OwnerTitle;
    // With an owner data set the number and title of the setup are ignored. A column that the
    // opener did not read gives an empty heading text instead of a failed field access.
    if (TQXQuery* o = Setup.OwnerDataSet) {
        const bool have = HaveOwners();
        number = have && o->HasField(numberField(t)) ? o->Text(numberField(t)) : QString();
        title = have && o->HasField(titleField(t)) ? o->Text(titleField(t)) : QString();
    }
    Label240->setText(OwnerHeading(Setup.OwnerIdCaption, number, Setup.OwnerTitleCaption, title));

    QStringList names;
    for (int i = 0; i < ListFields.Length(); ++i)
        names << ListFields[i].FieldName;
    Query->CloseQuery();
    // Table and column names come from the table set, while the owner's id is bound as a
    // parameter; a volume set gives "WHERE ARCHIVE_RECORD_ID = ?". The key as second sort column
    // keeps rows with the same order in a fixed sequence between openings.
    Query->SetSql(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + t.HeaderTable
                      + QStringLiteral(" WHERE ") + t.OwnerField + QStringLiteral(" = ? ORDER BY ") + t.OrderField
                      + QStringLiteral(", ") + t.KeyField,
                  {OwnerRecordId()});
    Query->OpenQuery();
}

std::optional<TAttachmentHeader> TSelectAttachmentForm::CurrentHeader() const
{
    return CurrentAttachmentHeader(*Query, Store.Tables());
}

void TSelectAttachmentForm::ViewOrExport()
{
    // The header is passed on even when it is nullopt, so an empty list is left for
    // ViewOrExportAttachment to deal with.
    ViewOrExportAttachment(Store, CurrentHeader(), TAttachmentPlace::List);
}

void TSelectAttachmentForm::QueryAfterInsert()
{
    const TAttachmentTables& t = Store.Tables();
    // Read once and used twice, so the proposed order is counted for the same owner that the row
    // is given.
    const QString owner = OwnerRecordId();
    Query->SetText(t.OwnerField, owner);
    // A proposal; the store takes the next free one when it is left as it is.
    Query->SetValue(t.OrderField, Store.NextOrder(owner));
}

void TSelectAttachmentForm::openEditor(bool adding)
{
    // The editor works directly on this list's Query, so a row added there passes through
    // QueryAfterInsert. It also receives FormRights, which carries the ReadOnly decision of the
    // constructor.
    ShowAndFree(CreateAttachmentEditor(Query, Store.Tables(), FormRights, adding, this),
                [](TEditAttachmentForm& editor) { editor.ShowModal(); });
}

void TSelectAttachmentForm::button_addClick(QObject*)
{
    if (!Query->Active() || !FormRights.Add)
        return;
    openEditor(true);
}

void TSelectAttachmentForm::button_editClick(QObject*)
{
    // The right is tested before the empty list, so a user who may not edit gets no message.
    // Editing has no right of its own and follows Add.
    if (!FormRights.Add)
        return;
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarning(lookOf(Store.Tables()).NoRowText);
        return;
    }
    openEditor(false);
}

void TSelectAttachmentForm::button_deleteClick(QObject*)
{
    // Unlike editing, deleting on an empty list does nothing and shows no message.
    if (!FormRights.Add || !Query->Active() || Query->IsEmpty())
        return;
    DeleteCurrentAttachment(*Query, Store.Tables());
}

// This class and the next three differ only in the table set they pin; whatever Tables the setup
// carried is replaced. The base constructor derives the matching object name from that set.
TSelectArchiveMasterPictureForm::TSelectArchiveMasterPictureForm(TAttachmentListSetup setup, QWidget* owner)
    : TSelectAttachmentForm(withTables(std::move(setup), VolumePictureTables()), owner)
{
}

TSelectArchiveDetailPictureForm::TSelectArchiveDetailPictureForm(TAttachmentListSetup setup, QWidget* owner)
    : TSelectAttachmentForm(withTables(std::move(setup), DocumentPictureTables()), owner)
{
}

TSelectArchivesMasterFileForm::TSelectArchivesMasterFileForm(TAttachmentListSetup setup, QWidget* owner)
    : TSelectAttachmentForm(withTables(std::move(setup), VolumeFileTables()), owner)
{
}

TSelectArchivesDetailFileForm::TSelectArchivesDetailFileForm(TAttachmentListSetup setup, QWidget* owner)
    : TSelectAttachmentForm(withTables(std::move(setup), DocumentFileTables()), owner)
{
}

TSelectAttachmentForm* CreateAttachmentList(const TAttachmentListSetup& setup, QWidget* owner)
{
    // The tables are checked before a window is made. They serve only to choose the class, which
    // then puts its own standard set in their place.
    const TAttachmentTables& t = checkedTables(setup);
    const bool volume = isVolumeSet(t);
    // The two classes are unrelated pointer types to the conditional operator, so one branch is
    // cast to the base and the other converts to it.
    if (t.Family == TAttachmentFamily::Picture)
        return volume ? static_cast<TSelectAttachmentForm*>(new TSelectArchiveMasterPictureForm(setup, owner))
                      : new TSelectArchiveDetailPictureForm(setup, owner);
    return volume ? static_cast<TSelectAttachmentForm*>(new TSelectArchivesMasterFileForm(setup, owner))
                  : new TSelectArchivesDetailFileForm(setup, owner);
}

void OpenAttachmentList(const TAttachmentListSetup& setup, QWidget* owner)
{
    // The setup's data set and master pointers are used for as long as the window is open, so they
    // must stay valid until this call returns.
    ShowAndFree(CreateAttachmentList(setup, owner), [](TSelectAttachmentForm& list) {
        list.raise();
        list.exec();
    });
}

void DeleteCurrentAttachment(TQXQuery& query, const TAttachmentTables& tables)
{
    // Takes no rights: button_deleteClick tests FormRights.Add before it calls, and another caller
    // has to make its own test. The service gets the key together with the header row as the list
    // holds it.
    DeleteListedRecord(query, [&tables](const TQXQuery& q) {
        return TArchiveDeletion().DeleteAttachment(tables.DeletionKind, q.Text(tables.KeyField),
                                                   TArchiveDeletion::SeenRowOf(q, tables.HeaderTable));
    });
}
