/*
 * Runs the main window's side of the open workspaces. RegisterChildForm puts a workspace in the
 * list and under the menu; from then on the messages the forms post reach MainWndProc, which
 * updates or removes the entry and hides or shows the bars. Start must be called to connect those
 * messages, to begin keeping the window maximised and to check for a running copy. An event filter
 * on the main window restarts the fitting timer and refuses to close while a listed workspace has
 * a window. The background picture functions stand apart and share only the settings value named
 * by ImageFile.
 */
#include "QXMainUnit.h"
#include "DMUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "QXPanelUnit.h"
#include "RegistryUnit.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

// Upper and lower case both, for file systems that tell them apart.
const QString BackgroundPictureFilter =
    QStringLiteral("BMP,JPG,JPEG (*.bmp *.Bmp *.BMP *.jpg *.Jpg *.JPG *.jpeg *.Jpeg *.JPEG)");

namespace {

// The static is built at the first call, so the chooser can be used whatever the order in which
// other globals are set up. While it is empty, choosePicture opens the file dialog.
TPictureChooser& pictureChooser()
{
    static TPictureChooser chooser;
    return chooser;
}

bool choosePicture(QString& path, const QString& filter)
{
    if (pictureChooser())
        return pictureChooser()(path, filter);
    path = QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter);
    return !path.isEmpty();
}

const QString KeyError = QStringLiteral("QXSOFTWARE键打开或建立错误");

// A name for the lock file and the local server that any title can give.
QString instanceKey(const QString& title)
{
    // Only the first 16 of the 40 hex digits are kept, so the key is 18 plain letters and digits
    // whatever characters the title holds. The same title gives the same key in every run, which
    // is how two copies meet.
    const QByteArray hash = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("QX") + QString::fromLatin1(hash);
}

// The lock and the socket live in the user's own folder, so that another
// user's copy, running or dead, is never in the way.
QString instanceFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The folder must exist before a lock file or socket can be created in it.
    QDir().mkpath(folder);
    return folder;
}

QString instanceServerName(const QString& key)
{
#ifdef Q_OS_WIN
    // Pipe names are shared by every user of the machine.
    const QByteArray user = qEnvironmentVariable("USERDOMAIN").toUtf8() + '\\' + qEnvironmentVariable("USERNAME").toUtf8();
    return key + QLatin1Char('_') +
           QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(16));
#else
    // A full path is used as the socket's own location, and the folder already keeps users apart.
    return QDir(instanceFolder()).filePath(key);
#endif
}

} // namespace

// Returns the former chooser so that the caller can put it back afterwards.
TPictureChooser SetPictureChooser(TPictureChooser chooser)
{
    TPictureChooser old = pictureChooser();
    pictureChooser() = std::move(chooser);
    return old;
}

TQXMain::TQXMain(QWidget* mainForm) : QObject(mainForm), m_mainForm(mainForm)
{
    setObjectName(QStringLiteral("QXMain"));
    if (mainForm) {
        // This object is already among the children, as the base constructor has set the parent,
        // hence the test against this. Throwing here, before the filter and the main form are set,
        // leaves the first manager's work untouched.
        for (QObject* o : mainForm->children())
            if (o != this && qobject_cast<TQXMain*>(o))
                throw EInvalidOperation(QStringLiteral("TQXMain"));
        mainForm->installEventFilter(this);
        m_fitTimer = new QTimer(this);
        // Each start begins the 150 ms again, so a burst of moves and resizes ends in a single
        // check after the last of them.
        m_fitTimer->setSingleShot(true);
        m_fitTimer->setInterval(150);
        connect(m_fitTimer, &QTimer::timeout, this, &TQXMain::KeepMainWindowMaximised);
        TQXFormMessages::SetMainForm(mainForm);
    }
    IsHidePanel = true;
}

TQXMain::~TQXMain()
{
    // The server closes while the lock is still held. With the order reversed, a new copy could
    // already be listening under the same name when this one clears it away.
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
    // Cleared only when it is still this manager's form, so that a main form set later by someone
    // else stays.
    if (TQXFormMessages::MainForm() == m_mainForm)
        TQXFormMessages::SetMainForm(nullptr);
}

void TQXMain::Start(const QString& title)
{
    // A second call must not connect again, or every message would be handled twice. The check for
    // a running copy may be repeated, since it answers true at once while the lock is held.
    if (!m_started) {
        m_started = true;
        m_keepMaximised = true;
        connect(TQXFormMessages::Instance(), &TQXFormMessages::FormMessage, this, &TQXMain::MainWndProc);
    }
    CheckSingleInstance(title);
}

// ---- The list ---------------------------------------------------------------------

int TQXMain::indexOf(qint64 id) const
{
    for (int i = 0; i < m_children.size(); ++i)
        if (m_children.at(i).Id == id)
            return i;
    return -1;
}

// The pointer leads into the list itself and holds only until an entry is added or removed.
const TChildForm* TQXMain::FindChildByHandle(qint64 id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &m_children.at(i);
}

// Entries are added at the head, so of several with the same name the newest is found.
const TChildForm* TQXMain::FindChildByName(const QString& formName) const
{
    for (const TChildForm& c : m_children)
        if (c.FormName == formName)
            return &c;
    return nullptr;
}

bool TQXMain::AnyChildShown() const
{
    for (const TChildForm& c : m_children)
        if (c.Shown)
            return true;
    return false;
}

// MainMenuIndex counts the menu bar's actions from 0. Callers take nullptr, for no menu or an
// index out of range, to mean that the windows are not listed in a menu.
QAction* TQXMain::OpenWindowsItem() const
{
    if (!MainMenu)
        return nullptr;
    const QList<QAction*> items = MainMenu->actions();
    return MainMenuIndex >= 0 && MainMenuIndex < items.size() ? items.at(MainMenuIndex) : nullptr;
}

void TQXMain::removeAt(int index)
{
    TChildForm entry = m_children.takeAt(index);
    // The pointer is null when the menu item has already been destroyed elsewhere; the list entry
    // goes either way.
    if (entry.MenuItem) {
        if (QAction* item = OpenWindowsItem(); item && item->menu())
            item->menu()->removeAction(entry.MenuItem);
        delete entry.MenuItem.data();
    }
    hideEmptyMenu();
}

void TQXMain::hideEmptyMenu()
{
    QAction* item = OpenWindowsItem();
    if (!item)
        return;
    // Text and visibility are both given back by RegisterChildForm when the next workspace opens.
    if (!item->menu() || item->menu()->actions().isEmpty()) {
        item->setText(QString());
        item->setVisible(false);
    }
}

// A window matches by object name or by class name with a leading T: "QXDForm" finds a window of
// class TQXDForm even if its object name differs. Hidden windows are passed over, while minimised
// ones count as found.
QWidget* TQXMain::findFormWindow(const QString& formName) const
{
    const QByteArray className = "T" + formName.toUtf8();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == m_mainForm || w->isHidden())
            continue;
        if (w->objectName() == formName || className == w->metaObject()->className())
            return w;
    }
    return nullptr;
}

int TQXMain::ActivateOpenForm(const QString& formName)
{
    if (m_children.isEmpty())
        return 0;
    int index = -1;
    for (int i = 0; i < m_children.size(); ++i)
        if (m_children.at(i).FormName == formName) {
            index = i;
            break;
        }
    if (index < 0)
        return 0;
    if (QWidget* w = findFormWindow(formName)) {
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->raise();
        w->activateWindow();
        if (TQXChild* child = TQXChild::Of(w))
            child->FormWndProc(ScRestore);
        return 1;
    }
    // The entry has outlived its window. It is dropped, and the answer 0 lets the caller open the
    // workspace afresh.
    removeAt(index);
    return 0;
}

// The id must be the one the form posts its messages with, as MainWndProc finds the entry by
// nothing else. The entry counts as shown at once, without waiting for the form's message. With no
// menu item to carry it, the workspace is still listed, only without a MenuItem.
void TQXMain::RegisterChildForm(const QString& formName, qint64 id, std::function<void()> onClick,
                                const QString& caption)
{
    HidePanels();
    HideToolBars();
    TChildForm entry;
    entry.Id = id;
    entry.FormName = formName;
    entry.Shown = true;
    if (QAction* item = OpenWindowsItem()) {
        item->setText(QStringLiteral("打开的窗口"));
        item->setVisible(true);
        QMenu* menu = item->menu();
        if (!menu) {
            menu = new QMenu(MainMenu);
            item->setMenu(menu);
        }
        auto* sub = new QAction(caption, menu);
        if (onClick)
            connect(sub, &QAction::triggered, this, [onClick] { onClick(); });
        menu->addAction(sub);
        entry.MenuItem = sub;
    }
    m_children.prepend(entry);
}

void TQXMain::MainWndProc(int message, qint64 id)
{
    // Messages are posted, so one can arrive after its entry has been removed; it is ignored, as
    // is one from a form that was never registered.
    const int i = indexOf(id);
    if (i < 0)
        return;
    switch (message) {
    case fmShow:
        // Asked before this entry is marked, so the hiding is done only on going from no shown
        // workspace to one.
        if (!AnyChildShown()) {
            HidePanels();
            HideToolBars();
        }
        m_children[i].Shown = true;
        break;
    case fmHide:
        m_children[i].Shown = false;
        // With A and B shown, hiding A leaves the bars hidden because B still counts; hiding B
        // then brings them back.
        if (!AnyChildShown())
            ShowToolBars();
        break;
    case fmClose:
        IsExclusiveOpen = false;
        // Cleared before the question below, because the closing workspace stays in the list until
        // removeAt and would otherwise count as shown.
        m_children[i].Shown = false;
        if (!AnyChildShown())
            ShowToolBars();
        removeAt(i);
        break;
    default:
        break;
    }
}

// ---- The main window ----------------------------------------------------------------

// The main window cannot be dragged or maximised through its caption bar: what the window
// manager allows the user (a drag, a double click that restores it) is put back, so that
// the window stays maximised over the screen's available area.
void TQXMain::KeepMainWindowMaximised()
{
    QWidget* w = m_mainForm;
    if (!w || !w->isVisible() || w->isMinimized() || w->isFullScreen() || !w->screen())
        return;
    if (!w->isMaximized()) {
        // The window manager answers this request later, so the timer is started for a second pass
        // that measures the result.
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        m_fitTimer->start();
        return;
    }
    // Maximised, but where no window manager placed it (or one moved it): by hand.
    const QRect area = w->screen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    // Setting the geometry below causes move and resize events that start the timer again; this
    // test ends the cycle once the frame fits.
    if (frame == area)
        return;
    const QRect client = w->geometry();
    // setGeometry places the client area without its frame, so the frame's widths are taken off
    // first. A frame at (100,100) of 800x600 around a client at (108,131) of 784x561 gives margins
    // 8, 31, 8 and 8; an area of 1920x1040 at (0,0) then gives a client at (8,31) of 1904x1001.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QRect wanted = area.marginsRemoved(margins);
    if (client != wanted)
        w->setGeometry(wanted);
}

bool TQXMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainForm && m_keepMaximised) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            // After the window manager's own answer to the change has come in.
            m_fitTimer->start();
            break;
        default:
            break;
        }
    }
    if (watched == m_mainForm && event->type() == QEvent::Close) {
        // Every workspace still open keeps the main window, not only the newest.
        for (const TChildForm& c : m_children) {
            // The window itself is looked for, so an entry whose window is gone or hidden does not
            // hold up the exit.
            if (findFormWindow(c.FormName)) {
                ShowWarning(QStringLiteral("请先关闭打开的全部子程序后,才能退出系统"));
                HidePanels();
                // Both steps are needed: a close event is accepted unless ignored, and returning
                // true keeps the window's own handler from seeing it.
                event->ignore();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TQXMain::HidePanels()
{
    // With IsHidePanel off, neither HidePanels nor ShowPanels touches the panels, at any depth
    // below the main window.
    if (!IsHidePanel || !m_mainForm)
        return;
    for (TQXPanel* p : m_mainForm->findChildren<TQXPanel*>())
        p->hide();
}

void TQXMain::ShowPanels()
{
    if (!IsHidePanel || !m_mainForm)
        return;
    for (TQXPanel* p : m_mainForm->findChildren<TQXPanel*>())
        p->show();
}

void TQXMain::HideToolBars()
{
    if (!HideToolBar || !m_mainForm)
        return;
    for (QToolBar* bar : m_mainForm->findChildren<QToolBar*>())
        bar->hide();
    for (QWidget* w : m_mainForm->findChildren<QWidget*>(QStringLiteral("MainPanel")))
        w->hide();
}

void TQXMain::ShowToolBars()
{
    if (!HideToolBar || !m_mainForm)
        return;
    for (QToolBar* bar : m_mainForm->findChildren<QToolBar*>())
        bar->show();
}

// ---- Rights ---------------------------------------------------------------------------

void TQXMain::GetProgramRights(const QString& groupName, const QString& programName, TProgramRights& rights,
                               const QString& userId)
{
    // The manager's own database name goes first; the program-wide one serves when it is empty.
    rights = ReadProgramRights(DataBaseName.isEmpty() ? QXDatabaseName : DataBaseName, groupName, programName, userId);
}

bool TQXMain::CanBrowseProgram(const QString& groupName, const QString& programName, const QString& userId)
{
    TProgramRights rights;
    GetProgramRights(groupName, programName, rights, userId);
    // A program for which no rights were found is refused, not opened by default.
    return rights.Found && rights.Browse;
}

// ---- Background picture -------------------------------------------------------------

QString TQXMain::ChooseBackground()
{
    if (ImageFile.isEmpty())
        return {};
    // Opened before the dialog, so the user is not asked for a picture whose path could not be
    // stored.
    auto key = OpenRegistryKey();
    if (!key) {
        ShowWarning(KeyError);
        return {};
    }
    QString path;
    if (!choosePicture(path, BackgroundPictureFilter))
        return {};
    if (!QFileInfo(path).isFile()) {
        ShowWarning(QStringLiteral("图像文件不存在"));
        return {};
    }
    // Stored as an absolute path so that a later run from another working folder finds the same
    // file.
    path = QFileInfo(path).absoluteFilePath();
    key->setValue(ImageFile, path);
    // QSettings may put off writing; only after sync does the status tell whether the value was
    // stored.
    key->sync();
    if (key->status() != QSettings::NoError) {
        ShowWarning(KeyError);
        return {};
    }
    return path;
}

void TQXMain::ClearBackground()
{
    if (ImageFile.isEmpty())
        return;
    auto key = OpenRegistryKey();
    if (!key) {
        ShowWarning(KeyError);
        return;
    }
    key->remove(ImageFile);
    key->sync();
}

QString TQXMain::LoadBackground()
{
    if (ImageFile.isEmpty())
        return {};
    auto key = OpenRegistryKey();
    if (!key) {
        ShowWarning(KeyError);
        return {};
    }
    const QString path = key->value(ImageFile).toString();
    // A stored path whose file has gone gives an empty answer, but the setting itself is kept.
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

// ---- One running copy ---------------------------------------------------------------

void TQXMain::bringMainToFront()
{
    if (!m_mainForm)
        return;
    if (m_mainForm->isMinimized())
        m_mainForm->setWindowState(m_mainForm->windowState() & ~Qt::WindowMinimized);
    m_mainForm->raise();
    m_mainForm->activateWindow();
    emit ActivatedByOtherCopy();
}

// The lock decides which copy runs, and the local server only carries the wish to come to the
// front. The first copy keeps both until it is destroyed; a later one shows a warning, calls the
// first and asks for its own termination.
bool TQXMain::CheckSingleInstance(const QString& title)
{
    if (m_lock)
        return true;
    const QString key = instanceKey(title);
    const QString server = instanceServerName(key);
    auto lock = std::make_unique<QLockFile>(QDir(instanceFolder()).filePath(key + QStringLiteral(".lock")));
    // Only a copy that is still running holds the lock; a dead one's lock is taken over.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        // A copy that crashed can leave its socket file behind, which would make listen fail.
        // Removing it is done only with the lock held, when no running copy owns the name.
        QLocalServer::removeServer(server);
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            // Several connections may be waiting at one signal, so all are taken. The connection
            // itself is the request; what is written to it is not read.
            while (QLocalSocket* socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                bringMainToFront();
            }
        });
        m_server->listen(server);
        return true;
    }
    ShowWarning(QStringLiteral("程序已经运行"));
    QLocalSocket socket;
    socket.connectToServer(server);
    // The waits are limited to two seconds and one second, so a copy that does not answer cannot
    // hold this one up. Termination is requested below whether or not the call got through.
    if (socket.waitForConnected(2000)) {
        socket.write("front");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
    RequestTermination();
    return false;
}
