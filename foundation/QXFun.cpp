#include "QXFun.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <charconv>
#include <cmath>

// ---- Message boxes -------------------------------------------------------

namespace {

class TDialogSink : public TMessageSink {
public:
    bool Show(TMessageKind kind, QWidget* owner, const QString& caption, const QString& text) override
    {
        QMessageBox box(owner);
        box.setWindowTitle(caption);
        box.setText(text);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (kind == TMessageKind::Question) {
            box.setIcon(QMessageBox::Question);
            QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            box.setEscapeButton(no);
            box.exec();
            return box.clickedButton() == yes;
        }
        box.setIcon(kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::Warning);
        QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return true;
    }
};

TDialogSink dialogSink;
TMessageSink* currentSink = &dialogSink;

QWidget* defaultOwner()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
}

bool showBox(TMessageKind kind, QWidget* owner, const QString& caption, const QString& text)
{
    if (owner)
        ForceFocusWindow(owner);
    return currentSink->Show(kind, owner, caption, text);
}

} // namespace

TMessageSink* SetMessageSink(TMessageSink* sink)
{
    TMessageSink* previous = currentSink == &dialogSink ? nullptr : currentSink;
    currentSink = sink ? sink : &dialogSink;
    return previous;
}

void ForceFocusWindow(QWidget* window)
{
    if (!window)
        return;
    QWidget* top = window->window();
    top->raise();
    top->activateWindow();
}

void ShowWarning(const QString& text) { showBox(TMessageKind::Warning, defaultOwner(), WarningCaption, text); }
void ShowError(const QString& text) { showBox(TMessageKind::Error, defaultOwner(), ErrorCaption, text); }
bool AskYesNo(const QString& text)
{
    return showBox(TMessageKind::Question, defaultOwner(), WarningCaption, text + QStringLiteral(" ?"));
}
void ShowWarningFor(QWidget* owner, const QString& text) { showBox(TMessageKind::Warning, owner, WarningCaption, text); }
void ShowErrorFor(QWidget* owner, const QString& text) { showBox(TMessageKind::Error, owner, ErrorCaption, text); }
bool AskYesNoFor(QWidget* owner, const QString& text)
{
    return showBox(TMessageKind::Question, owner, WarningCaption, text + QStringLiteral(" ?"));
}

// ---- Text of values ------------------------------------------------------

QString ShortestDecimal(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString TrimDecimalText(const QString& text)
{
    QString t = text.trimmed();
    if (t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')) && !t.contains(QLatin1Char('E'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    if (t == QLatin1String("-0") || t.isEmpty() && !text.trimmed().isEmpty())
        t = QStringLiteral("0");
    return t;
}

QString VariantToText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return ShortestDecimal(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QString Format(const QString& pattern, const QVariantList& args)
{
    QString out;
    int argIndex = 0;
    auto fail = [&](QChar spec) -> void {
        throw EConvertError(QStringLiteral("Format '%") + spec + QStringLiteral("' invalid or incompatible with argument"));
    };
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int j = i + 1;
        bool leftAlign = false;
        if (j < pattern.size() && pattern.at(j) == QLatin1Char('-')) {
            leftAlign = true;
            ++j;
        }
        int width = 0;
        while (j < pattern.size() && pattern.at(j).isDigit())
            width = width * 10 + pattern.at(j++).digitValue();
        int precision = -1;
        if (j < pattern.size() && pattern.at(j) == QLatin1Char('.')) {
            ++j;
            precision = 0;
            while (j < pattern.size() && pattern.at(j).isDigit())
                precision = precision * 10 + pattern.at(j++).digitValue();
        }
        if (j >= pattern.size())
            fail(QLatin1Char(' '));
        const QChar spec = pattern.at(j).toLower();
        if (argIndex >= args.size())
            fail(spec);
        const QVariant& arg = args.at(argIndex++);
        QString piece;
        const int t = arg.typeId();
        const bool isInt = t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt
            || t == QMetaType::ULongLong || t == QMetaType::Short;
        const bool isFloat = t == QMetaType::Double || t == QMetaType::Float;
        if (spec == QLatin1Char('s')) {
            if (t != QMetaType::QString && t != QMetaType::QByteArray && t != QMetaType::QChar)
                fail(spec);
            piece = arg.toString();
            if (precision >= 0)
                piece = piece.left(precision);
        } else if (spec == QLatin1Char('d')) {
            if (!isInt)
                fail(spec);
            piece = QString::number(arg.toLongLong());
            if (precision > 0) {
                const bool neg = piece.startsWith(QLatin1Char('-'));
                QString digits = neg ? piece.mid(1) : piece;
                digits = digits.rightJustified(precision, QLatin1Char('0'));
                piece = neg ? QLatin1Char('-') + digits : digits;
            }
        } else if (spec == QLatin1Char('f')) {
            if (!isFloat && !isInt)
                fail(spec);
            piece = QString::number(arg.toDouble(), 'f', precision < 0 ? 2 : precision);
        } else {
            fail(spec);
        }
        if (piece.size() < width)
            piece = leftAlign ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        i = j;
    }
    return out;
}

// ---- SQL routines --------------------------------------------------------

namespace {

QSqlQuery prepared(const QString& databaseName, const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = QSqlDatabase::database(databaseName, false);
    if (!db.isOpen())
        throw EDBEngineError(QSqlError(QStringLiteral("Database not open"), databaseName, QSqlError::ConnectionError),
                             sql);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (values.isEmpty()) {
        if (!q.exec(sql))
            throw EDBEngineError(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql))
        throw EDBEngineError(q.lastError(), sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDBEngineError(q.lastError(), sql);
    return q;
}

} // namespace

bool ExecSqlOnDatabase(const QString& databaseName, const QString& sql, const QVariantList& values)
{
    try {
        prepared(databaseName, sql, values);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

bool ExecSqlFmtOnDatabase(const QString& databaseName, const QString& pattern, const QVariantList& args,
                          const QVariantList& values)
{
    return ExecSqlOnDatabase(databaseName, Format(pattern, args), values);
}

QSqlQuery OpenSqlOnDatabase(const QString& databaseName, const QString& sql, const QVariantList& values)
{
    return prepared(databaseName, sql, values);
}

QString QueryTextValue(const QString& databaseName, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = prepared(databaseName, sql, values);
    if (q.next())
        return VariantToText(q.value(0));
    return QString();
}

QString QueryTextValueFmt(const QString& databaseName, const QString& pattern, const QVariantList& args,
                          const QVariantList& values)
{
    const QString sql = Format(pattern, args);
    return QueryTextValue(databaseName, sql, values);
}

double QueryNumberValue(const QString& databaseName, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = prepared(databaseName, sql, values);
    if (q.next())
        return MoneyTextToFloat(VariantToText(q.value(0)));
    return 0;
}

QVariant QueryValues(const QString& databaseName, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = prepared(databaseName, sql, values);
    if (!q.next())
        return QVariant();
    const int n = q.record().count();
    if (n == 1)
        return q.value(0);
    QVariantList row;
    row.reserve(n);
    for (int i = 0; i < n; ++i)
        row << q.value(i);
    return row;
}

QVariant QueryValuesFmt(const QString& databaseName, const QString& pattern, const QVariantList& args,
                        const QVariantList& values)
{
    const QString sql = Format(pattern, args);
    return QueryValues(databaseName, sql, values);
}

void FillComboFromQuery(QComboBox* combo, QSqlQuery& query, const QString& fieldName)
{
    QStringList items;
    if (query.isActive()) {
        const int index = query.record().indexOf(fieldName);
        if (query.isForwardOnly()) {
            while (query.next())
                items << VariantToText(query.value(index));
        } else if (query.first()) {
            do
                items << VariantToText(query.value(index));
            while (query.next());
        }
    }
    combo->clear();
    combo->addItems(items);
}

double MoneyTextToFloat(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char(',')).remove(QLatin1Char(' '));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}
