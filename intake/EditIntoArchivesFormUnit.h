#pragma once
// TEditIntoArchivesForm: "档案资料录入编辑窗口" over the intake list's own query
// (QX_TARCHIVE_MASTER_TABLE). It is the volume editor with the intake's slot
// rules and without status or copy: add, edit, the type button, the pickers
// and value lists, save and delete are the volume editor's; "审核[F3]" moves the
// current intake volume into the archive as the list's verification does, and
// the title is required only where the type lays its slot out.
#include "EditArchivesFormUnit.h"

class TEditIntoArchivesForm : public TEditArchivesForm {
    Q_OBJECT
public:
    explicit TEditIntoArchivesForm(const TVolumeEditorSetup& setup, QWidget* owner = nullptr);

    void FormShow() override;
    void button_saveClick(QObject* sender) override;
    void button_deleteClick(QObject* sender) override;
    void button_OkClick(QObject* sender) override;

private:
    void updateVerifyButton();
};

// Shows the intake editor modally over owner and frees it.
void OpenIntakeEditor(TVolumeEditorSetup& setup, QWidget* owner);
