/*
 * Collects text lines in a read-only memo and can write them to a file. The memo's document is the
 * single store: AddLine appends to it, and counting, showing and saving read it back through
 * Lines(). The opener adds its lines first and then calls ShowModalIfAny, which stays silent when
 * there are none.
 */
#include "ErrorMsgUnit.h"
#include "QXExceptions.h"
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringEncoder>
#include <QVBoxLayout>

TErrorMsgForm::TErrorMsgForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ErrorMsgForm"));
    setWindowTitle(QStringLiteral("信息显示窗口"));
    resize(560, 380);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont memoFont(QStringLiteral("宋体"));
    memoFont.setPixelSize(13);
    Memo1->setFont(memoFont);
    Memo1->setAttribute(Qt::WA_InputMethodEnabled, false);

    Button_Save = new QPushButton(QStringLiteral("保存"), this);
    Button_Save->setObjectName(QStringLiteral("Button_Save"));
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    connect(Button_Save, &QPushButton::clicked, this, &TErrorMsgForm::Button_SaveClick);
    connect(Button_Close, &QPushButton::clicked, this, &TErrorMsgForm::Button_CloseClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button_Save);
    buttons->addWidget(Button_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);

    // Centres by the size set above: on a free area of 1920 by 1040 the centres are (959, 519) and
    // (279, 189), so the window goes to (680, 330).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TErrorMsgForm::AddLine(const QString& line) { Memo1->appendPlainText(line); }

QStringList TErrorMsgForm::Lines() const
{
    // Splitting an empty text would give one empty string, and an empty memo would then count as
    // one line and be shown.
    if (Memo1->document()->isEmpty())
        return {};
    return Memo1->toPlainText().split(QLatin1Char('\n'));
}

int TErrorMsgForm::LineCount() const { return int(Lines().size()); }

bool TErrorMsgForm::ShowModalIfAny()
{
    if (LineCount() == 0)
        return false;
    exec();
    return true;
}

void TErrorMsgForm::SaveLinesToFile(const QString& fileName) const
{
    QStringEncoder encoder(QStringConverter::System);
    QByteArray bytes;
    for (const QString& line : Lines()) {
        bytes += encoder.encode(line);
        // The last line gets its line end too. Text mode below turns it into the platform's own,
        // CR LF on Windows.
        bytes += '\n';
    }
    QFile file(fileName);
    // An existing file is emptied on opening. A write that comes up short raises just like a
    // failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) || file.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}

void TErrorMsgForm::Button_SaveClick()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog is made of widgets that can be reached through SaveDialog(); a native one
    // would not offer them.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilter(QStringLiteral("txt (*.txt)"));
    if (!DefaultFileName.isEmpty())
        dialog.selectFile(DefaultFileName);
    m_saveDialog = &dialog;
    const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The dialog lives on the stack, so the pointer is reset before the function can return or
    // saving can raise.
    m_saveDialog = nullptr;
    if (confirmed)
        SaveLinesToFile(dialog.selectedFiles().first());
}

void TErrorMsgForm::Button_CloseClick() { close(); }
