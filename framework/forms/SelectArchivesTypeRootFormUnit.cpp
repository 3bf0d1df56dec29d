/*
 * Lets the user pick one of the archive types directly below G001. Each time the dialog is shown,
 * FormShow rebuilds the list, either complete or cut down to the types granted to the current
 * user, and selects the first entry. Button_okClick copies the chosen node into the Selected
 * fields and ends with 1; reject ends with 2. ShowAllTypes must be set before showing, because it
 * is read during the show.
 */
#include "SelectArchivesTypeRootFormUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXTreeViewUnit.h"
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const QString TopTypes = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001'");
// Appended to TopTypes as a further condition; its placeholder takes the user's id.
const QString UserTypes = QStringLiteral(
    " AND ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = ?)");
} // namespace

TSelectArchivesTypeRootForm::TSelectArchivesTypeRootForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("档案类别选择窗口"));
    setFixedSize(324, 347);
    QXTreeView = new TQXTreeView(this);
    QXTreeView->setCursor(Qt::PointingHandCursor);
    ImageList2 = TQXTreeView::DefaultImages();
    QXTreeView->SetImages(ImageList2);
    QXTreeView->SetColor = true;

    auto* strip = new QWidget(this);
    strip->setFixedHeight(57);
    Button_ok = new QPushButton(QStringLiteral("确定"), strip);
    Button_ok->setAutoDefault(false);
    // Centres the single button: (324 - 75) / 2 gives 124 in whole pixels.
    Button_ok->setGeometry((324 - 75) / 2, 16, 75, 25);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(QXTreeView, 1);
    layout->addWidget(strip);

    // FormCreate
    QXTreeView->DataBaseName = QXDatabaseName;
    QXTreeView->HookEvents();
    connect(Button_ok, &QPushButton::clicked, this, &TSelectArchivesTypeRootForm::Button_okClick);
    connect(QXTreeView, &QTreeWidget::itemDoubleClicked, this, &TSelectArchivesTypeRootForm::Button_okClick);
    connect(QXTreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) { QXTreeView->SetNodeImage(node, 0); });
}

void TSelectArchivesTypeRootForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when the window is restored
    // after being minimised. Reloading then would lose the user's selection.
    if (!event->spontaneous())
        FormShow();
}

void TSelectArchivesTypeRootForm::FormShow()
{
    // The dialog can be shown again, so nodes of the last showing are removed before loading.
    QXTreeView->ClearNodes();
    if (ShowAllTypes || IsSystemAdmin)
        QXTreeView->SetLevelSQL(0, TopTypes, QStringLiteral(" ORDER BY ORDER_ID"), QString());
    else
        QXTreeView->SetLevelSQL(0, TopTypes + UserTypes, QStringLiteral(" ORDER BY ORDER_ID"), QString(),
                                {CurrentUserID});
    // There is no parent node, as the types themselves form the top level of this tree.
    QXTreeView->LoadChildren(nullptr);
    if (QXTreeView->topLevelItemCount() > 0)
        QXTreeView->setCurrentItem(QXTreeView->topLevelItem(0));
    QXTreeView->setFocus();
}

void TSelectArchivesTypeRootForm::keyPressEvent(QKeyEvent* event)
{
    // Esc presses "确定".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Uses the same path as a click, so Esc with nothing selected warns instead of closing.
        Button_ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSelectArchivesTypeRootForm::Button_okClick()
{
    QTreeWidgetItem* node = QXTreeView->Selected();
    if (!node) {
        ShowWarning(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    QTreeWidgetItem* parent = node->parent();
    // The index counts among siblings from 0. A top-level node has no parent item, so the tree is
    // asked instead.
    SelectedIndex = parent ? parent->indexOfChild(node) : QXTreeView->indexOfTopLevelItem(node);
    // The Selected fields are written on confirmation alone; after a cancel they still hold the
    // values of an earlier choice or their defaults.
    SelectedTypeId = QXTreeView->GetNodeId(node);
    SelectedTypeName = QXTreeView->GetNodeName(node);
    done(1);
}
