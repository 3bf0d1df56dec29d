#pragma once
// The editor of one stored picture or electronic document, over the list's own
// record set. The title button picks the file to store while adding or
// editing, and browses or exports the stored one otherwise. Saving hands the
// header and the picked file's bytes to the attachment store, which writes
// both in one transaction or neither; the list is then read again.
#include "AttachmentStoreUnit.h"
#include "QXBasePopEditShowFormUnit.h"
#include <optional>

class TQXDBEdit;
class TQXDBComboEdit;

class TEditAttachmentForm : public TQXBasePopEditShowForm {
    Q_OBJECT
public:
    // query: the list's attachments; rights: the list's.
    TEditAttachmentForm(TQXQuery* query, const TAttachmentTables& tables, const TProgramRights& rights, bool adding,
                        QWidget* owner = nullptr);
    ~TEditAttachmentForm() override;

    TQXDBComboEdit* QXDBComboEdit1; // the title
    TQXDBEdit* QXDBEdit2;           // NOTE
    TQXDBEdit* QXDBEdit1;           // the order

    TAttachmentStore Store;
    bool StartAdding = false;
    // The bytes of the file picked since adding or editing began.
    std::optional<QByteArray> PendingContent;

    void FormShow() override;
    void Button_addClick(QObject* sender) override;
    void button_editClick(QObject* sender) override;
    void button_deleteClick(QObject* sender) override;
    void button_saveClick(QObject* sender) override;
    void button_cancelClick(QObject* sender) override;
    void QXDBComboEdit1ButtonClick(QObject* sender);
    // PickPictureFile / PickDocumentFile.
    void PickFile();
    // ViewOrExportStoredPicture / ViewOrExportStoredFile.
    void ViewOrExportStored();

private:
    bool editing() const;
    int m_proposedOrder = 0;
};

class TEditArchivePictureForm : public TEditAttachmentForm {
    Q_OBJECT
public:
    TEditArchivePictureForm(TQXQuery* query, const TAttachmentTables& tables, const TProgramRights& rights,
                            bool adding, QWidget* owner = nullptr);
};

class TEditArchivesFileForm : public TEditAttachmentForm {
    Q_OBJECT
public:
    TEditArchivesFileForm(TQXQuery* query, const TAttachmentTables& tables, const TProgramRights& rights, bool adding,
                          QWidget* owner = nullptr);
};

// The editor of the table set's family.
TEditAttachmentForm* CreateAttachmentEditor(TQXQuery* query, const TAttachmentTables& tables,
                                            const TProgramRights& rights, bool adding, QWidget* owner);

// The current row of an attachment record set as a header; nullopt when there is none.
std::optional<TAttachmentHeader> CurrentAttachmentHeader(const TQXQuery& query, const TAttachmentTables& tables);
