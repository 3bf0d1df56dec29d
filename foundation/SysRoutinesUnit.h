#pragma once
// Shared routines of the administration module: the system switches of
// SYS_ID_TABLE and the numbering mode, the conditions and texts that follow
// from the shape of archive type ids, program names, stored pictures, the
// lending status choice and the value pick lists of the find dialogs.
//
// The dialogs these routines open live in the forms library; it installs them
// here through the Set...Dialog functions, so the foundation needs no forms.
#include "SqlFragmentUnit.h"
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

// ---- Switches ------------------------------------------------------------

inline const QString SwitchArchiveNumber = QStringLiteral("档案编号");
inline const QString SwitchDetailNumber = QStringLiteral("档案明细编号");
inline const QString SwitchLendNumber = QStringLiteral("档案借阅编号");
inline const QString SwitchOverdueReminder = QStringLiteral("过期未还提醒");
inline const QString SwitchNumberingMode = QStringLiteral("分类编号");
inline const QString SwitchFullPagePrint = QStringLiteral("整页打印");

// True only when the switch's row holds "是"; a missing row is false. Read errors raise.
bool IsAutoNumberOn(const QString& switchName);
// The switch's value, "" when it has no row.
QString ReadSwitchValue(const QString& switchName);
// Updates the row, or inserts it when there is none; a failure shows "参数保存过程发生错误".
void SetAutoNumberSwitch(const QString& switchName, const QString& value);
// Several switches (name, value) in one transaction: all stored, or none and
// "参数保存过程发生错误" once. True when stored.
bool SetAutoNumberSwitches(const QList<QPair<QString, QString>>& switches);
// NumberingMode := the stored "分类编号" (0 when empty or not a number).
void LoadNumberingMode();

// ---- Archive types -------------------------------------------------------

inline const QString RootTypeId = QStringLiteral("G001");
// The tree holds at most this many levels below the root.
inline constexpr int MaxTypeLevels = 4;

// True for the type and every type below it: the first 3 x (depth + 1)
// characters of ARCHIVE_TYPE_ID equal the id. Depth 0 is a top-level type.
// The alias, when given, is put before the column ("B" -> B.ARCHIVE_TYPE_ID).
// It is a range of ids compared by code point, so the type index serves it.
// The SQL is that of the connection's database (the program's one when none is named).
TSqlFragment BuildTypeIdCondition(const QString& typeId, int depth, const QString& alias = {},
                                  const QString& connection = {});
// The condition a list of the subtree is opened with (its footers too), the
// column in the table. On SQLite a subtree of at least LargeSubtreeRows rows
// is compared without the type index (see the .cpp); elsewhere it is the one above.
inline constexpr int LargeSubtreeRows = 20000;
TSqlFragment BuildSubtreeListCondition(const QString& table, const QString& typeId, int depth,
                                       const QString& alias = {});
// The same with the depth taken from the id's length.
TSqlFragment BuildTypeIdConditionFor(const QString& typeId, const QString& alias = {});
// The least text above every text that begins with the prefix, in code-point
// order; "" when there is none (every character the highest).
QString TypeIdUpperBound(const QString& prefix);

// The names of the type and its ancestors from the top level down, joined by
// blanks; "" for an id without row; a missing parent leaves an empty prefix
// (the text then begins with a blank). A chain that does not reach the root
// within MaxTypeLevels rows (a cycle) is reported and cut there.
QString GetArchiveTypePath(const QString& typeId);
// The id of the type's top-level type: its first three characters.
QString GetTypeIdPrefix(const QString& typeId);

// ---- Program names -------------------------------------------------------

// PROGRAM_NAME is declared VARCHAR(30) and counted in GBK bytes.
inline constexpr int ProgramNameWidth = 30;

// The program's name, cut before the first occurrence of the marker; "" without row.
QString GetProgramName(int groupId, int programId, const QString& marker);
// Sets the program's name to newName + suffix. False without writing when the
// row is missing or has no name, or when the name would not fit ProgramNameWidth;
// false when the update fails. Shows nothing.
bool RenameProgram(const QString& newName, int groupId, int programId, const QString& suffix);

// ---- Stored pictures -----------------------------------------------------

// Shows the picture viewer modally: caption, ".BMP"/".JPG"/".JPEG" style extension, the bytes.
using TStoredPictureViewer =
    std::function<void(const QString& caption, const QString& extension, const QByteArray& picture)>;
void SetStoredPictureViewer(TStoredPictureViewer viewer);

// Opens the statement (it must give PICTURE_SAVE_NAME) and shows the blob in
// the viewer; "没有图片" when there is no row or the blob is empty.
void ShowStoredPicture(const QString& caption, const QString& fileName, const TSqlFragment& statement);

// ---- Lending status ------------------------------------------------------

inline const QString LendStatusReturned = QStringLiteral("已归还");
inline const QString LendStatusOut = QStringLiteral("未归还");

// Shows "状态选择窗口" modally; true on OK with the chosen text.
using TLendStatusDialog = std::function<bool(QString& chosen)>;
void SetLendStatusDialog(TLendStatusDialog dialog);

// On OK: status := the chosen text, condition := the ready condition with its
// trailing "@" marker. On cancel both stay as they were.
void PickLendStatusFilter(QString& status, QString& condition);

// ---- Value pick lists ----------------------------------------------------

struct TValuePickRequest {
    QString ColumnCaption;  // the display label of the list's one column
    QStringList Values;     // what the statement gives, in its order
    TSqlFragment Statement; // the list's statement with its bound values
    unsigned int GridColorBgr = 0; // the list's background, as a BGR value
};
// Shows "数据选择窗口" modally; the chosen row's index, or -1 when cancelled.
using TValuePickDialog = std::function<int(const TValuePickRequest& request)>;
void SetValuePickDialog(TValuePickDialog dialog);

// The values of one text column's value list (1..12; documents when detail) for
// the top-level type that contain the typed text, in ascending order. A "%" or
// "_" typed acts as a wildcard; letters match without regard to case.
QStringList ValueListMatches(bool detail, int fieldNumber, const QString& typeId, const QString& typed);
TSqlFragment ValueListStatement(bool detail, int fieldNumber, const QString& typeId, const QString& typed);

// The pick list of one text column: on a pick value := the chosen value and
// picked := "0"; on cancel nothing changes; no match warns
// "不能找到符合查找条件的" + caption.
void PickTextFieldValue(bool detail, int fieldNumber, QString& value, QString& picked, const QString& caption,
                        const QString& typeId);

void PickTextField1Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickTextField2Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickTextField3Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickTextField4Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickTextField5Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickTextField6Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickTextField7Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickTextField8Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickTextField9Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickTextField10Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickTextField11Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickTextField12Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickDetailTextField1Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickDetailTextField2Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickDetailTextField3Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickDetailTextField4Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickDetailTextField5Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickDetailTextField6Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickDetailTextField7Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickDetailTextField8Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickDetailTextField9Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickDetailTextField10Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickDetailTextField11Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
void PickDetailTextField12Value(QString& value, QString& picked, const QString& caption, const QString& typeId);
