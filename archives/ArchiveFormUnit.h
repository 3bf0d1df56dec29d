#pragma once
// TArchiveForm: the archive workspace "档案资料录入编辑窗口", the window the
// office works in. It lists the volumes (QX_ARCHIVE_MASTER_TABLE) of the
// selected type's subtree with the columns, footers, find fields and sort
// choices of the top-level type's field rows, and gives its query the
// duplicate checks and the insert and edit rules of volumes. Report templates
// bind to its names: the window is "ArchiveForm", its record set "Query".
#include "ArchiveDeletionUnit.h"
#include "DBGridEh.h"
#include "PrintHandOffUnit.h"
#include "TypeTreeWorkspaceUnit.h"
#include <functional>

class QPushButton;
class TQXThread;
class TSelectArchivesTypeForm;

class TArchiveForm : public TTypeTreeWorkspace {
    Q_OBJECT
public:
    explicit TArchiveForm(QWidget* owner = nullptr);

    // The close button "关闭F12" (the base's close button is the hidden second move button here).
    TQXToolButton* Button_Move;
    QPushButton* SpeedButton1; // documents
    QPushButton* SpeedButton2; // lending
    QPushButton* SpeedButton3; // electronic documents
    QPushButton* SpeedButton4; // pictures

    bool AutoNumberVolumes = false;
    QString ArchiveIdCaption;
    QString ArchiveNameCaption;

    // Rebuilt only when the top-level type changed since the last build.
    void BuildDuplicateChecks();

    void FormKeyDown(QKeyEvent* event) override;

    // ---- Record operations (ArchiveFormOpsUnit.cpp) ----
    TQXThread* QXThread = nullptr;
    // Created on first use and kept until the window goes.
    TSelectArchivesTypeForm* MoveTypePicker = nullptr;

    void button_deleteClick(QObject* sender) override;
    void button_saveClick(QObject* sender) override;   // "批处理F8"
    void button_cancelClick(QObject* sender) override; // "移动F9"
    void button_checkClick(QObject* sender) override;
    void button_printClick(QObject* sender);
    void Button_OtherClick(QObject* sender);
    void SpeedButtonClick(int which); // 1 documents, 2 lending, 3 electronic documents, 4 pictures
    void MoveVolume();
    void BatchOperation();
    void BatchVerify();
    void BatchMove();
    void BatchDelete();
    // The current volume: the status lock and the question, then QueryBeforeDelete.
    void DeleteCurrentVolume();
    // The deletion step of one volume: the volume with its documents, pictures,
    // electronic documents and loans through the archive deletion service, in
    // one transaction; the row must still be as the list read it.
    static TDeleteResult QueryBeforeDelete(const TQXQuery& volumes);
    // What the template chooser gets.
    TPrintHandOff PrintHandOff() const;
    void UpdateOperationButtons();

protected:
    QList<TFieldRow> DefaultFieldRows() const override;
    bool MayWriteFieldRows() const override;
    QString BuildBaseSelect() const override;
    void BuildColumnDefinitions() override;
    void BeforeRefresh() override { BuildDuplicateChecks(); }
    void PrepareShow() override;

private:
    void buildFixedColumns();
    void recordCaption(const QString& field, const QString& caption);
    void colourRow(const TGridField& field, TGridCanvas& canvas, TGridDrawState state) const;
    void setupOperations();
    bool chooseStatus(QString* status);
    bool pickMoveType(QString* id, QString* name);
    void moveCurrent(const QString& id, const QString& name);
};

QWidget* CreateArchiveForm(QWidget* owner);

// The windows the four buttons below the grid open, each set when its window
// exists; a button whose window is not set stays disabled.
struct TVolumeListOpeners {
    std::function<void(TArchiveForm*)> Documents;
    std::function<void(TArchiveForm*)> Lending;
    std::function<void(TArchiveForm*)> Files;
    std::function<void(TArchiveForm*)> Pictures;
};
TVolumeListOpeners& VolumeListOpeners();
// Sets the openers of the lists that are part of the program.
void RegisterArchiveFormLists();
