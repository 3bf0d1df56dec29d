#pragma once
// The rules shared by the two find dialogs: which input a field's find code
// offers, the checks of an added condition, the condition it builds and the
// readable line shown for it. A condition is a fragment: SQL text with "?"
// placeholders and its values. Typed and picked values are always bound;
// column and table names come from the column definitions and must name
// columns of the schema catalogue.
#include "DialectUnit.h"
#include "QXFunRecords.h"
#include "QXTypes.h"
#include "SqlFragmentUnit.h"
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QFont;
class QWidget;

// The multi-condition dialog and the single-condition dialog differ in a few rules.
enum class TFindRules { Multi, Simple };

// The five relations in list order: "Like" 相似, "=" 等于, "<>" 不等于, "<=" 小于等于, ">=" 大于等于.
TFindConnectTypeNameArray FindConnectNames();
inline const QString FindLikeCaption = QStringLiteral("相似");
inline const QString FindEqualCaption = QStringLiteral("等于");
// The SQL word of the (last) relation with this caption; "" when none has it.
QString FindRelationOperator(const TFindConnectTypeNameArray& relations, const QString& caption);

enum class TFindInput { None, Text, YearMonth, Picker, Choice };
enum class TFindPick { None, Date, Popup };
enum class TFindColour { Normal, Red, Blue };
// The input that a failed check sends the focus to.
enum class TFindFocus { None, Field, Relation, Text, Year, Month, Picker, Choice };

// What choosing a field sets up in the dialog.
struct TFindFieldSetup {
    int Index = -1;   // the definition's entry; -1 when no definition matches
    QString Code;     // find code, upper case
    QString FieldName;
    QString Kind;     // upper case
    TFindInput Input = TFindInput::None;
    bool NumberOnly = false;       // the text field takes numbers only
    bool WithoutLike = false;      // 相似 leaves the relation box
    bool SetEqual = false;         // the relation is set to 等于
    bool RelationDisabled = false;
    bool PickerReadOnly = false;
    TFindColour Colour = TFindColour::Normal; // of the picker text and the value label
    TFindPick Pick = TFindPick::None;
    QStringList Choices;           // codes B and BLS: the pick list
    bool AsksOwner = false;        // code S: the owner fills the choice box
};

// The field box's entries: the definitions with a caption and a non-blank
// find code, in array order, by their caption (FindCaption for code Y).
struct TFindFieldEntry {
    int Index = -1;
    QString Text;
};
QList<TFindFieldEntry> FindFieldEntries(const TFieldsDataArray& fields);

// The pick step of a code under the dialog's rules.
TFindPick FindCodePick(const QString& code, TFindRules rules);

// The field change: the definition chosen by the field box's text and its inputs.
TFindFieldSetup FindFieldSetup(const TFieldsDataArray& fields, const QString& fieldText, TFindRules rules);

// What a popup hands back for codes BS, LBS and BF: a condition the window
// builds from its own text with its values bound, never text pasted from data.
// For BF the comparison of the picker text can stand between Condition and
// Tail, and the relation can be fixed to 等于.
struct TPickedCondition {
    TSqlFragment Condition;
    bool AroundComparison = false; // BF: Condition, the comparison, then Tail
    TSqlFragment Tail;
    bool EqualOnly = false;        // BF: the relation box is disabled and set to 等于

    bool IsEmpty() const { return Condition.IsEmpty() && !AroundComparison; }
};

// The dialog's inputs as the user left them.
struct TFindInputs {
    QString FieldText;
    QString RelationText;
    bool RelationEnabled = true;
    QString Text;   // the text field
    QString Year;
    QString Month;
    QString Picker; // the picker field
    QString Choice; // the choice box
    QString PickedValue; // the last popup's Value and ID
    QString PickedId;
    TPickedCondition PickedCondition; // BS, LBS and BF
};

struct TFindContext {
    TFindRules Rules = TFindRules::Multi;
    TSqlType SqlType = urSql_Server;
    TDialect Dialect{TDbKind::SQLite};
    TFindConnectTypeNameArray Relations = FindConnectNames();
};

// What code BF does to the relation box while its condition is built.
enum class TFindRelationChange { None, DisableEqual, Enable };

struct TFindCondition {
    bool Ok = false;
    QString Message;                   // the refusal, when not Ok
    TFindFocus Focus = TFindFocus::None;
    TSqlFragment Fragment;
    // The readable line's parts.
    QString Caption;
    QString RelationCaption;
    QString Value;
    bool RelationDisabled = false;     // as the line is written
    TFindRelationChange RelationChange = TFindRelationChange::None;

    // " caption relation value", or " caption 等于 value" with the relation box disabled.
    QString Line() const;
    // A further condition's line after its connector word ("并且", "或着").
    QString ConnectedLine(const QString& connectorWord) const;
};

// Runs the checks and builds the fragment and the readable line.
TFindCondition BuildFindCondition(const TFieldsDataArray& fields, const TFindInputs& inputs,
                                  const TFindContext& context);

// One pass of the text field's clean-up; the dialogs repeat it while the text changes.
QString CleanFindTextOnce(const QString& text, TFindRules rules);
QString CleanFindText(const QString& text, TFindRules rules);

// The fragments of the multi-condition dialog as one condition for a WHERE
// clause: "(" + the fragments in order + ")"; empty when there is no fragment.
TSqlFragment JoinFindConditions(const QList<TSqlFragment>& fragments);

// A column expression is acceptable when it names a column of the catalogue
// (after an optional alias), or, for the codes that close a parenthesis, is a
// sub-select head "c IN (SELECT c FROM t WHERE [c]" over catalogue names.
bool IsFindColumnExpression(const QString& expression, bool allowSubSelectHead);

// ---- What the owner supplies -------------------------------------------------

// The window's pick step for the popup codes: Value comes in as the picker
// field's text, ID empty, Condition empty, FieldName the definition's field
// name. The window sets Value (the text to show) and ID (a key), or for BS,
// LBS and BF Value and Condition. An ID and a Condition both left empty mean
// nothing was picked. A Condition's text holds no quote, ";" or comment: its
// values are bound.
using TPopupWindowEvent =
    std::function<void(QString& Value, QString& ID, QString& FieldName, TPickedCondition& Condition)>;
// Fills the choice box of a field of code S; Value is the field name.
using TNoSElectSQLEvent = std::function<void(QString& Value, QComboBox* ComboBox)>;

// The date picker of codes D and DLS. The controls cannot reach the forms, so
// the program installs the forms' date dialog here at start. It is shown over
// the parent on the current text's date, with the calendar colour and (when
// given) the font, and answers the chosen date as "YYYY-MM-DD", or "" when cancelled.
using TFindDatePicker =
    std::function<QString(QWidget* parent, const QString& dateText, const QColor& calendarColor, const QFont* font)>;
void SetFindDatePicker(TFindDatePicker picker);
const TFindDatePicker& FindDatePicker();
