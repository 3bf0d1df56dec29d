/*
 * Lets the user pick an archive type from a tree whose levels are read as nodes are expanded.
 * SetRootType names the root and loads it; QXTreeViewExpanding then supplies the SQL for the node
 * about to open, and QXTreeViewChange keeps SelectedTypeId and SelectedTypeName in step with the
 * current node. Confirming ends the dialog with 1, closing it with 2. The caller reads the two
 * Selected fields afterwards.
 */
#include "SelectArchivesTypeEditFormUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXTreeViewUnit.h"
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Both statements end in an open comparison with PRIOR_ID; the value of the parent has to be added
// before they can run.
const QString ChildHead =
    QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString CountHead = QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
} // namespace

TSelectArchivesTypeEditForm::TSelectArchivesTypeEditForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setWindowTitle(QStringLiteral("档案类别选择窗口"));
    setFixedSize(420, 441);
    QXTreeView = new TQXTreeView(this);
    QXTreeView->setCursor(Qt::PointingHandCursor);
    ImageList2 = TQXTreeView::DefaultImages();
    QXTreeView->SetImages(ImageList2);
    QXTreeView->SetColor = true;

    auto* strip = new QWidget(this);
    strip->setFixedHeight(57);
    Button_ok = new QPushButton(QStringLiteral("确定"), strip);
    Button_ok->setAutoDefault(false);
    // The two buttons sit 10 pixels either side of the middle at 210: this one spans 125 to 200,
    // the other 220 to 295.
    Button_ok->setGeometry(420 / 2 - 75 - 10, 16, 75, 25);
    Button_Close = new QPushButton(QStringLiteral("关闭"), strip);
    Button_Close->setAutoDefault(false);
    Button_Close->setGeometry(420 / 2 + 10, 16, 75, 25);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(QXTreeView, 1);
    layout->addWidget(strip);

    // FormCreate
    m_orderTail = QStringLiteral(" ORDER BY ORDER_ID");
    SelectedTypeId = QStringLiteral("G001");
    SelectedTypeName = QStringLiteral("档案类别");
    QXTreeView->OnExpanding = [this](QTreeWidgetItem* node) { QXTreeViewExpanding(node); };
    QXTreeView->OnChange = [this](QTreeWidgetItem* node) { QXTreeViewChange(node); };
    QXTreeView->HookEvents();
    QXTreeView->RootId = QStringLiteral("G001");
    QXTreeView->RootName = QStringLiteral("档案类别");
    QXTreeView->DataBaseName = QXDatabaseName;
    QXTreeView->SetLevelSQL(1, QString(), QString(), QStringLiteral("A"));

    connect(Button_ok, &QPushButton::clicked, this, &TSelectArchivesTypeEditForm::Button_okClick);
    // The result 2 is also what reject gives, so a caller should compare with 1 to learn that a
    // type was chosen.
    connect(Button_Close, &QPushButton::clicked, this, [this] { done(2); });
    connect(QXTreeView, &QTreeWidget::itemDoubleClicked, this, &TSelectArchivesTypeEditForm::Button_okClick);
    connect(QXTreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) { QXTreeView->SetNodeImage(node, 0); });
}

void TSelectArchivesTypeEditForm::SetRootType(const QString& typeId, const QString& typeName)
{
    // The same root keeps the loaded tree and the current selection.
    if (QXTreeView->RootId == typeId)
        return;
    SelectedTypeId = typeId;
    SelectedTypeName = typeName;
    // The new root has to be set before LoadRoot, and the old nodes cleared, or the tree would mix
    // two roots.
    QXTreeView->RootId = typeId;
    QXTreeView->RootName = typeName;
    QXTreeView->ClearNodes();
    QXTreeView->LoadRoot();
    if (QXTreeView->topLevelItemCount() > 0)
        QXTreeView->setCurrentItem(QXTreeView->topLevelItem(0));
}

void TSelectArchivesTypeEditForm::QXTreeViewExpanding(QTreeWidgetItem* node)
{
    // Both levels are blanked first, so that statements left by the node expanded before do not
    // apply to this one.
    QXTreeView->SetLevelSQL(0, QString(), QString(), QString());
    QXTreeView->SetLevelSQL(1, QString(), QString(), QString());
    const int depth = TQXTreeView::NodeLevel(node);
    // The depth decides which statements are set. A node at depth 2 gets the child list and the
    // child count, one at depth 3 the child list alone, and one at depth 4 neither.
    if (depth <= 3)
        QXTreeView->SetLevelSQL(0, ChildHead, m_orderTail, QStringLiteral("C"));
    if (depth <= 2)
        QXTreeView->SetLevelSQL(1, CountHead, QString(), QStringLiteral("C"));
}

void TSelectArchivesTypeEditForm::QXTreeViewChange(QTreeWidgetItem* node)
{
    if (QXTreeView->Selected()) {
        SelectedTypeId = QXTreeView->GetNodeId(node);
        SelectedTypeName = QXTreeView->GetNodeName(node);
    } else {
        // Without a selected node the fields are emptied, so no earlier choice lingers in them.
        SelectedTypeId.clear();
        SelectedTypeName.clear();
    }
}

void TSelectArchivesTypeEditForm::keyPressEvent(QKeyEvent* event)
{
    // Esc presses "确定".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Going through the button keeps the check in Button_okClick: on the root node Esc warns
        // and the dialog stays open.
        Button_ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSelectArchivesTypeEditForm::Button_okClick()
{
    QTreeWidgetItem* node = QXTreeView->Selected();
    // Level 0 is the root itself, which is not a valid answer here; the user has to pick something
    // below it.
    if (node && TQXTreeView::NodeLevel(node) != 0) {
        done(1);
        return;
    }
    ShowWarning(QStringLiteral("必须选择一个档案类别节点"));
}
