#pragma once
// TSelectArchivesTypeForm: the modal archive type picker of the move and
// import windows. A user who is not a system administrator, or a caller that
// asks for it, sees only the given type and its subtree; an administrator sees
// every top-level type. The caller usually keeps the picker and reuses it.
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

class QPushButton;
class QTreeWidgetItem;
class TQXTreeView;

class TSelectArchivesTypeForm : public QDialog {
    Q_OBJECT

public:
    explicit TSelectArchivesTypeForm(QWidget* owner = nullptr);

    TQXTreeView* QXTreeView;
    QPushButton* Button_ok;
    QPushButton* Button_Close;
    QList<QIcon> ImageList2;

    // The node last selected (also the root of a rooted tree).
    QString ChosenTypeId;
    QString ChosenTypeName;
    // Set by the caller to its 管理 right.
    bool ShowAllFlag = false;
    // The tree is rooted at the given type even for a system administrator.
    bool RootedMode = false;

    // Prepares the tree; the caller then shows the picker modally (1 on OK).
    void SetRootType(const QString& typeId, const QString& typeName);

    void reject() override { done(2); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void QXTreeViewExpanding(QTreeWidgetItem* node);
    void QXTreeViewChange(QTreeWidgetItem* node);
    void Button_okClick();

    QString m_orderTail;
};
