/*
 * Keeps one stay-on-top dialog that shows either a memo or a picture from a data set's current
 * record. A bind call first points the dialog at a data set and field, then fills and shows the
 * matching widget and hides the other. Typing in the memo goes back into the data set through
 * memoEdited, which two flags hold off while no memo is bound or a text is being loaded. When the
 * data set turns inactive, the dialog drops its bindings and closes.
 */
#include "QXDBGridMemo.h"
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// The QPointer turns null when the dialog is destroyed, so Instance then builds a new one instead
// of returning a dangling pointer.
QPointer<TFormMemo>& instance()
{
    static QPointer<TFormMemo> form;
    return form;
}
} // namespace

TFormMemo* TFormMemo::Instance()
{
    if (!instance())
        instance() = new TFormMemo();
    return instance();
}

bool TFormMemo::Exists()
{
    return !instance().isNull();
}

TFormMemo::TFormMemo() : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FormMemo"));
    setWindowTitle(QStringLiteral("Memofield"));
    resize(461, 161);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBImage1 = new QLabel(this);
    DBImage1->setObjectName(QStringLiteral("DBImage1"));
    DBImage1->setScaledContents(true);
    layout->addWidget(DBMemo1);
    layout->addWidget(DBImage1);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] { memoEdited(); });
}

void TFormMemo::bindTo(TQXQuery* dataSet, const QString& fieldName)
{
    // Without this, the previous data set's closing would shut a window that now shows another
    // one, and binding the same one again would connect it twice.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    m_field = fieldName;
    if (dataSet)
        connect(dataSet, &TQXQuery::StateChanged, this, [this](TDataSetState state) {
            if (state == dsInactive) {
                ClearBindings();
                close();
            }
        });
}

void TFormMemo::BindPicture(TQXQuery* dataSet, const QString& fieldName)
{
    m_memoBound = false;
    bindTo(dataSet, fieldName);
    QPixmap picture;
    if (dataSet && dataSet->HasField(fieldName))
        picture.loadFromData(dataSet->Value(fieldName).toByteArray());
    DBImage1->setPixmap(picture);
    DBMemo1->hide();
    DBImage1->show();
}

void TFormMemo::BindMemo(TQXQuery* dataSet, const QString& fieldName, const QFont& font, bool editable)
{
    m_memoBound = false;
    bindTo(dataSet, fieldName);
    // setPlainText emits textChanged at once; with m_loading set and m_memoBound off, memoEdited
    // ignores it, so showing a memo does not start an edit.
    m_loading = true;
    DBMemo1->setPlainText(dataSet && dataSet->HasField(fieldName) ? dataSet->Text(fieldName) : QString());
    m_loading = false;
    DBMemo1->setFont(font);
    DBMemo1->setEnabled(editable);
    DBImage1->hide();
    DBMemo1->show();
    m_memoBound = true;
}

void TFormMemo::ClearBindings()
{
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet.clear();
    m_field.clear();
    m_memoBound = false;
    DBImage1->clear();
    m_loading = true;
    DBMemo1->clear();
    m_loading = false;
}

void TFormMemo::memoEdited()
{
    if (m_loading || !m_memoBound || !m_dataSet || !DBMemo1->isEnabled() || !m_dataSet->GetActive())
        return;
    if (!m_dataSet->InEditOrInsert())
        m_dataSet->Edit();
    m_dataSet->SetText(m_field, DBMemo1->toPlainText());
}
