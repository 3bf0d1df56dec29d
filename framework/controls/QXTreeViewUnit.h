#pragma once
// A tree over database rows that reads one level at a time: a node's children
// are listed only when the node is opened the first time. Until then a node
// that may have children carries one marker child. The form says per level
// which statement lists and which counts a node's children.
#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QTreeWidget>
#include <QVariantList>
#include <functional>

class QStyleOptionViewItem;

// The record every node carries; the control owns all of them as one list.
struct TTreeData {
    TTreeData* PriorData = nullptr;
    TTreeData* NextData = nullptr;
    QString NodeId;
    QString NodeName;
};

class TQXTreeView : public QTreeWidget {
    Q_OBJECT

public:
    explicit TQXTreeView(QWidget* parent = nullptr);
    ~TQXTreeView() override;

    // The connection both statements run on.
    QString DataBaseName;
    // While true, the next selection change is not passed on to the form (and the flag clears).
    bool SetColor = false;
    QString RootId;
    QString RootName;
    // Node images by depth instead of closed, open and leaf.
    bool ImageByLevel = false;

    QColor SelectColor() const { return m_selectColor; }
    void SetSelectColor(const QColor& color);

    // The form's own handlers; the control calls them from its own once HookEvents ran.
    // OnExpanding runs before a node's children are read the first time.
    std::function<void(QTreeWidgetItem* node)> OnExpanding;
    std::function<void(QTreeWidgetItem* node)> OnChange;
    std::function<void(QStyleOptionViewItem& option, QTreeWidgetItem* node)> OnCustomDrawItem;

    void HookEvents();

    // Level 0: how a node's children are listed; level 1: how they are counted.
    // Key kind "" uses no id, "C" binds the node id as text, any other kind as a number.
    // Fixed values of the head are bound before the id. Empty texts clear the settings.
    void SetLevelSQL(int level, const QString& head, const QString& tail, const QString& keyKind,
                     const QVariantList& values = {});

    void LoadRoot();
    void LoadChildren(QTreeWidgetItem* node);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& name, const QString& id);
    bool DeleteNode(QTreeWidgetItem* node, bool force);
    QTreeWidgetItem* FindNodeById(const QString& id) const;
    void SetNodeTextById(const QString& id, const QString& text);
    void SetNodeName(QTreeWidgetItem* node, const QString& name);
    bool ClearNodes();

    QString GetNodeId(const QTreeWidgetItem* node) const;
    QString GetNodeName(const QTreeWidgetItem* node) const;
    QString GetRootId(const QTreeWidgetItem* node) const;
    QString GetRootName(const QTreeWidgetItem* node) const;
    QString GetLevelOneId(const QTreeWidgetItem* node) const;
    QString GetLevelOneName(const QTreeWidgetItem* node) const;

    // Depth of a node: 0 for the top level.
    static int NodeLevel(const QTreeWidgetItem* node);
    static TTreeData* NodeData(const QTreeWidgetItem* node);
    // The "children not loaded yet" marker, known by its flag, never by its text.
    static bool IsPlaceholder(const QTreeWidgetItem* node);

    QTreeWidgetItem* Selected() const { return currentItem(); }
    QTreeWidgetItem* RootNode() const { return m_rootNode; }

    // The image list: 0 closed, 1 open, 2 leaf, further images for the levels.
    void SetImages(const QList<QIcon>& images);
    static QList<QIcon> DefaultImages();
    // Image and selected image of a node.
    void SetNodeImage(QTreeWidgetItem* node, int image);
    static int NodeImage(const QTreeWidgetItem* node);

    // Called by the installed delegate for every item drawn.
    void DoCustomDrawItem(QStyleOptionViewItem& option, QTreeWidgetItem* node);

private:
    struct TLevelSql {
        QString head;
        QString tail;
        QString keyKind;
        QVariantList values;
    };

    void doExpanding(QTreeWidgetItem* node);
    void doChange(QTreeWidgetItem* current);
    QTreeWidgetItem* createNode(QTreeWidgetItem* parent, TTreeData* data, const QString& id, const QString& text);
    TTreeData* pushData(const QString& id, const QString& name);
    void unlinkData(TTreeData* data);
    bool freeNodeData();
    void addPlaceholder(QTreeWidgetItem* node);
    void compose(const TLevelSql& settings, bool counting, const QString& id, QString& sql,
                 QVariantList& values) const;
    int loadedImage(const QTreeWidgetItem* node) const;

    TLevelSql m_children;
    TLevelSql m_count;
    QTreeWidgetItem* m_rootNode = nullptr;
    TTreeData* m_dataHead = nullptr;
    QColor m_selectColor;
    QList<QIcon> m_images;
    bool m_hooked = false;
};
