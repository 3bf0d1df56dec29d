#pragma once
// TSelectArchivesDetailForm: the documents filed in one volume
// (QX_ARCHIVE_DETAIL_TABLE), captioned with the document word + "显示窗口".
// Its columns come from the top-level type's document field rows; it numbers
// new documents within the volume, deletes documents one by one or all at
// once through the archive deletion service, hands the volume with its
// documents to the template chooser, and steps through the opener's volumes.
// Report templates bind to its names: the window is "SelectArchivesDetailForm",
// its record set "Query".
//
// Entry point for the archive workspace (full rights, the volume query as master):
//
//   TDocumentListSetup s;
//   s.VolumeDataSet = Query;  s.Master = Query;  s.TopTypeId = RootTypeId;
//   s.VolumePrintFields = MasterPrintFields;  s.Rights = FormRights;
//   s.VolumeIdCaption = ArchiveIdCaption;  s.VolumeTitleCaption = ArchiveNameCaption;
//   s.CallerButton = SpeedButton1;
//   OpenDocumentList(s, this);
//
// The lending query window opens it with ReadOnly set: no adding, editing,
// deleting, importing, bulk deletion, printing or field settings; pictures and
// electronic documents follow the CURRENCY right it passes.
#include "EditArchivesDetailFormUnit.h"
#include "OwnerStepListFormUnit.h"
#include "QXChildUnit.h"
#include "QXFunRecords.h"
#include "PrintHandOffUnit.h"
#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class TQX3DLabel;

struct TDocumentListSetup {
    TQXQuery* VolumeDataSet = nullptr; // the opener's volumes; the current row is the volume shown
    TQXQuery* Master = nullptr;        // the list's master (its status lock); only the workspace sets it
    QString TopTypeId;
    TPrintFieldsArray VolumePrintFields;
    TProgramRights Rights;
    QString VolumeIdCaption;
    QString VolumeTitleCaption; // empty: the title stays out of the heading
    // Gets the document word as its caption after the field settings ran.
    QPointer<QAbstractButton> CallerButton;
    bool ReadOnly = false;
};

// What the import button hands the document import.
struct TDocumentImportRequest {
    QString ArchiveRecordId;
    QString TopTypeId;
    TQXQuery* Documents = nullptr; // the list's Query
};
// The document import window, shown modally; set once the import is part of the
// program. Until then the list's import button stays disabled.
using TDocumentImportOpener = std::function<void(const TDocumentImportRequest& request, QWidget* owner)>;
TDocumentImportOpener& DocumentImportOpener();

// What the picture and electronic-document buttons hand their lists.
struct TDocumentAttachmentRequest {
    TQXQuery* Documents = nullptr; // the owner data set; its current row is the document
    TQXQuery* Master = nullptr;    // the list query's master
    bool MayAdd = false;
    QString DocumentIdCaption;
    QString DocumentTitleCaption;
};
using TDocumentAttachmentOpener = std::function<void(const TDocumentAttachmentRequest& request, QWidget* owner)>;
// Set when each list is part of the program; a button whose list is not set stays disabled.
struct TDocumentAttachmentOpeners {
    TDocumentAttachmentOpener Files;
    TDocumentAttachmentOpener Pictures;
};
TDocumentAttachmentOpeners& DocumentAttachmentOpeners();

class TSelectArchivesDetailForm : public TOwnerStepListForm {
    Q_OBJECT
public:
    explicit TSelectArchivesDetailForm(const TDocumentListSetup& setup, QWidget* owner = nullptr);
    ~TSelectArchivesDetailForm() override;

    TQX3DLabel* Label240;
    QLabel* PanelShow;
    TQXBitButton* Button_AllDelete;
    TQXBitButton* button_File;
    TQXBitButton* button_Picture;
    TQXQuery* QyFieldName;

    TDocumentListSetup Setup;
    TFieldsDataArray ColumnDefs;
    TPrintFieldsArray PrintFields;
    TCheckDataArray CheckDefs;
    TInsertDataArray InsertRules;
    TEditDataArray EditRules;
    QStringList SortCaptions;
    QStringList SortFields;
    QString SortClause; // chosen once per window
    // The columns of the list's statement: the listed ones in their order, then the rest.
    QStringList SelectColumns;
    bool AutoNumbering = false;
    QString DocumentIdCaption;
    QString DocumentTitleCaption;

    // The volume whose documents are listed (the opener's current row when they were read).
    QString VolumeRecordId() const;
    void OpenDocuments();
    void ArrangeQueryFields();
    void BuildColumnDefs();
    void ApplyColumnDefs();
    static QString NoteFieldKind(const QString& fieldType);
    void NoteFieldCaption(const QString& fieldName, const QString& caption);

    // What the document editor gets: this list's query, rules and checks (shared), the volume shown.
    TDocumentEditorSetup EditorSetup(TDocumentEditorOpenMode mode) const;
    // The combined print list and everything else the template chooser gets.
    TPrintHandOff PrintHandOff() const;
    // Deletes every listed document, each in its own transaction, after the
    // master's status lock; answers how many went. A document that cannot go
    // shows why and ends the run: *failed is set and the documents before it
    // stay deleted.
    int DeleteAllDocuments(bool* failed = nullptr);

    void FormShow() override;
    void button_addClick(QObject* sender) override;
    void button_editClick(QObject* sender) override;
    void button_deleteClick(QObject* sender) override;
    void button_saveClick(QObject* sender) override;
    void button_OkClick(QObject* sender) override;
    void DBGridDblClick() override;
    void Button_AllDeleteClick(QObject* sender);
    void Button_PrintClick(QObject* sender);
    void button_findClick(QObject* sender);
    void button_FileClick(QObject* sender);
    void button_PictureClick(QObject* sender);
    void DSStateChange(QObject* sender);

protected:
    TQXQuery* SteppedDataSet() const override { return Setup.VolumeDataSet; }
    void OpenChildren() override { OpenDocuments(); }

private:
    QString m_volumeId;
    void openFieldRows();
    void writeDefaultRows();
    void openEditor(TDocumentEditorOpenMode mode);
    void openAttachments(const TDocumentAttachmentOpener& opener, TQXBitButton* button, const QString& what);
    bool volumeVerified() const;
    void withControlsOff(const std::function<void()>& run);
};

// Shows the document list modally over owner and frees it.
void OpenDocumentList(const TDocumentListSetup& setup, QWidget* owner);
