#pragma once
// TIntoArchiveForm: the intake list "EXCEL资料导入管理窗口". Volumes imported
// from workbooks wait in QX_TARCHIVE_MASTER_TABLE, listed over the type tree as
// in the archive workspace, until a user verifies them into the archive, one
// at a time or the whole list at once. Each move is one transaction.
//
// The list hands its query, field rows, duplicate checks (against the archive)
// and insert rules to the intake editor; the Excel import is opened through
// IntakeImportOpener(), set by whoever links the import in.
#include "EditArchivesFormUnit.h"
#include "IntakeMoveUnit.h"
#include "TypeTreeWorkspaceUnit.h"
#include <functional>

class QLabel;
class TQXThread;
class TSelectArchivesTypeForm;
class TSelectArchivesTypeEditForm;

class TIntoArchiveForm : public TTypeTreeWorkspace {
    Q_OBJECT
public:
    explicit TIntoArchiveForm(QWidget* owner = nullptr);

    TQXToolButton* Button_Move; // "关闭F12"
    QLabel* Label1;             // the red note under the grid
    TQXThread* QXThread;        // progress of the batch operations

    bool AutoNumberVolumes = false;
    // Volumes per transaction of a batch verification (one commit per volume would cost a disk flush each).
    int VerifyChunk = 5000;
    QString ArchiveIdCaption = QStringLiteral("档案编号");
    QString ArchiveNameCaption = QStringLiteral("档案名称");

    // Both created on first use and kept until the window goes.
    TSelectArchivesTypeForm* MovePicker();
    TSelectArchivesTypeEditForm* EditPicker();

    // Rebuilt only when the top-level type changed since the last build; given to Query.
    void BuildDuplicateChecks();

    // ---- Buttons (IntoArchiveFormOpsUnit.cpp) ----
    void button_addClick(QObject* sender) override;    // "导入F5"
    void button_editClick(QObject* sender) override;   // "编辑F6"
    void button_checkClick(QObject* sender) override;  // "审核"
    void Button_OtherClick(QObject* sender);           // "批处理"
    void MoveRecord();                                 // "移动"
    void DBGrid1DblClick();
    // Every listed volume into the archive; refusals are gathered and shown once.
    void VerifyAll();
    // Deletes exactly the listed intake volumes in one transaction.
    void DeleteAll();
    // The intake editor on the current volume (edit state, or browsing).
    void OpenEditor(TVolumeEditorOpenMode mode);
    // What the editor gets; refuses (box and silent abort) without a node, or, to edit, without volumes.
    TVolumeEditorSetup EditorSetup(TVolumeEditorOpenMode mode);

    void FormKeyDown(QKeyEvent* event) override;
    void UpdateButtons();

protected:
    QList<TFieldRow> DefaultFieldRows() const override;
    bool MayWriteFieldRows() const override;
    QString BuildBaseSelect() const override;
    void BuildColumnDefinitions() override;
    void PrepareShow() override;

private:
    bool checksForMove(const QString& typeId, TIntakeChecks& checks);
    bool askRepeats(const QString& key, const TIntakeChecks& checks, QSet<QString>* accepted);
    void recordCaption(const QString& field, const QString& caption);
    void reread();

    TSelectArchivesTypeForm* m_movePicker = nullptr;
    TSelectArchivesTypeEditForm* m_editPicker = nullptr;
};

QWidget* CreateIntoArchiveForm(QWidget* owner);

// Opens the Excel import of volumes for the list and returns its modal result
// (1: something was imported, the list shows all of the subtree again). While
// it is not set, "导入F5" stays disabled.
std::function<int(TIntoArchiveForm*)>& IntakeImportOpener();
// Sets the opener to the program's Excel import of volumes.
void RegisterIntakeImport();
