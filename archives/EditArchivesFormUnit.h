#pragma once
// TEditArchivesForm: "档案资料录入编辑窗口", the modal editor of one volume.
// It always works on the archive workspace's own volume query, so every volume
// it adds, changes, deletes or verifies is a row of the workspace's grid. Its
// slots are laid out from the top-level type's field rows; it adds volumes with
// the workspace's insert rules and duplicate checks and fixes the scope of those
// checks and of the automatic archive number by the numbering mode.
//
// Entry point for the workspace: fill a TVolumeEditorSetup from the window's own
// members and call OpenVolumeEditor, which shows the editor modally and frees it.
//
//   TVolumeEditorSetup s;
//   s.Query = Query;  s.FieldRows = QyFieldName;
//   s.VolumeTypeId = SelectedTypeId;  s.VolumeTypeName = SelectedTypeName;
//   s.RootTypeId = RootTypeId;  s.RootTypeName = RootTypeName;
//   s.ArchiveIdCaption = ArchiveIdCaption;  s.ArchiveNameCaption = ArchiveNameCaption;
//   s.CheckData = CheckData;  s.InsertData = InsertData;  // shared, not copied
//   s.AutoNumberVolumes = AutoNumberVolumes;  s.Rights = FormRights;
//   s.TypePicker = EditTypePicker;  s.OpenMode = TVolumeEditorOpenMode::Add;
//   OpenVolumeEditor(s, this);
//   SelectedTypeId = s.VolumeTypeId; ...  // the type the editor chose last comes back
#include "SlotEditorFormUnit.h"
#include "QXFunRecords.h"
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class TSelectArchivesTypeEditForm;
class TSlotLayout;
struct TSlotRules;

enum class TVolumeEditorOpenMode {
    Browse, // a double click on the grid: the editor opens on the current volume
    Add,    // start by adding a volume
    Edit    // start by editing the current volume
};

// What the opener hands the editor. The arrays are the workspace's own handles,
// so a scope the editor writes into them takes effect in the workspace's query.
struct TVolumeEditorSetup {
    TQXQuery* Query = nullptr;     // the edited volumes (the workspace's Query)
    TQXQuery* FieldRows = nullptr; // the top-level type's field rows in FIELD_ORDER order (QyFieldName)
    // The type a new volume gets; "G001" means none, and the picker is asked.
    QString VolumeTypeId = QStringLiteral("G001");
    QString VolumeTypeName;
    // The top-level type: root of the type picker, owner of the value lists.
    QString RootTypeId;
    QString RootTypeName;
    QString ArchiveIdCaption;
    QString ArchiveNameCaption;
    TCheckDataArray CheckData;
    TInsertDataArray InsertData;
    bool AutoNumberVolumes = false;
    TProgramRights Rights;
    TSelectArchivesTypeEditForm* TypePicker = nullptr; // the workspace's; not owned
    TVolumeEditorOpenMode OpenMode = TVolumeEditorOpenMode::Browse;
    // The workspace's delete of the current volume; when empty the editor deletes
    // through the archive deletion service itself.
    std::function<void()> DeleteVolume;
};

// Writes the scope of the archive-number check, the repeat-warned checks and the
// automatic archive number for type typeId under numbering mode mode (0..3), each
// as a bound condition. Mode 2 without a type refuses with "错误的档案类别" (a box
// and the silent abort); mode 3 changes nothing.
void ApplyNumberingScope(const TCheckDataArray& checks, const TInsertDataArray& rules, bool autoNumber, int mode,
                         const QString& typeId, const QString& connection);

// The duplicate checks of volumes against the archive (QX_ARCHIVE_MASTER_TABLE) for the
// top-level type rootTypeId, in the order the scope above expects: the archive number
// (modes 0..2), a question for each repeat-warned text field, the record key. Field names
// read from the settings are kept only when hasColumn knows them.
void BuildVolumeDuplicateChecks(TCheckDataArray& checks, const QString& rootTypeId, const QString& archiveIdCaption,
                                int mode, const std::function<bool(const QString&)>& hasColumn,
                                const QString& connection);

class TEditArchivesForm : public TSlotEditorForm {
    Q_OBJECT
public:
    explicit TEditArchivesForm(const TVolumeEditorSetup& setup, QWidget* owner = nullptr);
    ~TEditArchivesForm() override;

    QWidget* Panel4;     // the top panel
    QLabel* Label24;     // the type path of the volume
    QLabel* Panel3;      // the volume's status
    TQXBitButton* Button_Type;
    TQXBitButton* Button_Copy;

    // The opener's inputs; VolumeTypeId and VolumeTypeName follow the types chosen here.
    TVolumeEditorSetup Setup;

    void LayoutFields();
    void ShowVolumeStatus();
    void ShowTypePath(const QString& typeId);

    void FormShow() override;
    void Button_addClick(QObject* sender) override;
    void button_editClick(QObject* sender) override;
    void button_deleteClick(QObject* sender) override;
    void button_saveClick(QObject* sender) override;
    void button_cancelClick(QObject* sender) override;
    void button_OkClick(QObject* sender) override;
    void button1_firstClick(QObject* sender) override;
    void button1_priorClick(QObject* sender) override;
    void button1_nextClick(QObject* sender) override;
    void button1_lastClick(QObject* sender) override;
    void Button_TypeClick(QObject* sender);
    void Button_CopyClick(QObject* sender);
    void DSStateChange(QObject* sender);


protected:
    // For the editors of a volume table without status (the intake table): their own slot
    // rules; no status panel, no copy button.
    TEditArchivesForm(const TVolumeEditorSetup& setup, const TSlotRules& rules, bool withStatus, QWidget* owner);
    void changeEvent(QEvent* event) override;
    void focusKeyOnNumberCheck();
    void afterMove();

private:
    bool pickType(); // true on OK
    QString storedStatus() const;
    bool m_withStatus = true;
};

// Deletes the editor's current volume with everything that hangs on it through
// the archive deletion service, after the question; the row leaves the query.
void DeleteCurrentVolume(TQXQuery* query, QWidget* owner);

// Shows the editor modally over owner and frees it; the types chosen in it come
// back in setup.VolumeTypeId and setup.VolumeTypeName.
void OpenVolumeEditor(TVolumeEditorSetup& setup, QWidget* owner);
