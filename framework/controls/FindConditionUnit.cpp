/*
 * Turns find-dialog choices into parameterised SQL and a readable line, driven by a field
 * definition's find code. One rule table, codeRule, feeds both sides: FindFieldSetup reads it to
 * set up the inputs, and BuildFindCondition reads it to decide which checks apply. Building runs
 * in a fixed order: required inputs, then names against the schema catalogue, then the fragment,
 * with a refusal ending the work early. Names and operators are written into the SQL text, while
 * user values travel as bound values, so the name checks must come before a fragment is assembled.
 * The date picker is shared by the whole process.
 */
#include "FindConditionUnit.h"
#include "QXFun.h"
#include "SchemaUnit.h"
#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

// A refusal pairs one of these texts with the input that gets the focus. The unknown-column
// refusal builds its own text because it names the field.
const QString MsgNoField = QStringLiteral("必须有一个查找字段");
const QString MsgNoRelation = QStringLiteral("必须有一个查找关系");
const QString MsgNoValue = QStringLiteral("必须有一个查找的值");
const QString MsgNoYear = QStringLiteral("必须有一个查找的年份");
const QString MsgBadYear = QStringLiteral("错误的年份,正确的年份如2000年是:“2000”");
const QString MsgNoMonth = QStringLiteral("必须有一个查找的月份");
const QString MsgBadMonth = QStringLiteral("错误的月份,正确的月份如8月是:“08”");
const QString MsgNoDate = QStringLiteral("必须有一个查找的日期");
const QString MsgBadDate = QStringLiteral("错误的日期格式,正确的日期格式如2000年8月8日是:“2000-08-08”");
const QString MsgMustPick = QStringLiteral("必须从弹出的窗口里选择一个值");
const QString MsgPickChanged = QStringLiteral("选择出来的值不能改变");
const QString MsgNotNumber = QStringLiteral("查找的值必须是一个数字");

// Codes and kinds pass through here before they are compared, so " dls " in a definition behaves
// as "DLS".
QString upper(const QString& s) { return s.trimmed().toUpper(); }

// An entry that fails this test is skipped by the field list, the field setup and the build alike,
// so all three work from the same set of definitions.
bool isOffered(const TFieldsData& d) { return !d.Caption.isEmpty() && !d.FindType.trimmed().isEmpty(); }

// The comparison is exact, so the code must already have gone through upper().
bool oneOf(const QString& code, std::initializer_list<const char*> codes)
{
    for (const char* c : codes)
        if (code == QLatin1String(c))
            return true;
    return false;
}

bool isLike(const QString& op) { return op.compare(QLatin1String("Like"), Qt::CaseInsensitive) == 0; }

// ---- Names --------------------------------------------------------------

const QSet<QString>& catalogueColumns()
{
    // Built once, on the first call; a later change of the schema tables is not seen. Names are
    // stored in upper case so that lookups ignore case.
    static const QSet<QString> names = [] {
        QSet<QString> out;
        for (const TSchemaTable& t : SchemaTables())
            for (const TSchemaColumn& c : t.columns)
                out.insert(c.name.toUpper());
        return out;
    }();
    return names;
}

// Holds no capture group, so it can be embedded in the larger pattern of IsFindColumnExpression
// without shifting its group numbers.
const QString Ident = QStringLiteral("[A-Za-z_][A-Za-z0-9_]*");

bool isIdentifier(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^") + Ident + QStringLiteral("$"));
    return re.match(s).hasMatch();
}

// "col" or "alias.col" naming a catalogue column.
bool isColumnRef(const QString& s)
{
    // Only the last part is looked up in the catalogue; an alias is checked for its shape alone.
    // The column may belong to any table, "a.b.c" is refused for its three parts, and an empty
    // text fails as an identifier.
    const QStringList parts = s.trimmed().split(QLatin1Char('.'));
    if (parts.size() > 2)
        return false;
    for (const QString& p : parts)
        if (!isIdentifier(p))
            return false;
    return catalogueColumns().contains(parts.last().toUpper());
}

// A picked condition is the window's own text with its values bound: a quote,
// a statement end or a comment in it means a value was pasted in.
bool isPickedFragment(const TSqlFragment& f)
{
    // Placeholders and values must agree in number: "x = ?" with one value passes, and with none
    // it fails. A text without marks and without values also passes, which lets an unused Tail
    // through.
    static const QRegularExpression pasted(QStringLiteral("['\";]|--|/\\*|\\$"));
    return !f.Sql.contains(pasted) && f.Sql.count(QLatin1Char('?')) == f.Values.size();
}

QString columnExpression(const QString& alias, const QString& name)
{
    return alias.isEmpty() ? name : alias + QLatin1Char('.') + name;
}

// ---- Values -------------------------------------------------------------

enum class TValueError { None, Number, Date };

// Leaves *out untouched when it returns false, and a blank text counts as no number.
bool readNumber(const QString& text, QVariant* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // Whole numbers are tried first so that "12" is bound as an integer; "12.5", or a whole number
    // too large for 64 bits, goes on to the double reading.
    const qlonglong n = t.toLongLong(&ok);
    if (ok) {
        *out = n;
        return true;
    }
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

QDate readDate(const QString& text)
{
    const QString t = text.trimmed();
    // The month and day need both digits: "2000-8-8" has eight characters and yields an invalid
    // date.
    if (t.length() != 10)
        return {};
    return QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
}

// A typed or picked value bound by the column's kind: text for "C", a number
// for "N", a date for "D", and for any other kind a number when it reads as one.
QVariant typedValue(const QString& kind, const QString& text, TValueError* error)
{
    *error = TValueError::None;
    // Text is bound exactly as given, blanks included.
    if (kind == QLatin1String("C"))
        return text;
    QVariant v;
    if (kind == QLatin1String("D")) {
        const QDate d = readDate(text);
        if (!d.isValid())
            *error = TValueError::Date;
        // On a bad date this returns an invalid value along with the error, so the caller must
        // look at the error before using the result.
        return d;
    }
    if (readNumber(text, &v))
        return v;
    // Only kind "N" insists on a number. Any other kind that reaches this point falls back to the
    // text without an error.
    if (kind == QLatin1String("N"))
        *error = TValueError::Number;
    return text;
}

// ---- Rules per code -------------------------------------------------------

struct TCodeRule {
    // The defaults describe a code with no input and no restrictions; codeRule returns to them
    // before filling in a code's own settings.
    TFindInput input = TFindInput::None;
    bool numberWhenN = false;   // number-only text field and no 相似 for kind N
    bool likeGoneWhenN = false; // no 相似 for kind N
    bool withoutLike = false;
    // setEqual and disabled are independent: BF sets the relation but leaves the box enabled,
    // while BS also locks it.
    bool setEqual = false;
    bool disabled = false;
    bool readOnly = false;
    TFindColour colour = TFindColour::Normal;
    TFindPick pick = TFindPick::None;
};

// Returns false for a code the dialog does not know, with *r left at its defaults. LT, LDT, ESB,
// LBS and BT are known only under the Multi rules. The code must be in upper case.
bool codeRule(const QString& code, TFindRules rules, TCodeRule* r)
{
    *r = TCodeRule();
    const bool simple = rules == TFindRules::Simple;
    if (oneOf(code, {"T", "LS"}) || (!simple && code == QLatin1String("LT"))) {
        r->input = TFindInput::Text;
        r->numberWhenN = true;
    } else if (code == QLatin1String("Y")) {
        r->input = TFindInput::YearMonth;
        r->withoutLike = true;
    } else if (oneOf(code, {"D", "DLS"})) {
        r->input = TFindInput::Picker;
        r->withoutLike = true;
        r->pick = TFindPick::Date;
    } else if (code == QLatin1String("DT") || (!simple && code == QLatin1String("LDT"))) {
        r->input = TFindInput::Picker;
        r->likeGoneWhenN = true;
        r->pick = TFindPick::Popup;
    } else if (oneOf(code, {"DS", "DSF"})) {
        r->input = TFindInput::Picker;
        r->pick = TFindPick::Popup;
    } else if (oneOf(code, {"ES", "ELS"})) {
        r->input = TFindInput::Picker;
        r->colour = TFindColour::Red;
        r->withoutLike = true;
        r->pick = TFindPick::Popup;
    } else if (!simple && code == QLatin1String("ESB")) {
        r->input = TFindInput::Picker;
        r->readOnly = true;
        r->colour = TFindColour::Blue;
        r->withoutLike = true;
        r->pick = TFindPick::Popup;
    } else if (code == QLatin1String("BS") || (!simple && code == QLatin1String("LBS"))) {
        r->input = TFindInput::Picker;
        r->readOnly = true;
        r->colour = TFindColour::Blue;
        r->setEqual = true;
        r->disabled = true;
        r->pick = TFindPick::Popup;
    } else if (code == QLatin1String("BF")) {
        r->input = TFindInput::Picker;
        r->readOnly = true;
        r->colour = TFindColour::Blue;
        r->setEqual = true;
        r->pick = TFindPick::Popup;
    } else if (!simple && code == QLatin1String("BT")) {
        r->input = TFindInput::Picker;
        r->setEqual = true;
        r->disabled = true;
        r->pick = TFindPick::Popup;
    } else if (oneOf(code, {"B", "BLS"})) {
        r->input = TFindInput::Choice;
        r->withoutLike = true;
    } else if (code == QLatin1String("S")) {
        r->input = TFindInput::Choice;
    } else {
        return false;
    }
    return true;
}

// The definition the build uses: by Caption, or by FindCaption for code Y; the last one that matches.
int definitionFor(const TFieldsDataArray& fields, const QString& text)
{
    // There is no early exit, so a later duplicate of a caption replaces an earlier one. The
    // result stays -1 when nothing matches.
    int found = -1;
    for (int i = 0; i < fields.Length(); ++i) {
        const TFieldsData& d = fields[i];
        if (!isOffered(d))
            continue;
        // For code Y only FindCaption is compared, the same text that FindFieldEntries puts in the
        // field list.
        const bool y = upper(d.FindType) == QLatin1String("Y");
        if ((y ? d.FindCaption : d.Caption) == text)
            found = i;
    }
    return found;
}

// ---- Fragments ---------------------------------------------------------------

struct TBuilder {
    // Held by reference, so the builder must not outlive the context it was made from.
    const TFindContext& ctx;
    bool server() const { return ctx.SqlType == urSql_Server; }

    // expr LIKE pattern; a column that is not text is compared as text.
    TSqlFragment like(const QString& expr, const QString& kind, const QString& pattern) const
    {
        // On the server the dialect writes the LIKE and the column may be cast to text. Elsewhere
        // the kind plays no part and the plain operator is used.
        if (server()) {
            const QString e = kind == QLatin1String("C") ? expr : ctx.Dialect.AsText(expr);
            return {ctx.Dialect.LikeSql(e), {pattern}};
        }
        return {expr + QStringLiteral(" Like ?"), {pattern}};
    }

    // The operator goes into the SQL as text, so it has to come from the relation table and not
    // from user input.
    TSqlFragment compare(const QString& expr, const QString& op, const QVariant& value) const
    {
        return {expr + QLatin1Char(' ') + op + QStringLiteral(" ?"), {value}};
    }

    // 10000 * year + 100 * month + day of a date column.
    QString dayNumber(const QString& c) const
    {
        // The result has to agree with dateNumber, which computes the other side of the
        // comparison: 8 August 2000 gives 20000000 + 800 + 8 = 20000808. Because the year weighs
        // most and the day least, the numbers sort as the dates do.
        if (ctx.SqlType == urAccess)
            return QStringLiteral("(10000 * YEAR(") + c + QStringLiteral(")") + QStringLiteral(" +100 * MONTH(") + c +
                   QStringLiteral("))") + QStringLiteral(" + DAY(") + c + QStringLiteral(")");
        return QStringLiteral("(10000 * EXTRACT(YEAR FROM ") + c + QStringLiteral(")") +
               QStringLiteral(" +100 * EXTRACT(Month FROM ") + c + QStringLiteral("))") +
               QStringLiteral(" + EXTRACT(DAY FROM ") + c + QStringLiteral(")");
    }

    // August 2000 becomes 200008, matching the year * 100 + month that BuildFindCondition binds
    // for code Y.
    QString yearMonthNumber(const QString& c) const
    {
        switch (ctx.SqlType) {
        case urStandard:
            return QStringLiteral("(EXTRACT(YEAR FROM %1) * 100 + EXTRACT(MONTH FROM %1))").arg(c);
        case urAccess:
            return QStringLiteral("(YEAR(%1) * 100 + MONTH(%1))").arg(c);
        default:
            // Both places are filled in one pass, so a percent sign inside the first expression is
            // not taken for a place mark.
            return QStringLiteral("(%1 * 100 + %2)").arg(ctx.Dialect.YearOf(c), ctx.Dialect.MonthOf(c));
        }
    }
};

// The bound counterpart of dayNumber; the weights of the two must be changed together.
int dateNumber(const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

} // namespace

// ---- Relations -------------------------------------------------------------

TFindConnectTypeNameArray FindConnectNames()
{
    return TFindConnectTypeNameArray{{QStringLiteral("Like"), FindLikeCaption},
                                     {QStringLiteral("="), FindEqualCaption},
                                     {QStringLiteral("<>"), QStringLiteral("不等于")},
                                     {QStringLiteral("<="), QStringLiteral("小于等于")},
                                     {QStringLiteral(">="), QStringLiteral("大于等于")}};
}

QString FindRelationOperator(const TFindConnectTypeNameArray& relations, const QString& caption)
{
    QString op;
    for (const TFindConnectTypeName& r : relations)
        if (r.Caption == caption)
            op = r.Operator;
    return op;
}

// ---- Fields --------------------------------------------------------------

QList<TFindFieldEntry> FindFieldEntries(const TFieldsDataArray& fields)
{
    QList<TFindFieldEntry> out;
    for (int i = 0; i < fields.Length(); ++i) {
        const TFieldsData& d = fields[i];
        if (!isOffered(d))
            continue;
        // The index is the position in the full array, not in this list, so the two drift apart as
        // soon as a definition is skipped.
        out << TFindFieldEntry{i, upper(d.FindType) == QLatin1String("Y") ? d.FindCaption : d.Caption};
    }
    return out;
}

TFindPick FindCodePick(const QString& code, TFindRules rules)
{
    TCodeRule r;
    // The return value can be ignored: an unknown code leaves the default rule, whose pick is
    // None.
    codeRule(upper(code), rules, &r);
    return r.pick;
}

TFindFieldSetup FindFieldSetup(const TFieldsDataArray& fields, const QString& fieldText, TFindRules rules)
{
    // Returned as it stands, with Index -1, when no definition matches. Otherwise the last match
    // wins, as in definitionFor.
    TFindFieldSetup setup;
    for (int i = 0; i < fields.Length(); ++i) {
        const TFieldsData& d = fields[i];
        if (!isOffered(d))
            continue;
        const QString code = upper(d.FindType);
        // Multi accepts either caption whatever the code, while Simple looks at FindCaption only
        // for code Y.
        const bool matches = rules == TFindRules::Multi
                                 ? (d.Caption == fieldText || d.FindCaption == fieldText)
                                 : (d.Caption == fieldText || (code == QLatin1String("Y") && d.FindCaption == fieldText));
        if (!matches)
            continue;
        // Each match starts from a fresh setup, so nothing such as Choices carries over from an
        // earlier match.
        TFindFieldSetup s;
        s.Index = i;
        s.Code = code;
        s.FieldName = d.FieldName;
        s.Kind = upper(d.Kind);
        TCodeRule r;
        codeRule(code, rules, &r);
        const bool n = s.Kind == QLatin1String("N");
        s.Input = r.input;
        s.NumberOnly = r.numberWhenN && n;
        // For kind N, code T becomes number-only and loses 相似, while DT loses 相似 but still accepts
        // other text. Codes with withoutLike lose it for every kind.
        s.WithoutLike = r.withoutLike || ((r.numberWhenN || r.likeGoneWhenN) && n);
        s.SetEqual = r.setEqual;
        s.RelationDisabled = r.disabled;
        s.PickerReadOnly = r.readOnly;
        s.Colour = r.colour;
        s.Pick = r.pick;
        // For these two codes FindCaption is not a caption but the pick list: "a;b;;c" gives a, b
        // and c, with the empty piece dropped.
        if (code == QLatin1String("B") || code == QLatin1String("BLS")) {
            for (const QString& choice : d.FindCaption.split(QLatin1Char(';')))
                if (!choice.isEmpty())
                    s.Choices << choice;
        }
        s.AsksOwner = code == QLatin1String("S");
        setup = s;
    }
    return setup;
}

// ---- Lines ---------------------------------------------------------------

QString TFindCondition::Line() const
{
    // The stored RelationCaption is ignored here, so a locked relation reads as 等于 whatever the
    // box held.
    if (RelationDisabled)
        return QLatin1Char(' ') + Caption + QLatin1Char(' ') + FindEqualCaption + QLatin1Char(' ') + Value;
    return QLatin1Char(' ') + Caption + QLatin1Char(' ') + RelationCaption + QLatin1Char(' ') + Value;
}

QString TFindCondition::ConnectedLine(const QString& connectorWord) const
{
    // A disabled relation keeps the line's own leading blank: two blanks after the word.
    if (RelationDisabled)
        return QLatin1Char(' ') + connectorWord + QLatin1Char(' ') + Line();
    return QLatin1Char(' ') + connectorWord + Line();
}

// ---- Building --------------------------------------------------------------

TFindCondition BuildFindCondition(const TFieldsDataArray& fields, const TFindInputs& in, const TFindContext& ctx)
{
    TFindCondition out;
    // Returns a copy of the result with the fragment cleared. Line parts and RelationChange that
    // were already set stay in it, so callers must test Ok before using the rest.
    auto refuse = [&out](const QString& message, TFindFocus focus) {
        out.Ok = false;
        out.Message = message;
        out.Focus = focus;
        out.Fragment = {};
        return out;
    };

    if (in.FieldText.trimmed().isEmpty())
        return refuse(MsgNoField, TFindFocus::Field);
    if (in.RelationText.trimmed().isEmpty())
        return refuse(MsgNoRelation, TFindFocus::Relation);
    const int index = definitionFor(fields, in.FieldText);
    if (index < 0)
        return refuse(MsgNoField, TFindFocus::Field);
    const TFieldsData& def = fields[index];
    const QString code = upper(def.FindType);
    const QString kind = upper(def.Kind);
    const bool simple = ctx.Rules == TFindRules::Simple;
    TCodeRule rule;
    // A code that the current rules do not know is refused here, so the branches below need no
    // case for it.
    if (!codeRule(code, ctx.Rules, &rule))
        return refuse(MsgNoValue, TFindFocus::Field);

    // Checks, in the order the user meets them.
    const bool textCode = rule.input == TFindInput::Text;
    const bool choiceCode = rule.input == TFindInput::Choice;
    const bool dateCode = oneOf(code, {"D", "DLS"});
    // These codes search by the picked ID while the picker shows its text, so they need the checks
    // that tie the two together.
    const bool pickedKeyCode = oneOf(code, {"ES", "ESB", "ELS"});
    // These codes use SQL that the popup supplies. BT is left out because it searches by the
    // picker's text alone.
    const bool pickedConditionCode = oneOf(code, {"BS", "LBS", "BF"});
    if (textCode && in.Text.trimmed().isEmpty())
        return refuse(MsgNoValue, TFindFocus::Text);
    int year = 0, month = 0;
    if (code == QLatin1String("Y")) {
        // Tested without trimming: a year made only of blanks passes here and gets the bad-year
        // message below.
        if (in.Year.isEmpty())
            return refuse(MsgNoYear, TFindFocus::Year);
        bool ok = false;
        year = in.Year.trimmed().toInt(&ok);
        // The length is checked apart from the number, since "200" converts well but is not a
        // four-digit year. " 2000 " is accepted because the blanks are trimmed first.
        if (in.Year.trimmed().length() != 4 || !ok)
            return refuse(MsgBadYear, TFindFocus::Year);
        if (in.Month.isEmpty())
            return refuse(MsgNoMonth, TFindFocus::Month);
        month = in.Month.trimmed().toInt(&ok);
        if (in.Month.trimmed().length() != 2 || !ok)
            return refuse(MsgBadMonth, TFindFocus::Month);
    }
    QDate date;
    if (dateCode) {
        if (in.Picker.trimmed().isEmpty())
            return refuse(MsgNoDate, TFindFocus::Picker);
        // Parsed once here; the D and DLS branches below rely on this date being valid.
        date = readDate(in.Picker);
        if (!date.isValid())
            return refuse(MsgBadDate, TFindFocus::Picker);
    }
    if (choiceCode && in.Choice.trimmed().isEmpty())
        return refuse(MsgNoValue, TFindFocus::Choice);
    // Date codes are excluded because they already gave their own message for an empty picker.
    if (rule.input == TFindInput::Picker && !dateCode && in.Picker.trimmed().isEmpty())
        return refuse(MsgNoValue, TFindFocus::Picker);
    if (pickedKeyCode) {
        if (in.PickedId.isEmpty())
            return refuse(MsgMustPick, TFindFocus::Picker);
        // The ID belongs to the text shown when it was picked. If the text was edited since, the
        // condition would search for something other than what its line says.
        if (in.Picker != in.PickedValue)
            return refuse(MsgPickChanged, TFindFocus::Picker);
    }
    // A pick that was cancelled leaves no condition to use, nor does one that is not a clean fragment.
    if (pickedConditionCode && (in.PickedCondition.IsEmpty() || !isPickedFragment(in.PickedCondition.Condition) ||
                                !isPickedFragment(in.PickedCondition.Tail)))
        return refuse(MsgMustPick, TFindFocus::Picker);

    // Names from the definition must be catalogue names.
    const QString unknownName = QStringLiteral("查找字段“") + in.FieldText + QStringLiteral("”不是数据库中的字段");
    // These codes append a closing parenthesis, so their column expression may be a sub-select
    // head that is still open.
    const bool closes = code.startsWith(QLatin1Char('L')) || code == QLatin1String("ELS") ||
                        code == QLatin1String("BLS") || code == QLatin1String("DLS");
    // The alias is put in front of the column as plain text, so it must at least have the shape of
    // an identifier.
    if (!def.FindAlias.isEmpty() && !isIdentifier(def.FindAlias))
        return refuse(unknownName, TFindFocus::Field);
    const QString c = columnExpression(def.FindAlias, def.FieldName);
    const QString c2 = columnExpression(def.FindAlias, def.FindCaption);
    // BS is exempt because its fragment is the picked condition alone and FieldName never enters
    // the SQL.
    if (code != QLatin1String("BS") && !IsFindColumnExpression(def.FieldName, closes))
        return refuse(unknownName, TFindFocus::Field);
    // Only these codes write FindCaption into the SQL as a column; elsewhere it may be a label or
    // a pick list. Of them, ELS alone may hold a sub-select head there.
    if (oneOf(code, {"DS", "ES", "ESB", "ELS", "DLS"}) &&
        !IsFindColumnExpression(def.FindCaption, code == QLatin1String("ELS")))
        return refuse(unknownName, TFindFocus::Field);
    if (code == QLatin1String("DS")) {
        // DS writes three more names into its sub-select, and both columns must belong to that
        // very table.
        if (!IsSchemaTable(def.SubTable) || !IsSchemaColumn(def.SubTable, def.SubColumn) ||
            !IsSchemaColumn(def.SubTable, def.SubKey))
            return refuse(unknownName, TFindFocus::Field);
    }

    // Needed even by codes whose fragment ignores the relation, so an unknown caption refuses
    // those as well.
    QString op = FindRelationOperator(ctx.Relations, in.RelationText);
    if (op.isEmpty())
        return refuse(MsgNoRelation, TFindFocus::Relation);

    out.Caption = in.FieldText;
    out.RelationCaption = in.RelationText;
    out.RelationDisabled = !in.RelationEnabled;
    // The line shows year and month as typed, while the fragment uses their trimmed forms.
    if (code == QLatin1String("Y"))
        out.Value = in.Year + QStringLiteral("年") + in.Month + QStringLiteral("月");
    else if (textCode)
        out.Value = in.Text;
    else if (choiceCode)
        out.Value = in.Choice;
    else
        out.Value = in.Picker;

    const TBuilder b{ctx};
    const TFindFocus valueFocus = textCode ? TFindFocus::Text : choiceCode ? TFindFocus::Choice : TFindFocus::Picker;
    TValueError error = TValueError::None;
    // typedValue resets the error on each call, so it reflects the latest conversion. A branch
    // that converted twice would have to check in between.
    auto valueOf = [&](const QString& text) { return typedValue(kind, text, &error); };
    auto valueRefused = [&]() {
        return refuse(error == TValueError::Date ? MsgBadDate : MsgNotNumber, valueFocus);
    };

    // The comparison of T, B and S; DSF and DT, and BF's, are the same without the null rule.
    auto plainComparison = [&](const QString& expr, const QString& v, bool nullAsZero) -> TSqlFragment {
        // A LIKE search takes the text unconverted, so looking for "12a" in a number column is not
        // refused here.
        if (isLike(op))
            return b.like(expr, kind, QLatin1Char('%') + v + QLatin1Char('%'));
        const QVariant value = valueOf(v);
        // A missing number counts as zero: COALESCE(c,0) <= ? with 5 also finds rows where c is
        // null, which c <= ? would leave out. This applies on the server only.
        if (nullAsZero && b.server() && kind == QLatin1String("N"))
            return b.compare(QStringLiteral("COALESCE(%1,0)").arg(expr), op, value);
        return b.compare(expr, op, value);
    };

    TSqlFragment fragment;
    if (oneOf(code, {"T", "B", "S", "LS", "BLS", "LT"})) {
        const QString v = textCode ? in.Text : in.Choice;
        // For LS, BLS and LT the column can be an open head. With kind C and 等于, "a IN (SELECT b
        // FROM t WHERE d" grows to "a IN (SELECT b FROM t WHERE d = ?", and the parenthesis added
        // below closes it.
        fragment = plainComparison(c, v, !simple);
        if (code == QLatin1String("LS") || code == QLatin1String("BLS"))
            fragment = fragment + (simple ? QStringLiteral(")") : QStringLiteral(") "));
        else if (code == QLatin1String("LT"))
            fragment = fragment + QStringLiteral(")");
    } else if (oneOf(code, {"DSF", "DT", "LDT"})) {
        fragment = plainComparison(c, in.Picker, false);
        if (code == QLatin1String("LDT"))
            fragment = fragment + QStringLiteral(")");
    } else if (code == QLatin1String("DS")) {
        TSqlFragment inner;
        if (isLike(op))
            inner = b.like(def.SubKey, kind, QLatin1Char('%') + in.Picker + QLatin1Char('%'));
        else
            inner = b.compare(def.SubKey, op, valueOf(in.Picker));
        // The outer column is FindCaption, not FieldName; the picker text is compared with SubKey
        // inside the sub-select.
        fragment = c2 + QStringLiteral(" IN (SELECT ") + def.SubColumn + QStringLiteral(" FROM ") + def.SubTable +
                QStringLiteral(" WHERE ") + inner + QStringLiteral(") ");
    } else if (code == QLatin1String("D")) {
        // A text column holds the date as its text; other kinds compare as dates.
        const bool textColumn = kind == QLatin1String("C");
        // The server compares with the date itself. Elsewhere both sides become day numbers,
        // except for a text column under the Multi rules, which is compared as text.
        if (b.server())
            fragment = b.compare(c, op, textColumn ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(date));
        else if (textColumn && !simple)
            fragment = b.compare(c, op, date.toString(QStringLiteral("yyyy-MM-dd")));
        else
            fragment = b.compare(b.dayNumber(c), op, dateNumber(date));
    } else if (code == QLatin1String("DLS")) {
        // On the server the comparison directly follows c, so c has to end with the column to
        // compare. Elsewhere the day number of FindCaption is put after c, so there the head has
        // to end at WHERE.
        if (b.server())
            fragment = b.compare(c, op, kind == QLatin1String("C") ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd")))
                                                                 : QVariant(date)) +
                    QStringLiteral(")");
        else
            fragment = c + QLatin1Char(' ') + b.compare(b.dayNumber(def.FindCaption), op, dateNumber(date)) +
                    QStringLiteral(")");
    } else if (code == QLatin1String("Y")) {
        // A text column is expected to hold the month as "2000年08月"; for other kinds the column is
        // turned into a number such as 200008.
        if (kind == QLatin1String("C"))
            fragment = b.compare(c, op, in.Year.trimmed() + QStringLiteral("年") + in.Month.trimmed() + QStringLiteral("月"));
        else
            fragment = b.compare(b.yearMonthNumber(c), op, year * 100 + month);
    } else if (pickedKeyCode) {
        // The pattern is anchored at the start, so the ID "01" also finds "0102".
        if (isLike(op))
            fragment = b.like(c2, kind, in.PickedId + QLatin1Char('%'));
        else
            fragment = b.compare(c2, op, valueOf(in.PickedId));
        if (code == QLatin1String("ELS"))
            fragment = fragment + QStringLiteral(")");
    } else if (code == QLatin1String("BS")) {
        fragment = in.PickedCondition.Condition;
    } else if (code == QLatin1String("LBS")) {
        fragment = def.FieldName + in.PickedCondition.Condition + QStringLiteral(")");
    } else if (code == QLatin1String("BT")) {
        // The chosen relation plays no part: BT always searches for the picker's text anywhere in
        // the column.
        fragment = b.like(c, kind, QLatin1Char('%') + in.Picker.trimmed() + QLatin1Char('%'));
    } else if (code == QLatin1String("BF")) {
        const TPickedCondition& picked = in.PickedCondition;
        // The popup's answer overrides the relation box. RelationChange tells the dialog what to
        // do with the box, and the line's parts are set to agree with it.
        if (picked.EqualOnly) {
            out.RelationChange = TFindRelationChange::DisableEqual;
            out.RelationDisabled = true;
            out.RelationCaption = FindEqualCaption;
            // op was looked up from the box's earlier text, so it must be replaced before the
            // comparison below is built.
            op = FindRelationOperator(ctx.Relations, FindEqualCaption);
        } else {
            out.RelationChange = TFindRelationChange::Enable;
            out.RelationDisabled = false;
        }
        if (picked.AroundComparison) {
            const TSqlFragment comparison = plainComparison(c, in.Picker, false);
            if (error != TValueError::None)
                return valueRefused();
            // The order matters for the values too: those of Condition come first, then the
            // compared one, then those of Tail, as their placeholders stand in the text.
            const TSqlFragment whole = picked.Condition + comparison + picked.Tail;
            // Only the SQL text is trimmed. Removing outer blanks touches no placeholder, so the
            // values still line up.
            fragment = TSqlFragment(whole.Sql.trimmed(), whole.Values);
        } else {
            fragment = picked.Condition;
        }
    }
    // One check serves the branches above, since a failed conversion leaves its mark in error
    // while the fragment is still built.
    if (error != TValueError::None)
        return valueRefused();
    if (fragment.IsEmpty())
        return refuse(MsgNoValue, valueFocus);
    out.Fragment = fragment;
    out.Ok = true;
    return out;
}

// ---- Typed text --------------------------------------------------------------

QString CleanFindTextOnce(const QString& text, TFindRules rules)
{
    // The order of the steps shows in the result: full-width semicolons are handled before "?", so
    // "x?；y" gives "y", not "x".
    QString s = text.trimmed();
    auto cutBefore = [&s](QChar mark) {
        const int at = s.indexOf(mark);
        if (at >= 0)
            s = s.left(at);
    };
    auto keepAfter = [&s](QChar mark) {
        const int at = s.indexOf(mark);
        // The limit of 200 applies only when a mark was found; a text without one keeps its
        // length.
        if (at >= 0)
            s = GbkLeft(s.mid(at + 1), 200).trimmed();
    };
    // Under the Simple rules this cut comes first, so "x？；y" gives "x", whereas Multi goes on to
    // the semicolon and keeps "y".
    if (rules == TFindRules::Simple)
        cutBefore(QChar(0xFF1F)); // ？
    for (int i = 0; i < 2; ++i)
        keepAfter(QChar(0xFF1B)); // ；
    cutBefore(QLatin1Char('?'));
    // Each round drops the part before the first mark: "a;b;c;d;e" becomes "d;e" after three
    // rounds, and CleanFindText's next pass reduces it to "e".
    for (int i = 0; i < 3; ++i)
        keepAfter(QLatin1Char(';'));
    return s;
}

QString CleanFindText(const QString& text, TFindRules rules)
{
    QString s = text;
    // Each pass only shortens the text, so this ends.
    for (;;) {
        // One pass may not be enough: "abc ?d" is cut to "abc " with a trailing blank, which only
        // the next pass trims. The loop stops at the first pass that changes nothing.
        const QString next = CleanFindTextOnce(s, rules);
        if (next == s)
            return s;
        s = next;
    }
}

TSqlFragment JoinFindConditions(const QList<TSqlFragment>& fragments)
{
    // No connector word is added here, so the fragments after the first must bring their own.
    TSqlFragment all;
    for (const TSqlFragment& p : fragments)
        all = all + p;
    // Without this an empty list would give "()", which is not a valid condition.
    if (all.IsEmpty())
        return {};
    return QStringLiteral("(") + all + QStringLiteral(")");
}

bool IsFindColumnExpression(const QString& expression, bool allowSubSelectHead)
{
    // A plain column is accepted whatever the flag says; the flag only adds the sub-select form.
    if (isColumnRef(expression))
        return true;
    if (!allowSubSelectHead)
        return false;
    // The alias part is a non-capturing group, which keeps the numbers of the captures below at 1
    // to 4.
    const QString ref = Ident + QStringLiteral("(?:\\.") + Ident + QStringLiteral(")?");
    // Accepts for example "a IN (SELECT b FROM t WHERE d", with the parenthesis left open for the
    // builder to close. The captures are the outer column, the selected column, the table and the
    // optional last column; the table takes no alias.
    static const QRegularExpression head(
        QStringLiteral("^\\s*(%1)\\s+IN\\s*\\(\\s*SELECT\\s+(%1)\\s+FROM\\s+(%2)\\s+WHERE(?:\\s+(%1))?\\s*$")
            .arg(ref, Ident),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(expression);
    if (!m.hasMatch())
        return false;
    // The pattern proves only the shape, so the names still have to be found in the catalogue.
    if (!isColumnRef(m.captured(1)) || !isColumnRef(m.captured(2)) || !IsSchemaTable(m.captured(3)))
        return false;
    // A head that ends at WHERE leaves the fourth capture empty and is accepted; the comparison
    // must then supply its own column.
    return m.captured(4).isEmpty() || isColumnRef(m.captured(4));
}

namespace {
TFindDatePicker& datePicker()
{
    // Created on first use, so a picker can be installed at any point of program start. Until then
    // it is an empty function, which throws when called.
    static TFindDatePicker picker;
    return picker;
}
} // namespace

// Installing replaces the earlier picker. There is no lock, so this must not run while another
// thread reads it.
void SetFindDatePicker(TFindDatePicker picker) { datePicker() = std::move(picker); }
// Gives a reference to the shared object, so a caller that keeps it sees a later replacement. Test
// it for empty before calling.
const TFindDatePicker& FindDatePicker() { return datePicker(); }
