#pragma once
// TArchiveForm: the archive workspace "档案资料录入编辑窗口", the window the
// office works in. It lists the volumes (QX_ARCHIVE_MASTER_TABLE) of the
// selected type's subtree with the columns, footers, find fields and sort
// choices of the top-level type's field rows, and gives its query the
// duplicate checks and the insert and edit rules of volumes. Report templates
// bind to its names: the window is "ArchiveForm", its record set "Query".
#include "DBGridEh.h"
#include "TypeTreeWorkspaceUnit.h"

class QPushButton;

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
    void keepLaterButtonsDisabled();
};

QWidget* CreateArchiveForm(QWidget* owner);
