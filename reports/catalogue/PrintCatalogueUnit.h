#pragma once
// The template catalogue of the list windows: the titles of a catalogue index, the
// template stream of one of them from its content table, and deleting one. The
// content table is one of the five of the list windows, never a name from outside.
// No widget code.
#include <QByteArray>
#include <QList>
#include <QString>

struct TCatalogueEntry {
    QString Index; // PRINT_INDEX
    QString Name;  // PRINT_NAME, the title
    QString Type;  // PRINT_TYPE: "M" or "MD"
    QString Id;    // PRINT_ID, the content row
};

// The list shows every template of an index; adding stops at this many.
inline constexpr int CatalogueLimit = 10;

bool IsTemplateTable(const QString& table);

// False when the index already holds CatalogueLimit templates ("不能超过10个报表"). Failures raise.
bool CatalogueHasRoom(const QString& connection, const QString& index);

// Every template of the index, in PRINT_TYPE order. Failures raise.
QList<TCatalogueEntry> CatalogueEntries(const QString& connection, const QString& index);

struct TTemplateLoad {
    QByteArray Stream;
    QString Message; // the warning when the template cannot be loaded
    bool Ok() const { return Message.isEmpty(); }
};
// The stream of the entry's template: a type other than M or MD gives "没有打印字段列表",
// no content row (or a table outside the five) "数据库里没有找到报表模版文件".
TTemplateLoad LoadCatalogueTemplate(const QString& connection, const QString& table, const TCatalogueEntry& entry);

// Removes the catalogue row and its content row together, or neither.
bool DeleteCatalogueTemplate(const QString& connection, const QString& table, const TCatalogueEntry& entry);

// A new content id: "BX", the workstation number and the server time as
// "yyMMddHHmmss", a later second when that one is taken. Failures raise.
QString NewCatalogueTemplateId(const QString& connection, const QString& table);

struct TCatalogueSave {
    QString Id;      // PRINT_ID of the stored template
    QString Message; // the warning when nothing was stored
    bool Ok() const { return Message.isEmpty(); }
};
// Stores a new template of the index: its catalogue row and content row together,
// or neither. An index that is full gives "不能超过10个报表", a title it already has
// "报表模板标题重复".
TCatalogueSave StoreNewCatalogueTemplate(const QString& connection, const QString& table, const QString& index,
                                         const QString& type, const QString& name, const QByteArray& stream);
