#pragma once
// The four lists of stored attachments: the pictures and the electronic
// documents of a volume or of a document. One list window serves all four; its
// table set decides the tables, texts, columns and grid layout. The list steps
// through the opener's volumes or documents, browses or exports the current
// attachment, and adds, replaces and deletes attachments through the editor.
//
// Entry point for every opener (the workspace, the read-only volume view, the
// document list, the query windows):
//
//   TAttachmentListSetup s;
//   s.Tables = &DocumentPictureTables();
//   s.OwnerDataSet = QyDetail;          // its current row owns the pictures
//   s.Master = QyDetail->QyMaster();    // the volume, whose status locks changes
//   s.AddRight = FormRights.Add;        // or s.ReadOnly = true
//   s.OwnerIdCaption = ...;  s.OwnerTitleCaption = ...;
//   s.FixedHeight = 460;
//   OpenAttachmentList(s, this);
//
// Without an owner data set the list shows the one owner given by OwnerId,
// OwnerNumber and OwnerTitle. Writing goes through TAttachmentStore, deleting
// through the archive deletion service.
#include "AttachmentStoreUnit.h"
#include "OwnerStepListFormUnit.h"
#include "QXFunRecords.h"

class QLabel;

struct TAttachmentListSetup {
    const TAttachmentTables* Tables = nullptr;
    TQXQuery* OwnerDataSet = nullptr;
    QString OwnerId;
    QString OwnerNumber;
    QString OwnerTitle;
    // The record set whose status lock refuses adding, editing and deleting.
    TQXQuery* Master = nullptr;
    // The opener's add right: adding, editing and deleting.
    bool AddRight = false;
    // The query windows and the read-only view: browse and export only.
    bool ReadOnly = false;
    QString OwnerIdCaption;
    QString OwnerTitleCaption;
    int FixedHeight = 0; // 0: the list's own 500
};

class TSelectAttachmentForm : public TOwnerStepListForm {
    Q_OBJECT
public:
    TSelectAttachmentForm(const TAttachmentListSetup& setup, QWidget* owner = nullptr);
    ~TSelectAttachmentForm() override;

    QLabel* Label240;

    TAttachmentListSetup Setup;
    TAttachmentStore Store;
    TFieldsDataArray ListFields;
    TInsertDataArray InsertData;
    TEditDataArray EditData;

    QString OwnerRecordId() const;
    // The current owner's attachments.
    void OpenAttachments();
    // The current row as a header; nullopt on an empty list.
    std::optional<TAttachmentHeader> CurrentHeader() const;
    void ViewOrExport();

    void FormShow() override;
    void button_addClick(QObject* sender) override;
    void button_editClick(QObject* sender) override;
    void button_deleteClick(QObject* sender) override;
    void QueryAfterInsert();

protected:
    TQXQuery* SteppedDataSet() const override { return Setup.OwnerDataSet; }
    void OpenChildren() override { OpenAttachments(); }

private:
    void buildDefinitions();
    void openEditor(bool adding);
};

// The four lists by their own names.
class TSelectArchiveMasterPictureForm : public TSelectAttachmentForm {
    Q_OBJECT
public:
    explicit TSelectArchiveMasterPictureForm(TAttachmentListSetup setup, QWidget* owner = nullptr);
};
class TSelectArchiveDetailPictureForm : public TSelectAttachmentForm {
    Q_OBJECT
public:
    explicit TSelectArchiveDetailPictureForm(TAttachmentListSetup setup, QWidget* owner = nullptr);
};
class TSelectArchivesMasterFileForm : public TSelectAttachmentForm {
    Q_OBJECT
public:
    explicit TSelectArchivesMasterFileForm(TAttachmentListSetup setup, QWidget* owner = nullptr);
};
class TSelectArchivesDetailFileForm : public TSelectAttachmentForm {
    Q_OBJECT
public:
    explicit TSelectArchivesDetailFileForm(TAttachmentListSetup setup, QWidget* owner = nullptr);
};

// The list of the setup's table set, made as its own class.
TSelectAttachmentForm* CreateAttachmentList(const TAttachmentListSetup& setup, QWidget* owner);
// Shows the list modally over owner and frees it.
void OpenAttachmentList(const TAttachmentListSetup& setup, QWidget* owner);

// The current row of a list's record set through the archive deletion
// service: status locks, the question, content and header in one transaction.
void DeleteCurrentAttachment(TQXQuery& query, const TAttachmentTables& tables);
