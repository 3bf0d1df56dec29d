#pragma once
// Asks for an archive type below a given one, in a lazily loaded subtree.
// The caller keeps the picker: the tree is kept between uses until the root changes.
#include <QDialog>
#include <QIcon>
#include <QList>

class QPushButton;
class QTreeWidgetItem;
class TQXTreeView;

class TSelectArchivesTypeEditForm : public QDialog {
    Q_OBJECT

public:
    explicit TSelectArchivesTypeEditForm(QWidget* owner = nullptr);

    TQXTreeView* QXTreeView;
    QPushButton* Button_ok;
    QPushButton* Button_Close;
    QList<QIcon> ImageList2;

    QString SelectedTypeId;
    QString SelectedTypeName;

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
