#pragma once
// TIntoArchiveForm: the intake list "EXCEL资料导入管理窗口". Volumes imported
// from workbooks wait in QX_TARCHIVE_MASTER_TABLE, listed over the type tree as
// in the archive workspace, until a user verifies them into the archive, one
// at a time or the whole list at once. Each move is one transaction.
#include "IntakeMoveUnit.h"
#include "TypeTreeWorkspaceUnit.h"

class QLabel;

class TIntoArchiveForm : public TTypeTreeWorkspace {
    Q_OBJECT
public:
    explicit TIntoArchiveForm(QWidget* owner = nullptr);

    TQXToolButton* Button_Move; // "关闭F12"
    QLabel* Label1;             // the red note under the grid

    bool AutoNumberVolumes = false;
    QString ArchiveIdCaption = QStringLiteral("档案编号");
    QString ArchiveNameCaption = QStringLiteral("档案名称");

    // "审核": the current intake volume into the archive.
    void button_checkClick(QObject* sender) override;
    // "批处理": the choice of batch verification.
    void Button_OtherClick(QObject* sender);
    // Every listed volume into the archive; refusals are gathered and shown once.
    void VerifyAll();
    // Deletes exactly the listed intake volumes (subtree and find condition) in one transaction.
    void DeleteAll();

    void FormKeyDown(QKeyEvent* event) override;

protected:
    QList<TFieldRow> DefaultFieldRows() const override;
    bool MayWriteFieldRows() const override;
    QString BuildBaseSelect() const override;
    void BuildColumnDefinitions() override;
    void PrepareShow() override;

private:
    bool checksForMove(TIntakeChecks& checks);
    void recordCaption(const QString& field, const QString& caption);
    void setButtons();
    void reread();
};

QWidget* CreateIntoArchiveForm(QWidget* owner);
