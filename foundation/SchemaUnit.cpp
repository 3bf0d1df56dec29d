/*
 * Describes the program's database in memory and turns that description into SQL for SQLite or
 * PostgreSQL. Small builders make columns and tables, which two group lists and the seed rows
 * bring together in one catalogue, built on first use and constant afterwards. Look-ups by name,
 * width checks and the SQL texts all read this catalogue. To build a database,
 * CreateSchemaOnConnection runs the statements of group 1 and then group 2 in one transaction. The
 * list order matters: a table stands before its indexes, its seed rows and the tables that refer
 * to it.
 */
#include "SchemaUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "TextOrderUnit.h"
#include "TransactionScopeUnit.h"
#include <QHash>
#include <algorithm>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace {

// ---- Column helpers ------------------------------------------------------

TSchemaColumn vc(const QString& name, int width, bool notNull = false)
{
    // FitsSchemaColumn measures the width in GBK bytes, so 20 holds 20 Latin letters or 10 Chinese
    // characters. The databases do not hold that limit themselves: PostgreSQL counts characters in
    // VARCHAR and SQLite ignores the length.
    TSchemaColumn c;
    c.name = name;
    c.type = TColumnType::VarChar;
    c.width = width;
    c.notNull = notNull;
    return c;
}

TSchemaColumn vcDefault(const QString& name, int width, const QString& def, bool notNull = false)
{
    TSchemaColumn c = vc(name, width, notNull);
    c.defaultText = def;
    return c;
}

TSchemaColumn integer(const QString& name, bool notNull = false)
{
    TSchemaColumn c;
    c.name = name;
    c.type = TColumnType::Integer;
    c.notNull = notNull;
    return c;
}

TSchemaColumn numeric(const QString& name, int precision, int scale)
{
    // The width field carries the precision here, so 20 and 4 become NUMERIC(20,4): up to 16
    // digits before the point and 4 after it.
    TSchemaColumn c;
    c.name = name;
    c.type = TColumnType::Numeric;
    c.width = precision;
    c.scale = scale;
    return c;
}

TSchemaColumn date(const QString& name)
{
    TSchemaColumn c;
    c.name = name;
    c.type = TColumnType::Date;
    return c;
}

TSchemaColumn blob(const QString& name)
{
    TSchemaColumn c;
    c.name = name;
    c.type = TColumnType::Blob;
    return c;
}

using Cols = QList<TSchemaColumn>;

// The audit columns that stand last in most tables. The name columns hold a
// user's name, so they are at least as wide as the user table's USE_NAME.
Cols audit()
{
    return {vc("EDIT_NAME", 20), date("EDIT_DATE"), vc("CREATE_NAME", 20), date("CREATE_DATE")};
}

// The generic record columns of volumes and documents.
Cols generic(const QString& prefix, int wideTextWidth = 160)
{
    // Gives 23 columns: 4 dates, 13 texts and 6 numbers. The prefix goes before each name, so
    // "DETAIL_" makes DETAIL_DATE_FIELD1; the width argument touches only texts 11 and 12.
    Cols out;
    for (int i = 1; i <= 4; ++i)
        out << date(prefix + QStringLiteral("DATE_FIELD%1").arg(i));
    for (int i = 1; i <= 10; ++i)
        out << vc(prefix + QStringLiteral("TEXT_FIELD%1").arg(i), 50);
    out << vc(prefix + "TEXT_FIELD11", wideTextWidth) << vc(prefix + "TEXT_FIELD12", wideTextWidth);
    out << vc(prefix + "TEXT_NOTE", 255);
    for (int i = 1; i <= 6; ++i)
        out << numeric(prefix + QStringLiteral("NUMBER_FIELD%1").arg(i), 20, 4);
    return out;
}

Cols rights()
{
    // The default "否" lets a row be inserted with a single right given, as WriteRightColumn does,
    // and leaves the others refused. One Chinese character takes the whole width of 2 bytes.
    Cols out;
    for (const char* n : {"ADD_RIGHT", "EDIT_RIGHT", "DElETE_RIGHT", "BROWSE_RIGHT", "PRINT_RIGHT", "VERIFY_RIGHT",
                          "CURRENCY_RIGHT"})
        out << vcDefault(QString::fromLatin1(n), 2, QStringLiteral("否"));
    return out;
}

TSchemaTable table(const QString& name, const Cols& cols, const QStringList& pk, const QString& pkName = {})
{
    TSchemaTable t;
    t.name = name;
    t.columns = cols;
    t.primaryKey = pk;
    // The key constraint is named after the table, as in PK_SYS_USER_TABLE, unless the caller
    // gives a name of its own.
    t.primaryKeyName = pkName.isEmpty() ? QStringLiteral("PK_") + name : pkName;
    return t;
}

TSchemaTable indexed(TSchemaTable t, const QStringList& indexColumns)
{
    // The index name comes from the table name alone, so calling this twice for one table would
    // give two indexes the same name.
    t.indexes << TSchemaIndex{t.name + QStringLiteral("_INDEX"), indexColumns};
    return t;
}

// The volume lists are ordered by the volume number by default; an index in
// the lists' text order lets the first screen of a large type come without
// sorting the whole type. It holds the whole order (the number, then the key)
// and the type, so that a jump far into a list walks the index alone, never
// the rows. The plain one serves the look-ups of a number.
TSchemaTable byVolumeNumber(TSchemaTable t)
{
    t.indexes << TSchemaIndex{t.name + QStringLiteral("_ARCHIVE_ID_INDEX"), {QStringLiteral("ARCHIVE_ID")}};
    t.indexes << TSchemaIndex{t.name + QStringLiteral("_ARCHIVE_ID_PINYIN_INDEX"),
                              {QStringLiteral("ARCHIVE_ID"), QStringLiteral("ARCHIVE_RECORD_ID"),
                               QStringLiteral("ARCHIVE_TYPE_ID")},
                              true};
    return t;
}

// ---- The tables ----------------------------------------------------------

Cols masterColumns()
{
    // Used for both the volume table and its import counterpart, so a column added here reaches
    // both of them; the import table then takes out the three status and verify columns.
    Cols c{vc("ARCHIVE_RECORD_ID", 16, true), vc("ARCHIVE_TYPE_ID", 16, true), vc("ARCHIVE_ID", 30, true),
           vc("ARCHIVE_NAME", 180)};
    c << generic({});
    c << vc("STATUS", 8) << vc("VERIFY_NAME", 20) << date("VERIFY_DATE");
    c << audit();
    return c;
}

Cols detailColumns()
{
    Cols c{vc("ARCHIVE_RECORD_ID", 16, true), vc("DETAIL_RECORD_ID", 16, true), vc("DETAIL_ARCHIVE_ID", 30, true),
           vc("DETAIL_ARCHIVE_NAME", 180)};
    c << generic(QStringLiteral("DETAIL_"));
    c << audit();
    return c;
}

// An attachment header table: owner column, key, title, order, remark.
TSchemaTable attachmentHeader(const QString& name, const QString& owner, const QString& kind)
{
    // With kind "FILE" the key is FILE_RECORD_ID and the title FILE_TITLE_NAME. The key belongs to
    // the attachment, so the index on the owner column is what finds all attachments of one volume
    // or document.
    Cols c{vc(owner, 16, true), vc(kind + "_RECORD_ID", 16, true), vc(kind + "_TITLE_NAME", 255, true),
           integer(kind + "_ORDER"), vc("NOTE", 255)};
    c << audit();
    return indexed(table(name, c, {kind + "_RECORD_ID"}), {owner});
}

TSchemaTable attachmentContent(const QString& name, const QString& kind)
{
    // Shares its key with the header table, so a header has at most one content row, and headers
    // can be listed without reading the blobs. No foreign key joins the two, so the database does
    // not delete one with the other.
    return table(name, {vc(kind + "_RECORD_ID", 16, true), blob(kind + "_SAVE_NAME")}, {kind + "_RECORD_ID"});
}

TSchemaTable valueList(const QString& column)
{
    // Column "TEXT_FIELD3" gives QX_TEXT_FIELD3_TABLE. The key is the type with the value, so a
    // value can stand once under each archive type.
    Cols c{vc("ARCHIVE_TYPE_ID", 16, true), vc(column, 50, true)};
    c << audit();
    return table(QStringLiteral("QX_") + column + QStringLiteral("_TABLE"), c, {"ARCHIVE_TYPE_ID", column});
}

TSchemaTable gridLayout(const QString& name)
{
    // One row per user, window, grid and field: the key has all four parts, so each user keeps a
    // separate width and order for the same grid.
    return table(name,
                 {vc("USE_ID", 16, true), vc("FORM_NAME", 50, true), vc("DBGRID_NAME", 20, true),
                  vc("FIELD_NAME", 40, true), integer("FIELD_WIDTH"), integer("FIELD_ORDER")},
                 {"USE_ID", "FORM_NAME", "DBGRID_NAME", "FIELD_NAME"});
}

TSchemaTable templateStore(const QString& name)
{
    return table(name, {vc("PRINT_ID", 16, true), blob("PRINT_TABLE")}, {"PRINT_ID"});
}

TSchemaTable fieldDefinitions(const QString& name)
{
    // Keyed by type and field, so the same field can have another caption, width or order in each
    // archive type.
    return table(name,
                 {vc("ARCHIVE_TYPE_ID", 16, true), vc("FIELD_NAME", 30, true), vc("FIELD_DISPLAY_NAME", 20),
                  vc("FIELD_TYPE", 10), integer("FIELD_WIDTH"), integer("FIELD_DISPLAY_WIDTH"),
                  vc("FIELD_FIND_TYPE", 10), vc("FIELD_ORDER_TYPE", 10), integer("FIELD_ORDER"),
                  integer("FIELD_ITERATION")},
                 {"ARCHIVE_TYPE_ID", "FIELD_NAME"});
}

// EXCEL_FIELD_NAME holds any header a worksheet cell can hold: 32,767
// characters of two bytes each.
TSchemaTable excelMapping(const QString& name)
{
    return table(name,
                 {vc("ARCHIVE_TYPE_ID", 16, true), vc("TABLE_FIELD_NAME", 30, true), vc("EXCEL_FIELD_NAME", 65534, true),
                  integer("FIELD_ORDER")},
                 {"ARCHIVE_TYPE_ID", "TABLE_FIELD_NAME"});
}

QList<TSchemaTable> firstGroup()
{
    QList<TSchemaTable> g;
    g << excelMapping("QX_INTO_ARCHIVE_DETAIL_FIELD_TABLE");
    {
        Cols c{vc("TEXT_FIELD1", 50, true)};
        for (int i = 2; i <= 10; ++i)
            c << vc(QStringLiteral("TEXT_FIELD%1").arg(i), 50);
        c << vc("TEXT_FIELD11", 160) << vc("TEXT_FIELD12", 160);
        c << audit();
        g << table("QX_INTO_ARCHIVE_SHOW_TABLE", c, {"TEXT_FIELD1"});
    }
    g << excelMapping("QX_INTO_ARCHIVE_FIELD_TABLE");
    {
        Cols c = masterColumns();
        // Drops the status and verify columns, so rows copied between this table and
        // QX_ARCHIVE_MASTER_TABLE must name their columns rather than rely on position. remove_if
        // only moves the kept ones forward; erase cuts off the rest.
        c.erase(std::remove_if(c.begin(), c.end(),
                               [](const TSchemaColumn& col) {
                                   return col.name == QLatin1String("STATUS") ||
                                          col.name == QLatin1String("VERIFY_NAME") ||
                                          col.name == QLatin1String("VERIFY_DATE");
                               }),
                c.end());
        g << byVolumeNumber(indexed(table("QX_TARCHIVE_MASTER_TABLE", c, {"ARCHIVE_RECORD_ID"}),
                                    {"ARCHIVE_TYPE_ID", "ARCHIVE_RECORD_ID", "ARCHIVE_ID"}));
    }
    g << indexed(table("QX_TARCHIVE_DETAIL_TABLE", detailColumns(), {"DETAIL_RECORD_ID"}),
                 {"ARCHIVE_RECORD_ID", "DETAIL_RECORD_ID", "DETAIL_ARCHIVE_ID"});
    g << attachmentHeader("QX_TMARCHIVE_MASTER_FILE_TABLE", "ARCHIVE_RECORD_ID", "FILE");
    g << attachmentContent("QX_TMARCHIVE_DETAIL_FILE_TABLE", "FILE");
    g << attachmentHeader("QX_TMARCHIVE_MASTER_PICTURE_TABLE", "ARCHIVE_RECORD_ID", "PICTURE");
    g << attachmentContent("QX_TMARCHIVE_DETAIL_PICTURE_TABLE", "PICTURE");
    g << attachmentHeader("QX_TDARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID", "PICTURE");
    g << attachmentContent("QX_TDARCHIVE_DETAIL_PICTURE_TABLE", "PICTURE");
    g << attachmentHeader("QX_TDARCHIVE_MASTER_FILE_TABLE", "DETAIL_RECORD_ID", "FILE");
    g << attachmentContent("QX_TDARCHIVE_DETAIL_FILE_TABLE", "FILE");
    g << table("SYS_PRINT_ARCHIVE_TABLE",
               {vc("PRINT_ID", 16, true), blob("PRINT_TABLE"), vc("PRINT_INDEX", 50, true), vc("PRINT_NAME", 50, true),
                vc("PRINT_TYPE", 2)},
               {"PRINT_ID"});
    g << fieldDefinitions("SYS_ARCHIVE_FIELD_TABLE");
    g << fieldDefinitions("SYS_ARCHIVE_DETAIL_FIELD_TABLE");
    g << gridLayout("SYS_SELECT_ARCHIVE_PICTURE_TABLE");
    g << gridLayout("SYS_ARCHIVE_DBGRID_TABLE");
    g << gridLayout("SYS_SELECT_ARCHIVE_FILE_TABLE");
    g << gridLayout("SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE");
    g << gridLayout("SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE");
    // The group is set once the list is complete, so a table added above needs no mark of its own.
    // RunSchemaGroup picks its statements by this number.
    for (auto& t : g)
        t.group = 1;
    return g;
}

QList<TSchemaTable> secondGroup()
{
    QList<TSchemaTable> g;
    g << gridLayout("SYS_ARCHIVE_DETAIL_TABLE");
    g << gridLayout("SYS_ARCHIVE_LEND_TABLE");
    g << gridLayout("SYS_QUERY_ARCHIVE_LEND_TABLE");
    g << gridLayout("SYS_QUERY_ARCHIVE_DETAIL_TABLE");
    g << table("SYS_PRINT_TABLE",
               {vc("PRINT_NAME", 80, true), numeric("TOP_MARGIN", 6, 2), numeric("BUTTOM_MARGIN", 6, 2),
                numeric("LEFT_MARGIN", 6, 2), numeric("RIGHT_MARGIN", 6, 2)},
               {"PRINT_NAME"});
    g << table("SYS_PRINT_NAME_TABLE",
               {vc("PRINT_INDEX", 60, true), vc("PRINT_NAME", 80, true), vc("PRINT_TYPE", 2), vc("PRINT_ID", 16)},
               {"PRINT_INDEX", "PRINT_NAME"});
    for (const char* n : {"SYS_PRINT_ARCHIVE_MASTER_TABLE", "SYS_PRINT_ARCHIVE_DETAIL_TABLE",
                          "SYS_PRINT_ARCHIVE_LEND_TABLE", "SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE",
                          "SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE"})
        g << templateStore(QString::fromLatin1(n));
    g << attachmentHeader("QX_MARCHIVE_MASTER_FILE_TABLE", "ARCHIVE_RECORD_ID", "FILE");
    g << attachmentContent("QX_MARCHIVE_DETAIL_FILE_TABLE", "FILE");
    {
        // Takes the place that audit() fills in other tables, because this CREATE_DATE defaults to
        // the database's current date and so is filled even when an insert leaves it out.
        TSchemaColumn created = date("CREATE_DATE");
        created.defaultToday = true;
        g << table("SYS_USER_REGION_RIGHT_TABLE",
                   {vc("USE_ID", 13, true), vc("ARCHIVE_TYPE_ID", 16, true), vc("NOTE", 40), vc("EDIT_NAME", 20),
                    date("EDIT_DATE"), vc("CREATE_NAME", 20), created},
                   {"USE_ID", "ARCHIVE_TYPE_ID"});
    }
    g << attachmentHeader("QX_DARCHIVE_MASTER_FILE_TABLE", "DETAIL_RECORD_ID", "FILE");
    g << attachmentContent("QX_DARCHIVE_DETAIL_FILE_TABLE", "FILE");
    g << attachmentHeader("QX_MARCHIVE_MASTER_PICTURE_TABLE", "ARCHIVE_RECORD_ID", "PICTURE");
    g << attachmentContent("QX_MARCHIVE_DETAIL_PICTURE_TABLE", "PICTURE");
    g << attachmentHeader("QX_DARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID", "PICTURE");
    g << attachmentContent("QX_DARCHIVE_DETAIL_PICTURE_TABLE", "PICTURE");
    {
        Cols c{vc("LEND_ID", 16, true), vc("ARCHIVE_RECORD_ID", 16, true), vc("LEND_NAME", 20), date("LEND_DATE"),
               date("RETURN_LIMIT_DATE"), date("RETURN_DATE"), vc("NOTE", 80)};
        c << audit();
        g << table("QX_ARCHIVE_LEND_TABLE", c, {"LEND_ID", "ARCHIVE_RECORD_ID"});
    }
    {
        Cols c{vc("ARCHIVE_RECORD_ID", 16, true), vc("ARCHIVE_TYPE_ID", 16, true), vc("ARCHIVE_ID", 30, true),
               vc("ARCHIVE_NAME", 180, true)};
        c << generic({}, 50);
        c << vc("STATUS", 8) << vc("VERIFY_NAME", 20) << date("VERIFY_DATE");
        c << audit();
        g << table("QX_ARCHIVE_MASTER_SHOW_TABLE", c, {"ARCHIVE_RECORD_ID"});
    }
    g << byVolumeNumber(indexed(table("QX_ARCHIVE_MASTER_TABLE", masterColumns(), {"ARCHIVE_RECORD_ID"}),
                                {"ARCHIVE_TYPE_ID", "ARCHIVE_RECORD_ID", "ARCHIVE_ID"}));
    g << indexed(table("QX_ARCHIVE_DETAIL_TABLE", detailColumns(), {"DETAIL_RECORD_ID"}),
                 {"ARCHIVE_RECORD_ID", "DETAIL_RECORD_ID", "DETAIL_ARCHIVE_ID"});
    {
        Cols c{vc("LEND_NAME", 20, true)};
        c << audit();
        g << table("QX_LEND_NAME_TABLE", c, {"LEND_NAME"});
    }
    for (int i = 1; i <= 12; ++i)
        g << valueList(QStringLiteral("TEXT_FIELD%1").arg(i));
    // Number 11 stands before 10 here. These tables do not refer to one another, so the order
    // decides only their place in the statement list.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 12})
        g << valueList(QStringLiteral("DETAIL_TEXT_FIELD%1").arg(i));
    g << table("QX_ARCHIVE_NODE_NAME_TABLE", {integer("ORDER_ID", true), vc("NODE_NAME", 100, true), vc("NOTE", 80)},
               {"ORDER_ID", "NODE_NAME"});
    g << table("QX_COMPUTER_ID_TABLE", {vc("COMPUTER_NAME", 40, true), integer("COMPUTER_ID", true)},
               {"COMPUTER_NAME"});
    g << table("SYS_ID_TABLE", {vc("NAME_ID", 40, true), vc("AUTO_ID", 2)}, {"NAME_ID"});
    {
        Cols c{vc("ARCHIVE_TYPE_ID", 16, true), vc("ARCHIVE_TYPE_NAME", 20, true), vc("PRIOR_ID", 16, true),
               integer("ORDER_ID"), vc("NOTE", 40)};
        c << audit();
        g << indexed(table("QX_ARCHIVE_TYPE_TABLE", c, {"ARCHIVE_TYPE_ID"}), {"ARCHIVE_TYPE_ID", "PRIOR_ID"});
    }
    g << table("SYS_COMPANY_TABLE",
               Cols{vc("COMPANY_ID", 6, true), vc("COMPANY_NAME", 40, true), vc("COMPANY_ADDRESS", 50),
                    vc("COMPANY_POSTCODE", 10), vc("COMPANY_PHONE", 20), vc("NOTES", 40)}
                   + audit(),
               {"COMPANY_ID"});
    g << table("SYS_COMPOSE_TABLE", {integer("COMPOSE_ID", true), vc("COMPOSE_NAME", 30, true)}, {"COMPOSE_ID"},
               "PK_SYS_COMPOSE");
    {
        TSchemaTable t = table("SYS_PROGRAM_TABLE",
                               Cols{integer("COMPOSE_ID", true), integer("PROGRAM_ID", true),
                                    vc("PROGRAM_NAME", 30, true)}
                                   + rights(),
                               {"COMPOSE_ID", "PROGRAM_ID"});
        // SYS_COMPOSE_TABLE must stand earlier in the list, since PostgreSQL refuses a reference
        // to a table that does not exist yet.
        t.foreignKeys << TSchemaForeignKey{"FK_SYS_PROGRAM_TABLE_COMPOSE_ID", {"COMPOSE_ID"}, "SYS_COMPOSE_TABLE",
                                           {"COMPOSE_ID"}};
        g << t;
    }
    // The password column holds a salted hash, not the password itself.
    g << table("SYS_USER_TABLE",
               Cols{vc("USE_ID", 6, true), vc("USE_NAME", 20, true), vc("USE_PASSWORD", 255, true),
                    vcDefault("SYS_USER", 2, QStringLiteral("否"), true),
                    vcDefault("STOP_RIGHT", 4, QStringLiteral("有效"), true), vc("NOTE", 30)}
                   + audit(),
               {"USE_ID"});
    {
        TSchemaTable t = table("SYS_RIGHT_TABLE",
                               Cols{vc("USE_ID", 6, true), integer("COMPOSE_ID", true), integer("PROGRAM_ID", true)}
                                   + rights() + Cols{vc("VERIFY_NAME", 20), date("VERIFY_DATE")} + audit(),
                               {"USE_ID", "COMPOSE_ID", "PROGRAM_ID"});
        t.foreignKeys << TSchemaForeignKey{"FK_SYS_RIGHT_TABLE_USE_ID", {"USE_ID"}, "SYS_USER_TABLE", {"USE_ID"}};
        // A program is known by its group and number together, so the reference needs both
        // columns, in the order of the primary key of SYS_PROGRAM_TABLE.
        t.foreignKeys << TSchemaForeignKey{"FK_SYS_RIGHT_TABLE_PROGRAM_ID", {"COMPOSE_ID", "PROGRAM_ID"},
                                           "SYS_PROGRAM_TABLE", {"COMPOSE_ID", "PROGRAM_ID"}};
        g << t;
    }
    for (auto& t : g)
        t.group = 2;
    return g;
}

QList<TSchemaSeedRow> seedRows()
{
    QList<TSchemaSeedRow> out;
    // The two groups come before the programs, whose COMPOSE_ID refers to them.
    out << TSchemaSeedRow{"SYS_COMPOSE_TABLE", {"COMPOSE_ID", "COMPOSE_NAME"}, {1, QStringLiteral("档案管理")}};
    out << TSchemaSeedRow{"SYS_COMPOSE_TABLE", {"COMPOSE_ID", "COMPOSE_NAME"}, {2, QStringLiteral("系统管理")}};
    struct P {
        int compose;
        int program;
        const char* name;
        const char* flags; // ADD, EDIT, DElETE, BROWSE, PRINT, VERIFY, CURRENCY; 1 = "是"
    };
    // Each flag string needs seven characters, one per right in the order noted above. For program
    // 1 of group 1, "1001100" sets ADD, BROWSE and PRINT to "是" and the other four to "否".
    static const P programs[] = {
        {1, 1, "档案类别资料录入编辑", "1001100"}, {1, 2, "档案资料录入编辑管理", "1101111"},
        {1, 3, "档案明细资料查询管理", "0101101"}, {1, 4, "档案借阅记录查询管理", "0101101"},
        {1, 5, "档案借阅管理", "1001100"},         {1, 6, "EXCEL资料导入管理", "1101010"},
        {1, 7, "单位名称录入编辑", "1001000"},     {2, 1, "数据备份管理", "0001000"},
        {2, 2, "过时数据删除", "0001000"},         {2, 3, "数据库连接参数设置", "0001000"},
    };
    const QStringList rightNames{"ADD_RIGHT",   "EDIT_RIGHT",   "DElETE_RIGHT",  "BROWSE_RIGHT",
                                 "PRINT_RIGHT", "VERIFY_RIGHT", "CURRENCY_RIGHT"};
    for (const P& p : programs) {
        TSchemaSeedRow row{"SYS_PROGRAM_TABLE", {"COMPOSE_ID", "PROGRAM_ID", "PROGRAM_NAME"},
                           {p.compose, p.program, QString::fromUtf8(p.name)}};
        // Column and value are added in step, so the row ends with ten of each; the insert binds
        // them by position.
        for (int i = 0; i < rightNames.size(); ++i) {
            row.columns << rightNames[i];
            row.values << (p.flags[i] == '1' ? QStringLiteral("是") : QStringLiteral("否"));
        }
        out << row;
    }
    return out;
}

struct TCatalogue {
    // byName holds positions in this list, so the tables must not be moved or removed once the
    // index is filled.
    QList<TSchemaTable> tables;
    QList<TSchemaSeedRow> seeds;
    QHash<QString, int> byName; // upper-cased name -> index
};

const TCatalogue& catalogue()
{
    // The language runs this initializer once, even when several threads arrive together. Nothing
    // changes the catalogue later, so the pointers that the look-ups return stay valid while the
    // program runs.
    static const TCatalogue cat = [] {
        TCatalogue c;
        c.tables = firstGroup() + secondGroup();
        c.seeds = seedRows();
        for (int i = 0; i < c.tables.size(); ++i)
            c.byName.insert(c.tables[i].name.toUpper(), i);
        return c;
    }();
    return cat;
}

// The index counts from 0 through the whole statement list, both groups and the seed rows
// together. -1 matches no statement, so building runs normally until an index is set.
std::atomic<int> injectedFailure{-1};

QString quoteLiteral(const QString& text)
{
    // Doubling the quote keeps it inside the literal: it's becomes 'it''s'. Defaults need this
    // because a CREATE TABLE statement takes no bound values.
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

} // namespace

// ---- Lookup --------------------------------------------------------------

const TSchemaColumn* TSchemaTable::Column(const QString& columnName) const
{
    // Case is ignored, as the databases do with unquoted names, so "DELETE_RIGHT" finds the column
    // spelt "DElETE_RIGHT".
    for (const TSchemaColumn& c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList TSchemaTable::ColumnNames() const
{
    QStringList out;
    for (const TSchemaColumn& c : columns)
        out << c.name;
    return out;
}

const QList<TSchemaTable>& SchemaTables() { return catalogue().tables; }
const QList<TSchemaSeedRow>& SchemaSeedRows() { return catalogue().seeds; }

const TSchemaTable* FindSchemaTable(const QString& tableName)
{
    const TCatalogue& c = catalogue();
    // The key is trimmed and upper-cased in the same way as the stored names, so " sys_user_table
    // " is found. The value found is a position in the table list.
    const auto it = c.byName.constFind(tableName.trimmed().toUpper());
    return it == c.byName.constEnd() ? nullptr : &c.tables[*it];
}

const TSchemaColumn* FindSchemaColumn(const QString& tableName, const QString& columnName)
{
    const TSchemaTable* t = FindSchemaTable(tableName);
    return t ? t->Column(columnName.trimmed()) : nullptr;
}

bool IsSchemaTable(const QString& tableName) { return FindSchemaTable(tableName) != nullptr; }

bool IsSchemaColumn(const QString& tableName, const QString& columnName)
{
    return FindSchemaColumn(tableName, columnName) != nullptr;
}

int SchemaColumnWidth(const QString& tableName, const QString& columnName)
{
    // Three kinds of answer: -1 for an unknown table or column, 0 for a column that is not text,
    // otherwise the width in bytes.
    const TSchemaColumn* c = FindSchemaColumn(tableName, columnName);
    if (!c)
        return -1;
    return c->type == TColumnType::VarChar ? c->width : 0;
}

bool FitsSchemaColumn(const QString& tableName, const QString& columnName, const QString& text)
{
    const int width = SchemaColumnWidth(tableName, columnName);
    // Unknown and non-text columns have no limit to test, so any text fits them. For USE_NAME with
    // width 20, ten Chinese characters take 20 bytes and fit, while eleven take 22 and do not.
    return width <= 0 || GbkByteLength(text) <= width;
}

QString SchemaTableName(const QString& tableName)
{
    // Answers with the schema's own spelling rather than the caller's text, and with an empty one
    // for an unknown name, which callers must test before building SQL from it.
    const TSchemaTable* t = FindSchemaTable(tableName);
    return t ? t->name : QString();
}

QString SchemaColumnName(const QString& tableName, const QString& columnName)
{
    const TSchemaColumn* c = FindSchemaColumn(tableName, columnName);
    return c ? c->name : QString();
}

// ---- DDL -----------------------------------------------------------------

QString HeldValueCondition(const QString& name, const TSchemaColumn* column, const QVariant& value,
                           const TDialect& dialect, QVariantList& values)
{
    // Comparing with "= NULL" matches no row, so a null value needs IS NULL. That form has no mark
    // and adds nothing to values; the other two add exactly one, which keeps marks and values in
    // step when several conditions are joined.
    if (!value.isValid() || value.isNull())
        return name + QStringLiteral(" IS NULL");
    values << value;
    // The cast brings the bound value to the column's own precision and scale before comparing, so
    // for NUMERIC(20,4) a value of 12.34567 is compared as 12.3457. Without a known column the
    // plain comparison is used.
    if (column && column->type == TColumnType::Numeric && dialect.IsPostgres())
        return name + QStringLiteral(" = CAST(? AS ") + SchemaColumnTypeSql(*column, dialect) + QStringLiteral(")");
    return name + QStringLiteral(" = ?");
}

QString SchemaColumnTypeSql(const TSchemaColumn& column, const TDialect& dialect)
{
    switch (column.type) {
    case TColumnType::VarChar:
        return QStringLiteral("VARCHAR(%1)").arg(column.width);
    case TColumnType::Integer:
        return QStringLiteral("INTEGER");
    case TColumnType::Numeric:
        return QStringLiteral("NUMERIC(%1,%2)").arg(column.width).arg(column.scale);
    case TColumnType::Date:
        // SQLite has no date type of its own, so dates are kept there as text.
        return dialect.IsPostgres() ? QStringLiteral("DATE") : QStringLiteral("TEXT");
    case TColumnType::Blob:
        return dialect.IsPostgres() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    }
    return {};
}

QString SchemaCreateTableSql(const TSchemaTable& table, const TDialect& dialect)
{
    QStringList parts;
    for (const TSchemaColumn& c : table.columns) {
        QString line = c.name + QLatin1Char(' ') + SchemaColumnTypeSql(c, dialect);
        line += c.notNull ? QLatin1String(" NOT NULL") : QLatin1String(" NULL");
        // The date default is an SQL expression and goes in unquoted, whereas a text default
        // becomes a literal. The date wins if both are set, and an empty defaultText means no
        // default at all.
        if (c.defaultToday)
            line += QLatin1String(" DEFAULT ") + dialect.CurrentDateExpr();
        else if (!c.defaultText.isEmpty())
            line += QLatin1String(" DEFAULT ") + quoteLiteral(c.defaultText);
        parts << line;
    }
    // Written as a table constraint because many keys span several columns; it also gives the key
    // its name.
    parts << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(table.primaryKeyName, table.primaryKey.join(", "));
    for (const TSchemaForeignKey& fk : table.foreignKeys)
        parts << QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)")
                     .arg(fk.name, fk.columns.join(", "), fk.refTable, fk.refColumns.join(", "));
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(table.name, parts.join(QStringLiteral(",\n  ")));
}

QString SchemaCreateIndexSql(const TSchemaTable& table, const TSchemaIndex& index, const TDialect& dialect)
{
    // Works on a copy, so the schema keeps the bare names. In a text-order index on ARCHIVE_ID,
    // ARCHIVE_RECORD_ID and ARCHIVE_TYPE_ID, the first two get the collation and the type gets the
    // binary form; a query must compare and sort in the same way for the index to serve it.
    QStringList columns = index.columns;
    // The type is compared by its code points everywhere (a subtree is a range of them).
    for (QString& c : columns)
        if (c.compare(QLatin1String("ARCHIVE_TYPE_ID"), Qt::CaseInsensitive) == 0)
            c = dialect.BinaryText(c);
        else if (index.textOrder)
            c += TextOrderCollation(dialect);
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(index.name, table.name, columns.join(", "));
}

QString SchemaInsertSql(const TSchemaSeedRow& row)
{
    // One mark per column, so the row's values must be as many as its columns and in the same
    // order.
    QStringList marks;
    for (int i = 0; i < row.columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(row.table, row.columns.join(", "), marks.join(", "));
}

QList<TSchemaStatement> SchemaStatements(const TDialect& dialect)
{
    // Each table is followed directly by its indexes, and the seed rows come last, when their
    // tables exist. They are given group 2 because that is where SYS_COMPOSE_TABLE and
    // SYS_PROGRAM_TABLE are; moving those tables would mean changing the number too.
    QList<TSchemaStatement> out;
    for (const TSchemaTable& t : SchemaTables()) {
        out << TSchemaStatement{TSchemaStatement::CreateTable, t.group, t.name, SchemaCreateTableSql(t, dialect), {}};
        for (const TSchemaIndex& i : t.indexes)
            out << TSchemaStatement{TSchemaStatement::CreateIndex, t.group, i.name, SchemaCreateIndexSql(t, i, dialect), {}};
    }
    for (const TSchemaSeedRow& r : SchemaSeedRows())
        out << TSchemaStatement{TSchemaStatement::InsertSeed, 2, r.table, SchemaInsertSql(r), r.values};
    return out;
}

// ---- Building ------------------------------------------------------------

void SetInjectedSchemaFailure(int statementIndex) { injectedFailure = statementIndex; }
int InjectedSchemaFailure() { return injectedFailure; }

bool RunSchemaGroup(const QString& connectionName, int group, QString* error)
{
    // The false argument keeps Qt from opening a closed connection by itself. No transaction is
    // begun here, so after a failure the statements already run are left to the caller's scope.
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen()) {
        if (error)
            *error = QStringLiteral("connection %1 is not open").arg(connectionName);
        return false;
    }
    const QList<TSchemaStatement> all = SchemaStatements(TDialect::ForDriver(db.driverName()));
    // Walks the full list and skips the other group, so i stays the position in the whole list, as
    // the injected index expects.
    for (int i = 0; i < all.size(); ++i) {
        const TSchemaStatement& s = all[i];
        if (s.group != group)
            continue;
        // An injected failure still goes to the database, so that a real
        // refusal takes the same road (a PostgreSQL transaction is aborted by it).
        const QString sql = i == injectedFailure ? QStringLiteral("SELECT * FROM QX_INJECTED_FAILURE_NO_TABLE") : s.sql;
        try {
            ExecStatement(connectionName, sql, s.values); // without values not prepared: PostgreSQL cannot prepare DDL
        } catch (const EDBEngineError& e) {
            if (error)
                *error = QStringLiteral("%1 (%2): %3").arg(s.objectName).arg(i + 1).arg(e.Error().text());
            return false;
        }
    }
    return true;
}

bool CreateSchemaOnConnection(const QString& connectionName, QString* error, int* failedGroup)
{
    // Stays 0 when the failure belongs to neither group, such as a closed connection or an error
    // raised by the transaction scope itself.
    if (failedGroup)
        *failedGroup = 0;
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen()) {
        if (error)
            *error = QStringLiteral("connection %1 is not open").arg(connectionName);
        return false;
    }
    try {
        // Both groups share one scope, and Commit is reached only after both have succeeded, so a
        // failure in group 2 leaves the tables of group 1 uncommitted too.
        TTransactionScope scope(connectionName);
        for (int group : {1, 2}) {
            if (!RunSchemaGroup(connectionName, group, error)) {
                if (failedGroup)
                    *failedGroup = group;
                return false;
            }
        }
        // Inside the try because an EDBEngineError from the scope must also end as false with a
        // message; RunSchemaGroup already turns those of its own statements into its return value.
        scope.Commit();
    } catch (const EDBEngineError& e) {
        if (error)
            *error = e.Message();
        return false;
    }
    return true;
}
