/*
 * Lets the user pick one archive type from a tree that is filled level by level as nodes are
 * opened. The constructor loads nothing, so SetRootType has to run before the window is shown; it
 * loads either the given type as root or the top-level types. Opening a node then sets the
 * statements for the levels below it, and each change of selection copies the node into
 * ChosenTypeId and ChosenTypeName. The caller reads that pair after the result 1; closing without
 * a choice gives 2.
 */
#include "SelectArchivesTypeFormUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXTreeViewUnit.h"
#include "SysRoutinesUnit.h"
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const QString TopTypes = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001'");
// Unlike TopTypes, this text and CountHead end in an open comparison, so they only work with a
// parent id supplied after them.
const QString ChildHead =
    QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString CountHead = QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
constexpr int Width = 504;
constexpr int Height = 441;
} // namespace

TSelectArchivesTypeForm::TSelectArchivesTypeForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SelectArchivesTypeForm"));
    setWindowTitle(QStringLiteral("档案类别选择窗口"));
    setFixedSize(Width, Height);
    QXTreeView = new TQXTreeView(this);
    QXTreeView->setObjectName(QStringLiteral("QXTreeView"));
    QXTreeView->setCursor(Qt::PointingHandCursor);
    ImageList2 = TQXTreeView::DefaultImages();
    QXTreeView->SetImages(ImageList2);

    auto* strip = new QWidget(this);
    strip->setFixedHeight(57);
    Button_ok = new QPushButton(QStringLiteral("确定"), strip);
    Button_ok->setObjectName(QStringLiteral("Button_ok"));
    // An auto-default button would be clicked by Enter while it has the focus; switched off, the
    // key reaches keyPressEvent, which moves the focus on.
    Button_ok->setAutoDefault(false);
    // Puts the pair around the middle with a gap of 20: with width 504 this button spans 167 to
    // 242 and the other starts at 262.
    Button_ok->setGeometry(Width / 2 - 75 - 10, 16, 75, 25);
    Button_Close = new QPushButton(QStringLiteral("关闭"), strip);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    Button_Close->setAutoDefault(false);
    Button_Close->setGeometry(Width / 2 + 10, 16, 75, 25);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(QXTreeView, 1);
    layout->addWidget(strip);

    m_orderTail = QStringLiteral(" ORDER BY ORDER_ID");
    QXTreeView->DataBaseName = QXDatabaseName;
    QXTreeView->OnExpanding = [this](QTreeWidgetItem* node) { QXTreeViewExpanding(node); };
    QXTreeView->OnChange = [this](QTreeWidgetItem* node) { QXTreeViewChange(node); };
    QXTreeView->HookEvents();

    connect(Button_ok, &QPushButton::clicked, this, &TSelectArchivesTypeForm::Button_okClick);
    // The same code as reject() gives, so callers must test for 1, not for a non-zero result.
    connect(Button_Close, &QPushButton::clicked, this, [this] { done(2); });
    connect(QXTreeView, &QTreeWidget::itemDoubleClicked, this, &TSelectArchivesTypeForm::Button_okClick);
    connect(QXTreeView, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* node) { QXTreeView->SetNodeImage(node, 0); });
}

void TSelectArchivesTypeForm::SetRootType(const QString& typeId, const QString& typeName)
{
    if (!IsSystemAdmin || RootedMode) {
        if (typeId == ChosenTypeId && QXTreeView->topLevelItemCount() > 0)
            return;
        ChosenTypeId = typeId;
        ChosenTypeName = typeName;
        QXTreeView->ClearNodes();
        QXTreeView->RootId = typeId;
        QXTreeView->RootName = typeName;
        // The root offers its children; opening it sets the statements.
        QXTreeView->SetLevelSQL(1, QString(), QString(), QStringLiteral("A"));
        QXTreeView->LoadRoot();
    } else {
        // An administrator's tree is loaded once. Later calls leave it and its selection as they
        // are, and typeId and typeName are not used in this branch.
        if (QXTreeView->topLevelItemCount() > 0)
            return;
        QXTreeView->SetLevelSQL(0, TopTypes, m_orderTail, QString());
        QXTreeView->SetLevelSQL(1, CountHead, QString(), QStringLiteral("C"));
        QXTreeView->LoadChildren(nullptr);
    }
    if (QXTreeView->topLevelItemCount() > 0)
        QXTreeView->setCurrentItem(QXTreeView->topLevelItem(0));
}

void TSelectArchivesTypeForm::QXTreeViewExpanding(QTreeWidgetItem* node)
{
    // Both statement slots belong to the whole tree, not to a node, so each expansion sets both
    // again. Otherwise the texts of the last load would still apply, for example TopTypes from
    // SetRootType. From level MaxTypeLevels on, the count statement is blanked.
    QXTreeView->SetLevelSQL(0, ChildHead, m_orderTail, QStringLiteral("C"));
    if (TQXTreeView::NodeLevel(node) < MaxTypeLevels)
        QXTreeView->SetLevelSQL(1, CountHead, QString(), QStringLiteral("C"));
    else
        QXTreeView->SetLevelSQL(1, QString(), QString(), QString());
}

void TSelectArchivesTypeForm::QXTreeViewChange(QTreeWidgetItem* node)
{
    // Without a current node both fields are emptied, so the pair does not keep a type that is no
    // longer selected.
    if (node) {
        ChosenTypeId = QXTreeView->GetNodeId(node);
        ChosenTypeName = QXTreeView->GetNodeName(node);
    } else {
        ChosenTypeId.clear();
        ChosenTypeName.clear();
    }
}

void TSelectArchivesTypeForm::keyPressEvent(QKeyEvent* event)
{
    // Enter moves on to the next control.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSelectArchivesTypeForm::Button_okClick()
{
    // Double clicks arrive here as well as the button. Without a selected node the window stays
    // open, so the result 1 implies a selection.
    if (!QXTreeView->Selected()) {
        ShowWarning(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    done(1);
}
