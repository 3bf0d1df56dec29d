/*
 * Builds a tree from SQL one level at a time. LoadRoot makes the root, and expanding a node runs
 * the child query given to SetLevelSQL; until then a marker child stands in for the unread rows so
 * that the node can be expanded. HookEvents must come before LoadRoot, since without its
 * connections an expansion fetches nothing. The nodes made by createNode point to TTreeData
 * records in a linked list that the control owns, so an item and its record have to be removed
 * together.
 */
#include "QXTreeViewUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>

namespace {

// Kept on the item beside its text: the address of its record, the marker flag and the image
// index. An item without them reads back as null, false and 0.
constexpr int DataRole = Qt::UserRole + 1;
constexpr int PlaceholderRole = Qt::UserRole + 2;
constexpr int ImageRole = Qt::UserRole + 3;

// Only a caption; IsPlaceholder goes by the role, so a real node named "temp" is not mistaken for
// a marker.
const QString PlaceholderText = QStringLiteral("temp");

// Draws every item through the control, so the selected colour and the form's
// own drawing apply.
class TTreeItemDelegate : public QStyledItemDelegate {
public:
    explicit TTreeItemDelegate(TQXTreeView* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    // Works on a copy of the option. initStyleOption fills in text and icon first, so the control
    // and the form's handler can still override them before the style draws.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        m_tree->DoCustomDrawItem(opt, m_tree->itemFromIndex(index));
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

private:
    TQXTreeView* m_tree;
};

// Coordinates end in .5 so that the one-pixel outline falls on whole pixels and stays sharp under
// antialiasing.
QIcon folderIcon(const QColor& body, bool open)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(body.darker(170));
    p.setBrush(body.darker(115));
    p.drawRect(QRectF(1.5, 3.5, 6, 2));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    if (open) {
        QPainterPath flap;
        flap.moveTo(3.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(13.5, 13.5);
        flap.lineTo(1.5, 13.5);
        flap.closeSubpath();
        p.setBrush(body.lighter(125));
        p.drawPath(flap);
    } else {
        p.setBrush(body);
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
    }
    return QIcon(pm);
}

QIcon leafIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(90, 90, 110));
    p.setBrush(Qt::white);
    QPolygonF page{{3.5, 1.5}, {10.5, 1.5}, {13.5, 4.5}, {13.5, 14.5}, {3.5, 14.5}};
    p.drawPolygon(page);
    p.drawPolyline(QPolygonF{{10.5, 1.5}, {10.5, 4.5}, {13.5, 4.5}});
    p.setPen(QColor(70, 110, 190));
    for (int y = 7; y <= 12; y += 2)
        p.drawLine(5, y, 12, y);
    return QIcon(pm);
}

} // namespace

TQXTreeView::TQXTreeView(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    m_images = DefaultImages();
    SetSelectColor(BgrColor(0xC08000));
}

TQXTreeView::~TQXTreeView()
{
    // The items go with the widget; the records are ours.
    blockSignals(true);
    // Clearing the items can change the current one; with signals blocked, the form's OnChange
    // does not run on a control that is being destroyed.
    freeNodeData();
}

void TQXTreeView::SetSelectColor(const QColor& color)
{
    m_selectColor = color;
    QPalette pal = palette();
    // Both groups are set so that the selection keeps its colour when the tree loses the focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, color);
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(pal);
    viewport()->update();
}

void TQXTreeView::HookEvents()
{
    // A second round of connections would run doExpanding and doChange twice for each signal.
    if (m_hooked)
        return;
    m_hooked = true;
    connect(this, &QTreeWidget::itemExpanded, this, &TQXTreeView::doExpanding);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { doChange(current); });
    setItemDelegate(new TTreeItemDelegate(this));
}

// Level 0 is the query for a node's child rows, level 1 the one whose result tells whether a node
// has any; other levels are ignored.
void TQXTreeView::SetLevelSQL(int level, const QString& head, const QString& tail, const QString& keyKind,
                              const QVariantList& values)
{
    TLevelSql settings{head, tail, keyKind, values};
    if (level == 0)
        m_children = settings;
    else if (level == 1)
        m_count = settings;
}

// With a key kind, the id is bound between head and tail: "where p=" and "order by n" give "where
// p=? order by n". It is appended after the configured values, so their markers must all stand in
// the head. Kind "C" binds the id as text; other kinds bind a number where it parses, so "007"
// becomes 7 while "A1" stays text. Without a kind no id is bound, and a count uses the head alone.
void TQXTreeView::compose(const TLevelSql& settings, bool counting, const QString& id, QString& sql,
                          QVariantList& values) const
{
    values = settings.values;
    if (settings.keyKind.isEmpty()) {
        sql = counting ? settings.head : settings.head + QLatin1Char(' ') + settings.tail;
        return;
    }
    sql = settings.head + QStringLiteral("? ") + settings.tail;
    if (settings.keyKind == QLatin1String("C")) {
        values << id;
    } else {
        bool isNumber = false;
        const qlonglong n = id.trimmed().toLongLong(&isNumber);
        values << (isNumber ? QVariant(n) : QVariant(id));
    }
}

// The new record becomes the list head. This has to happen before createNode, which refuses to
// work on an empty list.
TTreeData* TQXTreeView::pushData(const QString& id, const QString& name)
{
    auto* data = new TTreeData;
    data->NodeId = id;
    data->NodeName = name;
    data->NextData = m_dataHead;
    if (m_dataHead)
        m_dataHead->PriorData = data;
    m_dataHead = data;
    return data;
}

void TQXTreeView::unlinkData(TTreeData* data)
{
    if (data->PriorData)
        data->PriorData->NextData = data->NextData;
    if (data->NextData)
        data->NextData->PriorData = data->PriorData;
    if (m_dataHead == data)
        m_dataHead = data->NextData;
    delete data;
}

// Items go before records, so that no item is left pointing at a freed one. An empty list returns
// without touching the tree, which is why LoadRoot and ClearNodes also call clear() themselves.
bool TQXTreeView::freeNodeData()
{
    if (!m_dataHead)
        return true;
    clear();
    m_rootNode = nullptr;
    while (m_dataHead) {
        TTreeData* next = m_dataHead->NextData;
        delete m_dataHead;
        m_dataHead = next;
    }
    return true;
}

// Keeps to one marker per node: createNode can ask twice, for key kind "A" and again for a
// positive count.
void TQXTreeView::addPlaceholder(QTreeWidgetItem* node)
{
    for (int i = 0; i < node->childCount(); ++i)
        if (IsPlaceholder(node->child(i)))
            return;
    auto* marker = new QTreeWidgetItem(QStringList{PlaceholderText});
    marker->setData(0, PlaceholderRole, true);
    node->addChild(marker);
}

QTreeWidgetItem* TQXTreeView::createNode(QTreeWidgetItem* parent, TTreeData* data, const QString& id,
                                         const QString& text)
{
    if (!m_dataHead) {
        ShowWarning(QStringLiteral("必须有头节点数据及未节点数据"));
        return nullptr;
    }
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, DataRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
    if (parent) {
        parent->addChild(node);
        // The first child opens its parent. If that raises itemExpanded, LoadChildren returns at
        // once, because the only child is not a marker.
        if (parent->childCount() == 1)
            parent->setExpanded(true);
    } else {
        addTopLevelItem(node);
    }

    // Top-level nodes and children of a node with a record can get a marker. Kind "A" sets it
    // without asking the database; otherwise the first value of the count query must be above
    // zero.
    if ((parent && NodeData(parent)) || NodeLevel(node) == 0) {
        if (m_count.keyKind.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0)
            addPlaceholder(node);
        if (!m_count.head.isEmpty() && !DataBaseName.isEmpty()) {
            QString sql;
            QVariantList values;
            compose(m_count, true, id, sql, values);
            QSqlQuery query = OpenSqlOnDatabase(DataBaseName, sql, values);
            QString countText;
            if (query.next())
                countText = VariantToText(query.value(0));
            query.finish();
            if (MoneyTextToFloat(countText) > 0)
                addPlaceholder(node);
        }
    }
    return node;
}

// Starts the tree over, including the selection colour, so a different colour has to be set after
// this call. The closing setExpanded raises itemExpanded, and through it a root that has a marker
// loads its first level.
void TQXTreeView::LoadRoot()
{
    SetSelectColor(BgrColor(0xC08000));
    if (RootId.isEmpty() || RootName.isEmpty()) {
        ShowWarning(QStringLiteral("没有节点ID或没有节点名称，不能建立节点"));
        return;
    }
    freeNodeData();
    clear();
    m_rootNode = nullptr;
    TTreeData* data = pushData(RootId, RootName);
    m_rootNode = createNode(nullptr, data, RootId, RootName);
    if (!m_rootNode)
        return;
    SetNodeImage(m_rootNode, 0);
    m_rootNode->setExpanded(true);
}

void TQXTreeView::doExpanding(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The form's handler runs while the marker is still there. If it puts its own nodes in the
    // marker's place, LoadChildren finds no lone marker and leaves them alone.
    if (OnExpanding && node->childCount() > 0 && IsPlaceholder(node->child(0)))
        OnExpanding(node);
    LoadChildren(node);
    // Must follow LoadChildren, which gives the node image 0 as it adds children; the open folder,
    // 1, would otherwise be lost.
    SetNodeImage(node, ImageByLevel ? NodeLevel(node) : 1);
}

// Reads rows only while the marker is the sole child, and removes it before the query, so
// expanding again does not load twice. A null node loads top-level rows, which works only without
// a key kind, as there is no record to take an id from.
void TQXTreeView::LoadChildren(QTreeWidgetItem* node)
{
    if (node) {
        if (!(node->childCount() == 1 && IsPlaceholder(node->child(0))))
            return;
        delete node->takeChild(0);
    }
    if (m_children.head.isEmpty() || DataBaseName.isEmpty())
        return;
    QString id;
    if (!m_children.keyKind.isEmpty()) {
        TTreeData* data = NodeData(node);
        if (!data) {
            ShowWarning(QStringLiteral("节点空"));
            return;
        }
        id = data->NodeId;
    }
    QString sql;
    QVariantList values;
    compose(m_children, false, id, sql, values);
    QSqlQuery query = OpenSqlOnDatabase(DataBaseName, sql, values);
    // Read the rows first: creating a node runs the count on the same connection.
    QList<QPair<QString, QString>> rows;
    // The query must return the id in its first column and the name in its second.
    while (query.next())
        rows.append({VariantToText(query.value(0)), VariantToText(query.value(1))});
    query.finish();
    for (const auto& row : rows) {
        TTreeData* data = pushData(row.first, row.second);
        QTreeWidgetItem* child = createNode(node, data, data->NodeId, data->NodeName);
        if (!child)
            continue;
        if (node)
            SetNodeImage(node, ImageByLevel ? NodeLevel(node) : 0);
        SetNodeImage(child, loadedImage(child));
    }
}

// A marker counts as a child, so a node not yet loaded shows the folder, 0, and only a childless
// one the leaf, 2.
int TQXTreeView::loadedImage(const QTreeWidgetItem* node) const
{
    if (ImageByLevel)
        return NodeLevel(node);
    return node->childCount() == 0 ? 2 : 0;
}

void TQXTreeView::doChange(QTreeWidgetItem* current)
{
    // One-shot switch: whoever sets SetColor suppresses the next change notice only, since it is
    // reset here.
    if (SetColor) {
        SetColor = false;
        return;
    }
    if (OnChange)
        OnChange(current);
}

void TQXTreeView::DoCustomDrawItem(QStyleOptionViewItem& option, QTreeWidgetItem* node)
{
    if (option.state & QStyle::State_Selected) {
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            option.palette.setColor(group, QPalette::Highlight, m_selectColor);
            option.palette.setColor(group, QPalette::HighlightedText, Qt::white);
        }
    }
    // Called last, so the form can replace the selection colours just set.
    if (OnCustomDrawItem)
        OnCustomDrawItem(option, node);
}

QTreeWidgetItem* TQXTreeView::AddNode(QTreeWidgetItem* parent, const QString& name, const QString& id)
{
    TTreeData* data = pushData(id, name);
    QTreeWidgetItem* node = createNode(parent, data, id, name);
    if (!node)
        return nullptr;
    if (parent)
        SetNodeImage(parent, ImageByLevel ? NodeLevel(parent) : 0);
    SetNodeImage(node, loadedImage(node));
    return node;
}

// Without force a node with children is refused, and an unread marker counts as a child. With
// force the subtree goes from the bottom up, each call freeing the record and then the item, so
// child(0) is a different node on every pass.
bool TQXTreeView::DeleteNode(QTreeWidgetItem* node, bool force)
{
    if (!node)
        return false;
    if (node->childCount() > 0 && !force) {
        ShowWarning(QStringLiteral("请先删除该节点的子节点"));
        return false;
    }
    while (node->childCount() > 0)
        DeleteNode(node->child(0), force);
    if (TTreeData* data = NodeData(node))
        unlinkData(data);
    if (node == m_rootNode)
        m_rootNode = nullptr;
    delete node;
    // The current node may have lost its last child, in which case its folder turns into a leaf.
    if (QTreeWidgetItem* selected = currentItem())
        SetNodeImage(selected, loadedImage(selected));
    return true;
}

// The walk does not stop at a match, so with duplicate ids the last one in tree order is returned.
QTreeWidgetItem* TQXTreeView::FindNodeById(const QString& id) const
{
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(const_cast<TQXTreeView*>(this)); *it; ++it) {
        TTreeData* data = NodeData(*it);
        if (data && data->NodeId == id)
            found = *it;
    }
    return found;
}

// Changes the caption of every node with this id but not NodeName in the record; SetNodeName does
// the reverse.
void TQXTreeView::SetNodeTextById(const QString& id, const QString& text)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        TTreeData* data = NodeData(*it);
        if (data && data->NodeId == id)
            (*it)->setText(0, text);
    }
}

void TQXTreeView::SetNodeName(QTreeWidgetItem* node, const QString& name)
{
    if (TTreeData* data = NodeData(node))
        data->NodeName = name;
}

bool TQXTreeView::ClearNodes()
{
    try {
        freeNodeData();
        clear();
        m_rootNode = nullptr;
        return true;
    } catch (...) {
        ShowWarning(QStringLiteral("节点数据清除过程发生错误"));
        return false;
    }
}

QString TQXTreeView::GetNodeId(const QTreeWidgetItem* node) const
{
    TTreeData* data = NodeData(node);
    return data ? data->NodeId : QString();
}

QString TQXTreeView::GetNodeName(const QTreeWidgetItem* node) const
{
    TTreeData* data = NodeData(node);
    return data ? data->NodeName : QString();
}

namespace {
// Stops at the wanted depth or above it: from level 3, depth 1 takes two steps up, while a root
// asked for depth 1 returns itself. Null stays null, and the getters then give an empty string.
const QTreeWidgetItem* climbTo(const QTreeWidgetItem* node, int depth)
{
    while (node && TQXTreeView::NodeLevel(node) > depth)
        node = node->parent();
    return node;
}
} // namespace

QString TQXTreeView::GetRootId(const QTreeWidgetItem* node) const { return GetNodeId(climbTo(node, 0)); }
QString TQXTreeView::GetRootName(const QTreeWidgetItem* node) const { return GetNodeName(climbTo(node, 0)); }
QString TQXTreeView::GetLevelOneId(const QTreeWidgetItem* node) const { return GetNodeId(climbTo(node, 1)); }
QString TQXTreeView::GetLevelOneName(const QTreeWidgetItem* node) const { return GetNodeName(climbTo(node, 1)); }

// Counts the ancestors, so a top-level node is 0; null gives 0 as well.
int TQXTreeView::NodeLevel(const QTreeWidgetItem* node)
{
    int level = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

TTreeData* TQXTreeView::NodeData(const QTreeWidgetItem* node)
{
    if (!node)
        return nullptr;
    return reinterpret_cast<TTreeData*>(node->data(0, DataRole).value<quintptr>());
}

bool TQXTreeView::IsPlaceholder(const QTreeWidgetItem* node)
{
    return node && node->data(0, PlaceholderRole).toBool();
}

void TQXTreeView::SetImages(const QList<QIcon>& images)
{
    m_images = images;
    // Icons are looked up again from the stored index; items never given an image, such as
    // markers, are skipped.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->data(0, ImageRole).isValid())
            SetNodeImage(*it, NodeImage(*it));
}

// The order is fixed by the indexes used elsewhere: 0 closed folder, 1 open folder, 2 leaf. The
// nine coloured folders follow as 3 to 11.
QList<QIcon> TQXTreeView::DefaultImages()
{
    const QColor yellow(238, 196, 84);
    QList<QIcon> images{folderIcon(yellow, false), folderIcon(yellow, true), leafIcon()};
    const QColor levels[] = {QColor(120, 170, 230), QColor(130, 200, 140), QColor(230, 150, 110),
                             QColor(190, 140, 210), QColor(200, 200, 120), QColor(120, 200, 200),
                             QColor(220, 130, 160), QColor(160, 160, 160), QColor(240, 180, 60)};
    for (const QColor& c : levels)
        images << folderIcon(c, false);
    return images;
}

void TQXTreeView::SetNodeImage(QTreeWidgetItem* node, int image)
{
    if (!node)
        return;
    // The index is stored even when the list is too short for it and the icon stays blank, so a
    // longer list passed to SetImages can still show it.
    node->setData(0, ImageRole, image);
    node->setIcon(0, image >= 0 && image < m_images.size() ? m_images[image] : QIcon());
}

int TQXTreeView::NodeImage(const QTreeWidgetItem* node)
{
    return node ? node->data(0, ImageRole).toInt() : 0;
}
