#include "QXWindowFunUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QSqlRecord>
#include <cmath>

namespace {

bool haveWindows() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// A box as narrow as a short text leaves the window manager too little room for the caption
// beside its buttons, and it is shortened ("提…息"). The box's own layout decides its width,
// so the room is a spacer across its grid, added once the box has its buttons and icon.
void KeepCaptionRoom(QMessageBox* box, const QString& caption)
{
    constexpr int TitleButtonsRoom = 200;
    constexpr int MinimumBoxWidth = 300;
    const QFontMetrics title(QApplication::font());
    const int width = std::max(MinimumBoxWidth, title.horizontalAdvance(caption) * 3 / 2 + TitleButtonsRoom);
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

class TDialogSink : public TMessageSink {
public:
    bool Show(TMessageKind kind, QWidget* owner, const QString& caption, const QString& text) override
    {
        if (!haveWindows()) {
            qWarning().noquote() << caption + QStringLiteral(": ") + text;
            return false;
        }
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
            KeepCaptionRoom(&box, caption);
            box.exec();
            return box.clickedButton() == yes;
        }
        box.setIcon(kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::Warning);
        QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        KeepCaptionRoom(&box, caption);
        box.exec();
        return true;
    }
};

// A closed box leaves no window active where no window manager hands the activation
// back: the focus the caller then sets would only be noted for later, keys would go
// to that control while the old one kept its focus colour and the text cursor.
void reactivate(QWidget* window)
{
    if (!window || !window->isVisible() || QApplication::activeWindow() == window)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window)
        return;
    window->activateWindow();
    QApplication::setActiveWindow(window);
}

class TWindowPresenter : public TMessagePresenter {
public:
    TMessageSink& Boxes() override { return m_boxes; }

    bool Present(TMessageSink& sink, TMessageKind kind, QWidget* owner, bool ownerIsActive, const QString& caption,
                 const QString& text) override
    {
        if (!haveWindows())
            return sink.Show(kind, owner, caption, text);
        QPointer<QWidget> before = QApplication::activeWindow();
        if (ownerIsActive)
            owner = before;
        QPointer<QWidget> ownerWindow = owner ? owner->window() : nullptr;
        if (owner)
            ForceFocusWindow(owner);
        const bool answer = sink.Show(kind, owner, caption, text);
        if (before || ownerWindow)
            reactivate(before ? before.data() : ownerWindow.data());
        return answer;
    }

private:
    TDialogSink m_boxes;
};

void showWaitCursor(bool waiting)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (waiting)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace

// Before main: every program with these controls has its boxes and its wait cursor.
// The name is given to the linker (CMakeLists.txt), which keeps this unit so.
extern "C" const bool QxWindowFunInstalled = (InstallWindowFun(), true);

void InstallWindowFun()
{
    static TWindowPresenter windowPresenter;
    SetMessagePresenter(&windowPresenter);
    SetWaitIndicator(showWaitCursor);
}

void ForceFocusWindow(QWidget* window)
{
    if (!window)
        return;
    QWidget* top = window->window();
    top->raise();
    top->activateWindow();
}

void FillComboFromQuery(QComboBox* combo, QSqlQuery& query, const QString& fieldName)
{
    QStringList items;
    if (query.isActive()) {
        const int index = query.record().indexOf(fieldName);
        if (index < 0)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(fieldName));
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

void EnsureScreenResolution()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The screen's own pixels, not the scaled ones Qt lays windows out in.
    const long width = std::lround(screen->geometry().width() * screen->devicePixelRatio());
    if (width >= 1024)
        return;
    ShowWarningFor(QApplication::activeWindow(),
                   QStringLiteral("系统需要1024 × 768的屏幕分辨率才能正常显示,系统要调整分辨率到1024 × "
                                  "768，您以后在运行本软件前请将屏幕分辨率设定为：1024 × 768,此时屏幕会闪一下出现黑屏"));
}
