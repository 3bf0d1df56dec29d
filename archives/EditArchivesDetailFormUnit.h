#pragma once
// TEditArchivesDetailForm: the document word + "录入编辑窗口", the modal editor
// of one document. It works on the document list's own query, so what it adds,
// changes or deletes is a row of the list at once, and its steps move the
// list. Its slots are laid out from the top-level type's document field rows
// (undefined slots hidden); a new document belongs to the volume the list shows.
//
// Opened only by the document list:
//
//   TDocumentEditorSetup s;
//   s.Query = Query;  s.FieldRows = QyFieldName;  s.Rights = FormRights;
//   s.ArchiveRecordId = VolumeRecordId();  s.CheckData = CheckDefs;  // shared, not copied
//   s.TopTypeId = Setup.TopTypeId;  s.DocumentIdCaption = DocumentIdCaption;
//   s.DocumentTitleCaption = DocumentTitleCaption;  s.AutoNumbering = AutoNumbering;
//   s.OpenMode = TDocumentEditorOpenMode::Add;
//   OpenDocumentEditor(s, this);
#include "SlotEditorFormUnit.h"
#include "QXChildUnit.h"
#include "QXFunRecords.h"

class TSlotLayout;

// How the list opens the editor: a double click browses the current document.
enum class TDocumentEditorOpenMode { Browse, Add, Edit };

struct TDocumentEditorSetup {
    TQXQuery* Query = nullptr;     // the list's documents
    TQXQuery* FieldRows = nullptr; // the document field rows in FIELD_ORDER order (the list's QyFieldName)
    TProgramRights Rights;
    QString ArchiveRecordId;       // the volume the list shows
    TCheckDataArray CheckData;     // the list's checks; the number check is scoped to the volume here
    QString TopTypeId;             // owner of the value lists
    QString DocumentIdCaption;
    QString DocumentTitleCaption;
    bool AutoNumbering = false;
    TDocumentEditorOpenMode OpenMode = TDocumentEditorOpenMode::Browse;
};

class TEditArchivesDetailForm : public TSlotEditorForm {
    Q_OBJECT
public:
    explicit TEditArchivesDetailForm(const TDocumentEditorSetup& setup, QWidget* owner = nullptr);
    ~TEditArchivesDetailForm() override;

    TQXBitButton* Button_Copy;
    TDocumentEditorSetup Setup;

    // Lays the slots out from the field rows and hides the undefined ones.
    void LayoutFields();

    void FormShow() override;
    void Button_addClick(QObject* sender) override;
    void button_editClick(QObject* sender) override;
    void button_deleteClick(QObject* sender) override;
    void button_saveClick(QObject* sender) override;
    void Button_CopyClick(QObject* sender);
    void DSStateChange(QObject* sender);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The number check looks within the volume and, when it refuses, focuses this window's number edit.
    void scopeNumberCheck();
};

// Shows the editor modally over owner and frees it.
void OpenDocumentEditor(const TDocumentEditorSetup& setup, QWidget* owner);
