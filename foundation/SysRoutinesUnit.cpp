/*
 * Serves switches, archive type ids, program names, stored pictures and pick lists from the system
 * tables, by statements run on QXDatabaseName with their values bound. Conditions travel as
 * TSqlFragment, SQL text together with its values, so a caller can append them to a statement of
 * its own. Type conditions meet in typeIdRange, which turns a type and its subtree into a range of
 * ids. The windows are std::function objects kept in function-local statics; the forms must
 * install them first, and while one is empty the routine that needs it returns without opening
 * anything.
 */
#include "SysRoutinesUnit.h"
#include "DialectUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXExceptions.h"
#include "TransactionScopeUnit.h"
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace {

// Returned by reference, so the setter assigns the same object the caller later tests and runs.
// Being local, it is built on first use, and a setter may run even during another unit's static
// initialisation. The two accessors below work alike.
TStoredPictureViewer& pictureViewer()
{
    static TStoredPictureViewer viewer;
    return viewer;
}

TLendStatusDialog& lendStatusDialog()
{
    static TLendStatusDialog dialog;
    return dialog;
}

TValuePickDialog& valuePickDialog()
{
    static TValuePickDialog dialog;
    return dialog;
}

const QString selectSwitchSql = QStringLiteral("SELECT AUTO_ID FROM SYS_ID_TABLE WHERE NAME_ID = ?");
// GetProgramName and RenameProgram share this text, so both look at the same row. The group id is
// bound first, then the program id.
const QString selectProgramNameSql =
    QStringLiteral("SELECT PROGRAM_NAME FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = ? AND PROGRAM_ID = ?");

} // namespace

// ---- Switches ------------------------------------------------------------

bool IsAutoNumberOn(const QString& switchName)
{
    // The comparison is exact: any other text, even "是" with a blank after it, counts as off.
    return ReadSwitchValue(switchName) == QStringLiteral("是");
}

QString ReadSwitchValue(const QString& switchName)
{
    return QueryTextValue(QXDatabaseName, selectSwitchSql, {switchName});
}

void SetAutoNumberSwitch(const QString& switchName, const QString& value)
{
    // The result is dropped, so a caller that must know whether the value was stored uses
    // SetAutoNumberSwitches.
    SetAutoNumberSwitches({{switchName, value}});
}

// Each pair is looked up when its turn comes, so a name given twice finds the row its first pair
// made and the later value stays. NumberingMode is not touched here; LoadNumberingMode has to run
// again after its switch changes.
bool SetAutoNumberSwitches(const QList<QPair<QString, QString>>& switches)
{
    bool ok = true;
    try {
        // The scope lives inside the try block, so on an exception it is destroyed before the
        // handler runs and before the warning waits for the user.
        TTransactionScope scope;
        for (const auto& [switchName, value] : switches) {
            const double count =
                QueryNumberValue(QXDatabaseName, QStringLiteral("SELECT COUNT(AUTO_ID) FROM SYS_ID_TABLE WHERE NAME_ID = ?"),
                                 {switchName});
            // The two statements bind in opposite order: value then name for the update, name then
            // value for the insert.
            if (count > 0)
                ExecStatement(QXDatabaseName, QStringLiteral("UPDATE SYS_ID_TABLE SET AUTO_ID = ? WHERE NAME_ID = ?"),
                              {value, switchName});
            else
                ExecStatement(QXDatabaseName, QStringLiteral("INSERT INTO SYS_ID_TABLE(NAME_ID,AUTO_ID) VALUES(?,?)"),
                              {switchName, value});
        }
        // Committing inside the try block lets an EDBEngineError from the commit be reported like
        // one from a failed write.
        scope.Commit();
    } catch (const EDBEngineError&) {
        // Only EDBEngineError ends here; an exception of another kind passes on to the caller
        // without the warning.
        ok = false;
    }
    if (!ok)
        ShowWarning(QStringLiteral("参数保存过程发生错误"));
    return ok;
}

void LoadNumberingMode()
{
    const QString text = ReadSwitchValue(SwitchNumberingMode);
    // lround takes halves away from zero, so a value of 1.5 gives mode 2.
    NumberingMode = text.isEmpty() ? 0 : int(std::lround(MoneyTextToFloat(text)));
}

// ---- Archive types -------------------------------------------------------

QString TypeIdUpperBound(const QString& prefix)
{
    // Whole code points are needed here: in UTF-16 a character above U+FFFF is two units, and
    // raising one of them alone would not give the next character.
    QList<uint> points = prefix.toUcs4();
    // Raises the last character that can be raised and drops those after it. "001" gives "002",
    // and an "A" followed by U+10FFFF gives "B", since nothing can follow U+10FFFF itself.
    while (!points.isEmpty()) {
        uint& last = points.last();
        if (last < 0x10FFFF) {
            // The next code point, stepping over the surrogates, which are no characters.
            last = last == 0xD7FF ? 0xE000 : last + 1;
            return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
        }
        points.removeLast();
    }
    return QString();
}

namespace {

// column is put as it is before each comparison.
TSqlFragment typeIdRange(const QString& column, const QString& typeId, int depth)
{
    // Each level adds three characters: depth 0 expects 3, depth 1 expects 6. The id is counted in
    // code points, as TypeIdUpperBound does.
    const int length = 3 * (depth + 1);
    const int idLength = int(typeId.toUcs4().size());
    // The ids that begin with the type's id are one range in code-point order,
    // which the type index serves; an id shorter than the depth asks for
    // itself alone, a longer one for nothing (an empty range).
    if (idLength < length)
        return TSqlFragment(QLatin1Char(' ') + column + QStringLiteral(" = ?"), {typeId});
    // With depth 0 and the id "001002", 6 is more than 3. Both bounds are then the same value,
    // which no id can meet.
    if (idLength > length)
        return TSqlFragment(QLatin1Char(' ') + column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ?"),
                            {typeId, typeId});
    // For "001" at depth 0 this gives ids from "001" up to but not including "002", so "001" and
    // "001002" are in and "002" is out.
    const QString upper = TypeIdUpperBound(typeId);
    if (upper.isEmpty())
        return TSqlFragment(QLatin1Char(' ') + column + QStringLiteral(" >= ?"), {typeId});
    return TSqlFragment(QLatin1Char(' ') + column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ?"),
                        {typeId, upper});
}

QString typeColumn(const QString& alias)
{
    return alias.isEmpty() ? QStringLiteral("ARCHIVE_TYPE_ID") : alias + QStringLiteral(".ARCHIVE_TYPE_ID");
}

} // namespace

TSqlFragment BuildTypeIdCondition(const QString& typeId, int depth, const QString& alias, const QString& connection)
{
    // The bounds are reckoned in code-point order, so the column is passed through the dialect's
    // BinaryText; a language-dependent order could place ids of the subtree outside the range.
    const TDialect dialect = TDialect::ForConnection(connection.isEmpty() ? QXDatabaseName : connection);
    return typeIdRange(dialect.BinaryText(typeColumn(alias)), typeId, depth);
}

TSqlFragment BuildSubtreeListCondition(const QString& table, const QString& typeId, int depth, const QString& alias)
{
    // Built first because it is the answer on every way out but the last. Both forms select the
    // same subtree and differ only in how SQLite reaches it.
    const TSqlFragment indexed = BuildTypeIdCondition(typeId, depth, alias);
    if (!TDialect::ForConnection(QXDatabaseName).IsSQLite() || table.isEmpty())
        return indexed;
    // SQLite keeps no statistics of the ranges and always takes the type index,
    // sorting the whole subtree for its first screen. Counted up to a bound
    // (cheap, on the index alone): a large subtree is listed along the order's
    // index and added up by a scan, as the type index would not help there.
    const TSqlFragment probe = TSqlFragment(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM ") + table
                                                + QStringLiteral(" WHERE"))
        + typeIdRange(QStringLiteral("ARCHIVE_TYPE_ID"), typeId, depth)
        + TSqlFragment(QStringLiteral(" LIMIT %1) QX_PROBE").arg(LargeSubtreeRows));
    double rows = 0;
    try {
        rows = QueryNumberValue(QXDatabaseName, probe.Sql, probe.Values);
    } catch (const std::exception&) {
        // The probe only chooses between two equivalent conditions, so its failure costs speed at
        // most and need not stop the list.
        return indexed;
    }
    // The LIMIT inside the probe stops the count at LargeSubtreeRows: 19999 rows keep the index,
    // while 20000 or more all count as 20000 and go on to the scan.
    if (rows < LargeSubtreeRows)
        return indexed;
    // The unary plus leaves the value as it is but makes the term an expression, and SQLite does
    // not use a column's index for that.
    return typeIdRange(QLatin1Char('+') + typeColumn(alias), typeId, depth);
}

TSqlFragment BuildTypeIdConditionFor(const QString& typeId, const QString& alias)
{
    // 6 characters give depth 1. Lengths that are no multiple of three are rounded: 5 gives depth
    // 1 and a comparison for equality, 4 gives depth 0 and so the empty range.
    const int depth = int(std::lround(typeId.toUcs4().size() / 3.0)) - 1;
    return BuildTypeIdCondition(typeId, depth, alias);
}

QString GetArchiveTypePath(const QString& typeId)
{
    QStringList names; // top level first
    QString id = typeId;
    bool missingParent = false;
    bool reachedRoot = false;
    // Climbs from the type to its parent, one row a turn, and puts each name in front. The climb
    // ends at the row whose parent is RootTypeId, so the root's own name is not in the path.
    for (int level = 0; level < MaxTypeLevels; ++level) {
        const QVariant row = QueryValues(
            QXDatabaseName,
            QStringLiteral("SELECT PRIOR_ID,ARCHIVE_TYPE_NAME FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?"),
            {id});
        // No row on the first turn means the type itself is unknown; on a later turn it means a
        // parent is missing, and the names found so far are kept.
        if (row.isNull()) {
            if (level == 0)
                return QString();
            missingParent = true;
            break;
        }
        const QVariantList fields = row.toList();
        const QString prior = VariantToText(fields.value(0));
        names.prepend(VariantToText(fields.value(1)));
        if (prior == RootTypeId) {
            reachedRoot = true;
            break;
        }
        id = prior;
    }
    // Only a climb that used up its turns is reported. A missing parent shows in the path alone:
    // names "a" and "b" then give " a b".
    if (!reachedRoot && !missingParent)
        ShowWarning(QStringLiteral("档案类别") + typeId + QStringLiteral("的上级类别关系有误（超过四级或循环引用），类别路径不完整"));
    QString path = names.join(QLatin1Char(' '));
    if (missingParent)
        path.prepend(QLatin1Char(' '));
    return path;
}

QString GetTypeIdPrefix(const QString& typeId)
{
    return typeId.left(3);
}

// ---- Program names -------------------------------------------------------

QString GetProgramName(int groupId, int programId, const QString& marker)
{
    QString name = QueryTextValue(QXDatabaseName, selectProgramNameSql, {groupId, programId});
    // An empty marker must be left out, since indexOf finds it at 0 and the whole name would be
    // cut away.
    if (!name.isEmpty() && !marker.isEmpty()) {
        const int at = name.indexOf(marker);
        if (at >= 0)
            name.truncate(at);
    }
    return name;
}

bool RenameProgram(const QString& newName, int groupId, int programId, const QString& suffix)
{
    const QString fullName = newName + suffix;
    // GBK takes two bytes for a Chinese character and one for an ASCII character, so 15 Chinese
    // characters fit and 16 do not. The suffix counts too.
    if (GbkByteLength(fullName) > ProgramNameWidth)
        return false;
    // An UPDATE that meets no row still succeeds as a statement, so the row has to be looked for
    // first.
    if (QueryTextValue(QXDatabaseName, selectProgramNameSql, {groupId, programId}).isEmpty())
        return false;
    return ExecSqlOnDatabase(QXDatabaseName,
                             QStringLiteral("UPDATE SYS_PROGRAM_TABLE SET PROGRAM_NAME = ? "
                                            "WHERE COMPOSE_ID = ? AND PROGRAM_ID = ?"),
                             {fullName, groupId, programId});
}

// ---- Stored pictures -----------------------------------------------------

void SetStoredPictureViewer(TStoredPictureViewer viewer)
{
    pictureViewer() = std::move(viewer);
}

void ShowStoredPicture(const QString& caption, const QString& fileName, const TSqlFragment& statement)
{
    QByteArray picture;
    {
        // The query ends with this block, after the bytes are taken out, so it is not open while
        // the modal viewer is. Only the first row is read, and a result without the column ends in
        // the warning below.
        QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, statement.Sql, statement.Values);
        if (q.next()) {
            const int field = q.record().indexOf(QStringLiteral("PICTURE_SAVE_NAME"));
            if (field >= 0)
                picture = q.value(field).toByteArray();
        }
    }
    if (picture.isEmpty()) {
        ShowWarning(QStringLiteral("没有图片"));
        return;
    }
    // The extension comes from the name alone, without looking at the file: "a.b.jpg" gives
    // ".JPG", and a name without a suffix gives "".
    const QString suffix = QFileInfo(fileName).suffix();
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toUpper();
    if (pictureViewer())
        pictureViewer()(caption, extension, picture);
}

// ---- Lending status ------------------------------------------------------

void SetLendStatusDialog(TLendStatusDialog dialog)
{
    lendStatusDialog() = std::move(dialog);
}

void PickLendStatusFilter(QString& status, QString& condition)
{
    if (!lendStatusDialog())
        return;
    // The choice goes into a local first, so a cancelled dialog cannot alter the caller's status.
    QString chosen;
    if (!lendStatusDialog()(chosen))
        return;
    // A row without a return date is still out. Any other chosen text changes status but leaves
    // condition as it was.
    if (chosen == LendStatusOut)
        condition = QStringLiteral(" (RETURN_DATE IS NULL)@");
    else if (chosen == LendStatusReturned)
        condition = QStringLiteral(" (NOT(RETURN_DATE IS NULL))@");
    status = chosen;
}

// ---- Value pick lists ----------------------------------------------------

void SetValuePickDialog(TValuePickDialog dialog)
{
    valuePickDialog() = std::move(dialog);
}

// The type id is compared whole, so the caller passes a top-level id, such as GetTypeIdPrefix
// gives.
TSqlFragment ValueListStatement(bool detail, int fieldNumber, const QString& typeId, const QString& typed)
{
    // The number becomes part of a column and a table name, which cannot be bound as values, so it
    // is checked before any SQL is built.
    if (fieldNumber < 1 || fieldNumber > 12)
        throw Exception(QStringLiteral("没有第%1个文本字段").arg(fieldNumber));
    // Field 3 with detail set gives DETAIL_TEXT_FIELD3 in QX_DETAIL_TEXT_FIELD3_TABLE.
    const QString column = (detail ? QStringLiteral("DETAIL_TEXT_FIELD") : QStringLiteral("TEXT_FIELD"))
                           + QString::number(fieldNumber);
    const QString table = QStringLiteral("QX_") + column + QStringLiteral("_TABLE");
    // PostgreSQL would take a backslash in the typed text as an escape character.
    const QString escape =
        TDialect::ForConnection(QXDatabaseName).IsPostgres() ? QStringLiteral(" ESCAPE ''") : QString();
    return TSqlFragment(QStringLiteral("SELECT %1 FROM %2 WHERE ARCHIVE_TYPE_ID = ? "
                                       "AND UPPER(%1) LIKE UPPER(?)%3 ORDER BY %1")
                            .arg(column, table, escape),
                        {typeId, QLatin1Char('%') + typed + QLatin1Char('%')});
}

QStringList ValueListMatches(bool detail, int fieldNumber, const QString& typeId, const QString& typed)
{
    const TSqlFragment statement = ValueListStatement(detail, fieldNumber, typeId, typed);
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, statement.Sql, statement.Values);
    QStringList values;
    while (q.next())
        values << VariantToText(q.value(0));
    return values;
}

void PickTextFieldValue(bool detail, int fieldNumber, QString& value, QString& picked, const QString& caption,
                        const QString& typeId)
{
    // Built from the same value as the list below, so the statement handed to the dialog and the
    // values shown agree; value must not change before both are made.
    const TSqlFragment statement = ValueListStatement(detail, fieldNumber, typeId, value);
    const QStringList values = ValueListMatches(detail, fieldNumber, typeId, value);
    // Tested before the dialog is, so the warning appears even when none is installed.
    if (values.isEmpty()) {
        ShowWarning(QStringLiteral("不能找到符合查找条件的") + caption);
        return;
    }
    if (!valuePickDialog())
        return;
    const int chosen = valuePickDialog()(TValuePickRequest{caption, values, statement, DefaultEditColorBgr});
    if (chosen < 0 || chosen >= values.size())
        return;
    picked = QStringLiteral("0");
    value = values.at(chosen);
}

// Gives each text field a function of its own with one common signature, which must stay equal to
// the declarations in the header.
#define QX_PICK_MEMBER(name, detail, n)                                                                    \
    void name(QString& value, QString& picked, const QString& caption, const QString& typeId)          \
    {                                                                                                  \
        PickTextFieldValue(detail, n, value, picked, caption, typeId);                                 \
    }

QX_PICK_MEMBER(PickTextField1Value, false, 1)
QX_PICK_MEMBER(PickTextField2Value, false, 2)
QX_PICK_MEMBER(PickTextField3Value, false, 3)
QX_PICK_MEMBER(PickTextField4Value, false, 4)
QX_PICK_MEMBER(PickTextField5Value, false, 5)
QX_PICK_MEMBER(PickTextField6Value, false, 6)
QX_PICK_MEMBER(PickTextField7Value, false, 7)
QX_PICK_MEMBER(PickTextField8Value, false, 8)
QX_PICK_MEMBER(PickTextField9Value, false, 9)
QX_PICK_MEMBER(PickTextField10Value, false, 10)
QX_PICK_MEMBER(PickTextField11Value, false, 11)
QX_PICK_MEMBER(PickTextField12Value, false, 12)
QX_PICK_MEMBER(PickDetailTextField1Value, true, 1)
QX_PICK_MEMBER(PickDetailTextField2Value, true, 2)
QX_PICK_MEMBER(PickDetailTextField3Value, true, 3)
QX_PICK_MEMBER(PickDetailTextField4Value, true, 4)
QX_PICK_MEMBER(PickDetailTextField5Value, true, 5)
QX_PICK_MEMBER(PickDetailTextField6Value, true, 6)
QX_PICK_MEMBER(PickDetailTextField7Value, true, 7)
QX_PICK_MEMBER(PickDetailTextField8Value, true, 8)
QX_PICK_MEMBER(PickDetailTextField9Value, true, 9)
QX_PICK_MEMBER(PickDetailTextField10Value, true, 10)
QX_PICK_MEMBER(PickDetailTextField11Value, true, 11)
QX_PICK_MEMBER(PickDetailTextField12Value, true, 12)

#undef QX_PICK_MEMBER
