/*
 * Builds the main window (menu, tool bar, desktop icons, status bar) and opens the program's
 * workspaces from it. Windows are made by factories registered under a window name; m_entries ties
 * a menu action to such a name and to the right it needs. Tool buttons and desktop icons trigger
 * the menu action, so they take the same route as the menu: click handler, entryOf, openWorkspace,
 * showWorkspace. QXMain holds the shared state, namely the list of open forms and the
 * IsExclusiveOpen flag that shuts out other workspaces. The menu must be built before the tool bar
 * and the desktop, which link to its actions, and FormCreate runs after all the parts exist.
 */
#include "MainFormUnit.h"
#include "AttachmentOpenUnit.h"
#include "EnrolmentStoreUnit.h"
#include "QueryArchiveLendFormUnit.h"
#include "HelpUnit.h"
#include "BackupUnit.h"
#include "DMUnit.h"
#include "DialectUnit.h"
#include "ExceptionUnit.h"
#include "OtherFunUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "ImeUnit.h"
#include "ImesFormUnit.h"
#include "QXChildUnit.h"
#include "QXMainUnit.h"
#include "QXQueryUnit.h"
#include "RegistryUnit.h"
#include "RunTimeNoticeUnit.h"
#include "SelectReportFormUnit.h"
#include "SetAutoIDFormUnit.h"
#include "StartUpUnit.h"
#include "SysRoutinesUnit.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

// Stays null until the constructor has finished. RegisterWindowFactory tests it, so factories may
// be registered before the window exists; FormCreate then picks them up through
// UpdateCommandStates.
TMainForm* MainForm = nullptr;

namespace {

// The group and program names serve as keys when rights are looked up, as well as text on the
// screen. Changing one here changes which right is asked for.
const QString ArchiveGroup = QStringLiteral("档案管理");
const QString SystemGroup = QStringLiteral("系统管理");
const QString LendQueryProgram = QStringLiteral("档案借阅记录查询管理");
const QString ExclusiveRefusal = QStringLiteral("当数据备份与恢复窗口打开时,不能打开其它的窗口");
const QString CloseOthersFirst = QStringLiteral("请先关闭其它的窗口");
const QString ExitRefusal = QStringLiteral("请先关闭打开的全部子程序后,才能退出系统");
const QString MakerLine = QStringLiteral("禾岚软件工作室  卷汇管理系统");

// A function-local static is made on the first call, so a registration run from another unit's
// static initialiser finds a ready table whatever the order of initialisation.
QHash<QString, TWindowFactory>& factories()
{
    static QHash<QString, TWindowFactory> f;
    return f;
}

QScreen* mainScreen() { return QGuiApplication::primaryScreen(); }

// Falls back to 1024 x 768 when there is no screen; FormCreate uses the result for the status
// panel's width and, without a screen, for the window itself.
QSize screenSize()
{
    QScreen* s = mainScreen();
    return s ? s->geometry().size() : QSize(1024, 768);
}

// The desktop and tool-bar pictures: a coloured tile with the function's key character.
QPixmap tilePicture(const QString& glyph, const QColor& colour, int size)
{
    QPixmap picture(size, size);
    // A new pixmap has undefined contents, so without this the corners outside the rounded tile
    // would show leftovers.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0.0, colour.lighter(140));
    g.setColorAt(1.0, colour);
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(g);
    // The inset of 1.5 keeps the one-pixel border inside the picture: at size 28 the tile runs
    // from 1.5 to 26.5.
    p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), size / 6.0, size / 6.0);
    QFont f(QStringLiteral("宋体"));
    // Integer arithmetic: size 28 gives a 17-pixel character (140 / 8), size 64 gives 40.
    f.setPixelSize(size * 5 / 8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(picture.rect(), Qt::AlignCenter, glyph);
    return picture;
}

} // namespace

// ---- Routines ----------------------------------------------------------------

QString ChineseDateText(const QDate& date) { return date.toString(QStringLiteral("yyyy年MM月dd日")); }

TSqlFragment OverdueLoanCondition(const QDate& workingDate)
{
    // The rule the lending query lists them by.
    return OverdueLendCondition(workingDate);
}

QString OverdueQuestion(const QDate& workingDate, int count)
{
    return QStringLiteral("今天日期：") + ChineseDateText(workingDate) + QStringLiteral("\r\n") + QStringLiteral("有 ") +
           QString::number(count) + QStringLiteral(" 个借阅档案过借阅期限未归还,是否显示这些借阅档案资料");
}

// Falls back to a fixed word when no name comes back. With that word N1Click's suffix gives
// "档案明细资料查询管理", the caption N1 starts with.
QString LoadDetailRecordWord()
{
    const QString word = GetProgramName(1, 3, QStringLiteral("查询管理"));
    return word.isEmpty() ? QStringLiteral("档案明细资料") : word;
}

// A later registration under the same name replaces the earlier one, and an empty factory takes
// the name out, which disables its menu entry.
void RegisterWindowFactory(const QString& windowName, TWindowFactory factory)
{
    if (factory)
        factories().insert(windowName, std::move(factory));
    else
        factories().remove(windowName);
    // Entries follow a registration at once when the window is already up.
    if (MainForm)
        MainForm->UpdateCommandStates();
}

bool HasWindowFactory(const QString& windowName) { return factories().contains(windowName); }

// ---- The window ------------------------------------------------------------------

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // Made first because buildMenu writes the menu and background settings into it.
    QXMain = new TQXMain(this);
    QXMain->setObjectName(QStringLiteral("QXMain"));
    // The order matters: buildToolBar and buildDesktop take the QAction pointers made here and
    // would connect to unset ones if they ran earlier.
    buildMenu();
    buildToolBar();
    buildDesktop();
    buildStatusBar();
    // Connected after the menu and the tool bar, since the slot writes to N1 and ToolButton5, and
    // before FormCreate, so that a change announced while it loads the word already reaches them.
    connect(RunTimeNotices(), &TRunTimeNotices::DetailRecordWordChanged, this, &TMainForm::ShowDetailRecordWord);
    FormCreate();
    // Known only once made: a creation that failed leaves no dangling main window behind.
    MainForm = this;
}

TMainForm::~TMainForm()
{
    FormDestroy();
    // The test leaves the pointer alone when it names another main window.
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // Makes an action owned by the form, named after its field, and appends it to the menu; the
    // order of the calls is therefore the order on the screen.
    auto item = [this](QMenu* menu, const char* name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        menu->addAction(a);
        return a;
    };
    ArchiveMenu = bar->addMenu(QStringLiteral("档案管理"));
    ArchiveMenu->setObjectName(QStringLiteral("ArchiveMenu"));
    MenuArchiveType = item(ArchiveMenu, "MenuArchiveType", QStringLiteral("档案类别资料录入编辑"));
    N13 = item(ArchiveMenu, "N13", QStringLiteral("档案资料录入编辑管理"));
    ArchiveMenu->addSeparator();
    N1 = item(ArchiveMenu, "N1", QStringLiteral("档案明细资料查询管理"));
    N24 = item(ArchiveMenu, "N24", LendQueryProgram);
    ArchiveMenu->addSeparator();
    EXCEL1 = item(ArchiveMenu, "EXCEL1", QStringLiteral("EXCEL资料导入管理"));
    ArchiveMenu->addSeparator();
    N16 = item(ArchiveMenu, "N16", QStringLiteral("单位名称录入编辑"));
    ArchiveMenu->addSeparator();
    EXITMENU = item(ArchiveMenu, "EXITMENU", QStringLiteral("退出[T]"));
    EXITMENU->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

    SystemMenu = bar->addMenu(QStringLiteral("系统管理"));
    SystemMenu->setObjectName(QStringLiteral("SystemMenu"));
    USERMENU = item(SystemMenu, "USERMENU", QStringLiteral("用户管理"));
    CHANGEPASSWORDMENU = item(SystemMenu, "CHANGEPASSWORDMENU", QStringLiteral("用户口令修改"));
    SystemMenu->addSeparator();
    N5 = item(SystemMenu, "N5", QStringLiteral("数据备份管理"));
    N22 = item(SystemMenu, "N22", QStringLiteral("数据恢复管理"));
    SystemMenu->addSeparator();
    N7 = item(SystemMenu, "N7", QStringLiteral("过时数据删除"));
    SystemMenu->addSeparator();
    N10 = item(SystemMenu, "N10", QStringLiteral("设置输入法"));
    N6 = item(SystemMenu, "N6", QStringLiteral("改变主窗口图像"));
    N11 = item(SystemMenu, "N11", QStringLiteral("改变主窗口颜色"));
    N28 = item(SystemMenu, "N28", QStringLiteral("编号方式设置修改"));
    N26 = item(SystemMenu, "N26", QStringLiteral("数据库连接参数设置"));
    // Hidden from the menu but still connected below, so making one visible is enough to bring its
    // command back. They are not in m_entries, so UpdateCommandStates leaves them alone.
    for (QAction* hidden : {N10, N6, N11})
        hidden->setVisible(false);

    HelpMenu = bar->addMenu(QStringLiteral("帮助[F1]"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    F11 = item(HelpMenu, "F11", QStringLiteral("帮助"));
    F11->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 also in the workspaces, which are windows of their own.
    F11->setShortcutContext(Qt::ApplicationShortcut);
    N2 = item(HelpMenu, "N2", QStringLiteral("关于"));

    // Hidden while it has no use; it still takes a place in the bar, the fourth one, which is 3
    // counted from zero after the archive, system and help menus.
    OpenWindowMenu = bar->addMenu(QStringLiteral(" "));
    OpenWindowMenu->setObjectName(QStringLiteral("OpenWindowMenu"));
    OpenWindowMenu->menuAction()->setVisible(false);
    // The desktop and the tool bar stay while workspaces are open.
    QXMain->HideToolBar = false;
    QXMain->IsHidePanel = false;
    QXMain->MainMenu = bar;
    QXMain->MainMenuIndex = 3;
    QXMain->ImageFile = RegBackgroundImage;

    // One row for an action that opens a workspace: action, window name, rights group, program
    // name, kind of right. The values are positional. N1's program is left empty because entryOf
    // fills in the current name; for USERMENU the program name serves the refusal text, as the
    // right itself is the administrator flag. Commands run in place, such as N5 or N22, are not
    // listed and check their rights in their own handlers.
    m_entries = {
        {MenuArchiveType, QStringLiteral("ArchiveTypeForm"), ArchiveGroup, QStringLiteral("档案类别资料录入编辑"),
         TRightKind::Program},
        {N13, QStringLiteral("ArchiveForm"), ArchiveGroup, QStringLiteral("档案资料录入编辑管理"), TRightKind::Program},
        {N1, QStringLiteral("QueryArchiveDetailForm"), ArchiveGroup, QString(), TRightKind::Program},
        {N24, QStringLiteral("QueryArchiveLendForm"), ArchiveGroup, LendQueryProgram, TRightKind::Program},
        {EXCEL1, QStringLiteral("IntoArchiveForm"), ArchiveGroup, QStringLiteral("EXCEL资料导入管理"),
         TRightKind::Program},
        {N16, QStringLiteral("CompanyForm"), ArchiveGroup, QStringLiteral("单位名称录入编辑"), TRightKind::Program},
        {USERMENU, QStringLiteral("UserForm"), QString(), QStringLiteral("人员管理"), TRightKind::AdminOnly},
        {CHANGEPASSWORDMENU, QStringLiteral("PasswordChangeForm"), QString(), QString(), TRightKind::None},
        {N7, QStringLiteral("DeleteDataForm"), SystemGroup, QStringLiteral("过时数据删除"), TRightKind::Program},
    };

    // The action is passed as the sender because its text becomes the workspace's caption and the
    // action itself is kept for calling the workspace up again.
    connect(MenuArchiveType, &QAction::triggered, this, [this] { MenuArchiveTypeClick(MenuArchiveType); });
    connect(N13, &QAction::triggered, this, [this] { N13Click(N13); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(N1); });
    connect(N24, &QAction::triggered, this, [this] { N24Click(N24); });
    connect(EXCEL1, &QAction::triggered, this, [this] { EXCEL1Click(EXCEL1); });
    connect(N16, &QAction::triggered, this, [this] { N16Click(N16); });
    connect(USERMENU, &QAction::triggered, this, [this] { USERMENUClick(USERMENU); });
    connect(CHANGEPASSWORDMENU, &QAction::triggered, this, [this] { CHANGEPASSWORDMENUClick(CHANGEPASSWORDMENU); });
    connect(N7, &QAction::triggered, this, [this] { N7Click(N7); });
    connect(N10, &QAction::triggered, this, &TMainForm::N10Click);
    connect(N5, &QAction::triggered, this, &TMainForm::N5Click);
    connect(N22, &QAction::triggered, this, &TMainForm::N22Click);
    connect(N6, &QAction::triggered, this, &TMainForm::N6Click);
    connect(N11, &QAction::triggered, this, &TMainForm::N11Click);
    connect(N28, &QAction::triggered, this, &TMainForm::N28Click);
    connect(N26, &QAction::triggered, this, &TMainForm::N26Click);
    connect(EXITMENU, &QAction::triggered, this, &TMainForm::EXITMENUClick);
    connect(F11, &QAction::triggered, this, &TMainForm::F11Click);
    connect(N2, &QAction::triggered, this, &TMainForm::N2Click);
}

void TMainForm::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(28, 28));
    // Together with the hidden toggle action below, this keeps the main window's pop-up list of
    // tool bars from being used to hide the bar.
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->toggleViewAction()->setVisible(false);
    auto button = [this](const char* name, const QPixmap& picture, const QString& hint, QAction* item) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setIcon(QIcon(picture));
        b->setAutoRaise(true);
        b->setToolTip(hint);
        ToolBar1->addWidget(b);
        // The button runs its menu item's click, and is usable exactly when the item is.
        connect(b, &QToolButton::clicked, item, &QAction::trigger);
        connect(item, &QAction::enabledChanged, b, &QWidget::setEnabled);
        // enabledChanged fires on a change, not on connecting, so the present state has to be
        // copied once by hand.
        b->setEnabled(item->isEnabled());
        return b;
    };
    ToolButton2 = button("ToolButton2", tilePicture(QStringLiteral("档"), QColor(0x2E, 0x6D, 0xB4), 28),
                         QStringLiteral("档案管理"), N13);
    // The hint is empty here because it depends on the detail record word; ShowDetailRecordWord
    // sets it.
    ToolButton5 = button("ToolButton5", tilePicture(QStringLiteral("查"), QColor(0x2E, 0x8B, 0x57), 28), QString(), N1);
    ToolButton1 = button("ToolButton1", tilePicture(QStringLiteral("借"), QColor(0xB8, 0x86, 0x0B), 28),
                         LendQueryProgram, N24);
    ToolBar1->addSeparator();
    ToolButton3 = button("ToolButton3", tilePicture(QStringLiteral("备"), QColor(0x6A, 0x5A, 0xCD), 28),
                         QStringLiteral("数据备份"), N5);
    ToolButton4 = button("ToolButton4", tilePicture(QStringLiteral("退"), QColor(0xB2, 0x22, 0x22), 28),
                         QStringLiteral("退出系统"), EXITMENU);
}

void TMainForm::buildDesktop()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Without filling, the palette colour that FormCreate and N11Click set on this panel would not
    // be painted.
    Panel1->setAutoFillBackground(true);
    setCentralWidget(Panel1);

    // Resizes of the panel arrive in eventFilter, which lays the desktop out again.
    Panel1->installEventFilter(this);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The background picture is stretched to the label, and layoutDesktop gives the label the
    // panel's full size.
    Image1->setScaledContents(true);
    Image1->setVisible(false);

    PanelMain = new QFrame(Panel1);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    PanelShow = new QFrame(PanelMain);
    PanelShow->setObjectName(QStringLiteral("PanelShow"));
    PanelArchives = new QFrame(PanelShow);
    PanelArchives->setObjectName(QStringLiteral("PanelArchives"));
    // A fixed size: the icon places below are coordinates inside this 800 x 580 panel, and
    // layoutDesktop centres the panel as a whole.
    PanelArchives->resize(800, 580);
    for (QFrame* white : {PanelShow, PanelArchives}) {
        QPalette p = white->palette();
        p.setColor(QPalette::Window, Qt::white);
        white->setPalette(p);
        white->setAutoFillBackground(true);
    }

    QFont captionFont(QStringLiteral("隶书"));
    captionFont.setPixelSize(16);
    // The field pointer lets the loop store the label it makes in the matching member, so a new
    // icon needs a row here and a place in the array below.
    struct TIcon {
        QLabel** field;
        const char* name;
        const char* glyph;
        QColor colour;
        const char* caption;
        QAction* item;
    };
    const TIcon icons[] = {
        {&Image17, "Image17", "类", QColor(0xC0, 0x5A, 0x1E), "档案类别资料录入编辑", MenuArchiveType},
        {&Image13, "Image13", "档", QColor(0x2E, 0x6D, 0xB4), "档案资料录入编辑管理", N13},
        {&Image22, "Image22", "查", QColor(0x2E, 0x8B, 0x57), "档案明细资料查询管理", N1},
        {&Image20, "Image20", "借", QColor(0xB8, 0x86, 0x0B), "档案借阅记录查询管理", N24},
        {&Image8, "Image8", "导", QColor(0x6A, 0x5A, 0xCD), "EXCEL资料导入管理", EXCEL1},
    };
    // Three icons in the first row, two in the second.
    const QPoint places[] = {{120, 110}, {400, 110}, {680, 110}, {260, 340}, {540, 340}};
    for (size_t i = 0; i < std::size(icons); ++i) {
        const TIcon& icon = icons[i];
        auto* picture = new QLabel(PanelArchives);
        picture->setObjectName(QLatin1String(icon.name));
        picture->setPixmap(tilePicture(QString::fromUtf8(icon.glyph), icon.colour, 64));
        picture->setFixedSize(72, 72);
        picture->setAlignment(Qt::AlignCenter);
        picture->setToolTip(QStringLiteral("用鼠标左键双击图标"));
        // A place gives the middle of the picture's top edge. For (120, 110) the 72-pixel picture
        // starts at x = 84, and its 220-pixel caption spans 10 to 230 at y = 190; the next caption
        // in the row starts at 290, so they do not overlap.
        picture->move(places[i] - QPoint(36, 0));
        picture->installEventFilter(this);
        auto* caption = new QLabel(QString::fromUtf8(icon.caption), PanelArchives);
        caption->setObjectName(QLatin1String(icon.name) + QStringLiteral("Caption"));
        caption->setFont(captionFont);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        caption->setGeometry(places[i].x() - 110, places[i].y() + 80, 220, 24);
        *icon.field = picture;
        // This map is how eventFilter recognises an icon and how UpdateCommandStates finds the
        // action whose state the icon copies.
        m_icons.insert(picture, icon.item);
    }
}

void TMainForm::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("QXStatusBar"));
    bar->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(bar);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setAlignment(Qt::AlignCenter);
    StatusPanel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanel1 = new QLabel(bar);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setAlignment(Qt::AlignCenter);
    StatusPanel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(StatusPanel0);
    // The stretch of 1 gives the date panel the width that the fixed first panel leaves over.
    bar->addWidget(StatusPanel1, 1);
}

void TMainForm::FormCreate()
{
    const QSize screen = screenSize();
    // The window covers the screen's working area; it is shown maximised.
    if (QScreen* s = mainScreen())
        setGeometry(s->availableGeometry());
    else
        resize(screen);
    // The client area is what the menu, the tool bar and the status bar leave: the
    // large workspaces are sized by it so that they fit below the tool bar.
    layout()->activate();
    // Valid because the layout was activated just before; until then the panel still has the size
    // it was created with. eventFilter replaces both numbers when the panel is resized after
    // showing.
    MainClientHeight = Panel1->height();
    MainClientWidth = Panel1->width();

    // Three fifths of the screen's width: 1024 pixels give 614.4, rounded to 614.
    StatusPanel0->setFixedWidth(int(std::lround(screen.width() / 5.0 * 3)));
    StatusPanel0->setText(MakerLine);
    StatusPanel1->setText(ChineseDateText(QDate::currentDate()));

    TempFolder = GetTempDirectory();
    DateSeparator = QStringLiteral("-");
    // Table copies left behind by an earlier backup or restore go at every start.
    if (IsDirectory(GetWorkingDirectory()))
        DeleteBackupTableFiles();
    RemoveStaleAttachmentFolders();

    QXMain->DataBaseName = QXDatabaseName;
    QXMain->Start(ApplicationTitle);

    CurrentCompanyName = StoredCompanyName();
    setWindowTitle(CurrentCompanyName + QStringLiteral("卷汇管理系统"));

    SetDetailRecordWord(LoadDetailRecordWord());

    const QString background = QXMain->LoadBackground();
    if (!background.isEmpty())
        loadBackgroundPicture(background);

    // The colour is kept as decimal text in the form N11Click saves. Empty text means that none is
    // stored, and the panel keeps its default palette.
    const QString colour = ReadRegistryInteger(RegMainColor);
    if (!colour.isEmpty()) {
        QPalette p = Panel1->palette();
        p.setColor(QPalette::Window, BgrColor(colour.trimmed().toUInt()));
        Panel1->setPalette(p);
    }

    WorkstationNumber = AssignWorkstationNumber(GetLocalComputerName());
    // Comes after the menu and the icons are in place, and applies the factories registered before
    // the window was made.
    UpdateCommandStates();
}

void TMainForm::UpdateCommandStates()
{
    // An entry stands disabled until the window it opens is part of the program.
    for (const TWorkspaceEntry& e : m_entries)
        e.Item->setEnabled(HasWindowFactory(e.WindowName));
    // Set apart from the loop because the about box is not a workspace and has no row in
    // m_entries.
    N2->setEnabled(HasWindowFactory(QStringLiteral("AboutForm")));
    // Has to follow the loop above: an icon copies its action's state, which is settled there.
    for (auto it = m_icons.cbegin(); it != m_icons.cend(); ++it)
        it.key()->setEnabled(it.value()->isEnabled());
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The window can be shown more than once, for instance when N6Click hides and shows it again;
    // the flag keeps the overdue reminder from running a second time.
    if (m_shown)
        return;
    m_shown = true;
    // Runs inside the main loop, after the window is on the screen.
    QTimer::singleShot(0, this, &TMainForm::FormShow);
}

void TMainForm::FormShow()
{
    setWindowTitle(CurrentCompanyName + QStringLiteral("卷汇管理系统"));
    // Needed here because eventFilter ignores the panel's resizes until m_shown is set. It comes
    // before the reminder, so the desktop stands in place while the question is asked.
    layoutDesktop();
    RemindOverdueLoans();
}

// Sizes the nested panels from the outside in, as each step reads the one before. With Panel1 at
// 1024 x 600, PanelShow becomes 1004 x 560 at (0, 20) and PanelArchives goes to (102, -10): when
// the icon panel is larger than its parent, it is cut off equally on both sides.
void TMainForm::layoutDesktop()
{
    PanelMain->setGeometry(Panel1->rect());
    Image1->setGeometry(Panel1->rect());
    PanelShow->setGeometry(0, 20, PanelMain->width() - 20, PanelMain->height() - 40);
    PanelArchives->move(int(std::lround((PanelShow->width() - PanelArchives->width()) / 2.0)),
                        int(std::lround((PanelShow->height() - PanelArchives->height()) / 2.0)));
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; isActiveWindow
    // picks out the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// F11Click passes this shared number to ShowHelp, so returning to the main window sets the help
// topic back to the main window's own.
void TMainForm::FormActivate() { HelpContextNumber = 2; }

void TMainForm::FormDestroy() { TQXQuery::CloseAllQueries(QXDatabaseName); }

void TMainForm::RemindOverdueLoans()
{
    // Leaves quietly when a workspace holds the program exclusively or the reminder is switched
    // off.
    if (QXMain->IsExclusiveOpen || !IsAutoNumberOn(SwitchOverdueReminder))
        return;
    TProgramRights rights;
    // Asks for the rights directly instead of through checkRight, so a user without the right is
    // not met by a refusal for something they did not request.
    QXMain->GetProgramRights(ArchiveGroup, LendQueryProgram, rights, CurrentUserID);
    if (!rights.Browse)
        return;
    // The date is taken from ServerDateText, not from this computer's clock. The same day is used
    // for the count, the question and the opened window.
    LoadServerDate();
    const QDate today = QDate::fromString(ServerDateText, QStringLiteral("yyyy-MM-dd"));
    const int n = CountOverdueLoans(today);
    if (n <= 0)
        return;
    // The exclusive flag is looked at again after the answer, as it may have changed while the
    // question stood open.
    if (!AskYesNo(OverdueQuestion(today, n)) || QXMain->IsExclusiveOpen)
        return;
    const QString name = QStringLiteral("QueryArchiveLendForm");
    // Tested before the call below, because looking up an unknown name yields an empty factory,
    // which must not be called.
    if (!HasWindowFactory(name))
        return;
    // The preset hands the working date to the window; openWorkspace passes an empty preset
    // instead.
    QWidget* form = factories().value(name)(this, TWindowPreset{today});
    if (!form)
        return;
    // N24 is given as the handler, so calling this workspace up again later goes through N24Click
    // like one opened from the menu.
    showWorkspace(name, form, N24, LendQueryProgram);
}

// ---- The workspace pattern -----------------------------------------------------------

TMainForm::TWorkspaceEntry TMainForm::entryOf(QAction* item) const
{
    for (const TWorkspaceEntry& e : m_entries)
        if (e.Item == item) {
            // A copy is returned so that N1's program name can be filled in without altering the
            // table. The name depends on the detail record word, which can change while the
            // program runs.
            TWorkspaceEntry copy = e;
            if (item == N1)
                copy.Program = DetailQueryProgramName;
            return copy;
        }
    return {};
}

void TMainForm::refuseProgram(const QString& program)
{
    ShowWarningFor(nullptr, QStringLiteral("您没有在程序\"") + program + QStringLiteral("\"中的权限"));
}

// Shows the refusal itself, so a caller has nothing more to do than return on false.
bool TMainForm::checkRight(const TWorkspaceEntry& entry)
{
    // Starts as granted, which is what lets entries with TRightKind::None through.
    bool granted = true;
    switch (entry.Right) {
    case TRightKind::Program:
        granted = QXMain->CanBrowseProgram(entry.Group, entry.Program, CurrentUserID);
        break;
    case TRightKind::AdminOnly:
        granted = IsSystemAdmin;
        break;
    case TRightKind::None:
        break;
    }
    if (!granted)
        refuseProgram(entry.Program);
    return granted;
}

// Takes over the form: it is deleted when closed, or at once if it has no manager. Callers must
// not use the pointer afterwards without knowing which of the two happened.
void TMainForm::showWorkspace(const QString& windowName, QWidget* form, QAction* handler, const QString& caption)
{
    form->setAttribute(Qt::WA_DeleteOnClose);
    TQXChild* child = TQXChild::Of(form);
    if (!child) {
        // Every workspace carries its manager; one that does not is not shown.
        delete form;
        return;
    }
    child->NotTopShow = true;
    const qint64 id = child->ShowChildForm(ChildShowMode);
    form->raise();
    form->activateWindow();
    // The callback is stored with the open form and may outlive the action; a QPointer turns null
    // when the action is destroyed. Triggering it runs the click handler again, which finds the
    // workspace open and brings it forward through reactivateWorkspace.
    QPointer<QAction> item = handler;
    QXMain->RegisterChildForm(windowName, id, [item] {
        if (item)
            item->trigger();
    }, caption);
}

bool TMainForm::reactivateWorkspace(const QString& windowName)
{
    // A result of 1 counts as "already open"; with other results the caller goes on to create the
    // window.
    if (QXMain->ActivateOpenForm(windowName) != 1)
        return false;
    // The open workspace is shown again through its manager, as when it was opened.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The match is by object name, so a factory has to name its form exactly as the window
        // name it is registered under. The main window and hidden forms are passed over, and the
        // search stops at the first match.
        if (w != this && w->objectName() == windowName && w->isVisible()) {
            if (TQXChild* child = TQXChild::Of(w))
                child->ShowChildForm(ChildShowMode);
            break;
        }
    }
    return true;
}

// The steps run in a fixed order: exclusive use, an open copy, the right, the factory. Each one
// ends the call when it settles the matter.
void TMainForm::openWorkspace(const TWorkspaceEntry& entry, QAction* sender)
{
    if (QXMain->IsExclusiveOpen) {
        ShowWarningFor(nullptr, ExclusiveRefusal);
        return;
    }
    // Comes before the right check, so a workspace that is already open is brought forward without
    // asking for its right again, and no second copy is made.
    if (reactivateWorkspace(entry.WindowName))
        return;
    if (!checkRight(entry))
        return;
    const auto factory = factories().value(entry.WindowName);
    if (!factory)
        return;
    QWidget* form = factory(this, TWindowPreset());
    // A factory may return null; nothing is registered then.
    if (!form)
        return;
    // The caption is the action's text at this moment, so N1's workspace takes the current detail
    // record wording.
    showWorkspace(entry.WindowName, form, sender, sender ? sender->text() : QString());
}

// Runs on the DetailRecordWordChanged notice and brings the menu item and its tool button to the
// same wording.
void TMainForm::ShowDetailRecordWord()
{
    N1->setText(DetailQueryProgramName);
    ToolButton5->setToolTip(DetailQueryProgramName);
}

void TMainForm::MenuArchiveTypeClick(QAction* sender) { openWorkspace(entryOf(MenuArchiveType), sender); }
void TMainForm::N13Click(QAction* sender) { openWorkspace(entryOf(N13), sender); }
void TMainForm::N1Click(QAction* sender)
{
    // Repeats the test openWorkspace makes, so that a refused click leaves DetailQueryProgramName
    // as it was.
    if (QXMain->IsExclusiveOpen) {
        ShowWarningFor(nullptr, ExclusiveRefusal);
        return;
    }
    // Must come before entryOf, which copies this name into the entry as the program whose right
    // is checked.
    DetailQueryProgramName = DetailRecordWord + QStringLiteral("查询管理");
    openWorkspace(entryOf(N1), sender);
}
void TMainForm::N24Click(QAction* sender) { openWorkspace(entryOf(N24), sender); }
void TMainForm::EXCEL1Click(QAction* sender) { openWorkspace(entryOf(EXCEL1), sender); }
void TMainForm::N16Click(QAction* sender) { openWorkspace(entryOf(N16), sender); }
void TMainForm::USERMENUClick(QAction* sender) { openWorkspace(entryOf(USERMENU), sender); }
void TMainForm::CHANGEPASSWORDMENUClick(QAction* sender) { openWorkspace(entryOf(CHANGEPASSWORDMENU), sender); }

void TMainForm::N7Click(QAction* sender)
{
    const TWorkspaceEntry entry = entryOf(N7);
    // This workspace needs the program to itself, so other open forms are refused first. With the
    // exclusive flag already set the count is skipped: the open window may be this very one, and
    // reactivateWorkspace below brings it forward.
    if (!QXMain->IsExclusiveOpen && OpenFormCount() > 0) {
        ShowWarningFor(nullptr, CloseOthersFirst);
        return;
    }
    if (reactivateWorkspace(entry.WindowName))
        return;
    if (!checkRight(entry))
        return;
    const auto factory = factories().value(entry.WindowName);
    if (!factory)
        return;
    // Raised before the factory runs, so the flag already holds while the form is being built, and
    // taken back below if no form comes out of it.
    QXMain->IsExclusiveOpen = true;
    QWidget* form = factory(this, TWindowPreset());
    if (!form) {
        QXMain->IsExclusiveOpen = false;
        return;
    }
    showWorkspace(entry.WindowName, form, sender, sender ? sender->text() : QString());
}

// ---- Commands run in place -------------------------------------------------------------

void TMainForm::N5Click()
{
    if (!QXMain->CanBrowseProgram(SystemGroup, QStringLiteral("数据备份管理"), CurrentUserID)) {
        refuseProgram(QStringLiteral("数据备份管理"));
        return;
    }
    BackupDatabase();
}

void TMainForm::N22Click()
{
    // This command goes by the administrator flag, whereas the backup in N5Click goes by a program
    // right.
    if (!IsSystemAdmin) {
        ShowWarning(QStringLiteral("只有系统管理员才能有恢复数据库的权限"));
        return;
    }
    if (!AskYesNo(QStringLiteral("数据恢复必须在装数据库的服务器电脑上作，是否是在装数据库的服务器电脑")))
        return;
    // Counted after the question has been answered, so the test describes the state right before
    // the restore starts.
    if (OpenFormCount() > 0) {
        ShowWarningFor(nullptr, CloseOthersFirst);
        return;
    }
    RestoreDatabase();
}

void TMainForm::N28Click()
{
    if (!IsSystemAdmin) {
        ShowWarning(QStringLiteral("只有系统管理员才能有设置修改编号方式的权限"));
        return;
    }
    // The numbering settings are changed with no workspace open; the dialog that follows is modal
    // and lives on the stack, so it is gone when the handler returns.
    if (OpenFormCount() > 0) {
        ShowWarningFor(nullptr, CloseOthersFirst);
        return;
    }
    TSetAutoIDForm form(this);
    form.exec();
}

void TMainForm::N26Click()
{
    if (!QXMain->CanBrowseProgram(SystemGroup, QStringLiteral("数据库连接参数设置"), CurrentUserID)) {
        refuseProgram(QStringLiteral("数据库连接参数设置"));
        return;
    }
    EditServerLinkSettings();
}

void TMainForm::N6Click()
{
    // The report selection dialog is borrowed for a two-way choice: its title and both radio
    // buttons get new texts before it is run.
    TSelectReportForm form(this);
    form.setWindowTitle(QStringLiteral("操作选择窗口"));
    form.RadioButton1->setText(QStringLiteral("设置新的窗口背景图像"));
    form.RadioButton2->setText(QStringLiteral("清除窗口背景图像"));
    if (form.exec() != TSelectReportForm::mrOk)
        return;
    if (form.RadioButton2->isChecked()) {
        QXMain->ClearBackground();
        Image1->setVisible(false);
        return;
    }
    const QString path = QXMain->ChooseBackground();
    // An empty path means no picture was chosen, and the present background stays.
    if (path.isEmpty())
        return;
    loadBackgroundPicture(path);
    hide();
    show();
}

void TMainForm::loadBackgroundPicture(const QString& path)
{
    QPixmap picture;
    // Leaves before Image1 is touched, so a file that cannot be read keeps the previous picture,
    // or none, in place.
    if (!picture.load(path))
        return;
    Image1->setPixmap(picture);
    Image1->setVisible(true);
    // Puts the label beneath its sibling PanelMain. The picture then shows in the margins around
    // the white PanelShow, and the icons stay on top.
    Image1->lower();
}

void TMainForm::N11Click()
{
    const QColor chosen = QColorDialog::getColor(Panel1->palette().color(QPalette::Window), this);
    // Cancelling the colour dialog yields an invalid colour.
    if (!chosen.isValid())
        return;
    ShowWarningFor(nullptr, QStringLiteral("如果有主窗口图像，只有在\"改变主窗口图像\"菜单里清除窗口背景图像，才能看到主窗口颜色"));
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, chosen);
    Panel1->setPalette(p);
    // Stored as the old $00BBGGRR number.
    const unsigned int bgr = unsigned(chosen.red()) | unsigned(chosen.green()) << 8 | unsigned(chosen.blue()) << 16;
    // Written as decimal text with red in the lowest byte: pure red is stored as 255, pure blue as
    // 16711680. FormCreate reads it back at the next start.
    SaveRegistryString(RegMainColor, QString::number(bgr));
}

void TMainForm::EXITMENUClick() { close(); }

void TMainForm::F11Click() { ShowHelp(HelpContextNumber); }

void TMainForm::N2Click()
{
    const auto factory = factories().value(QStringLiteral("AboutForm"));
    if (!factory)
        return;
    QWidget* about = factory(this, TWindowPreset());
    // A window that is not a dialog is not shown. Either way it is deleted below, since the about
    // box does not pass through showWorkspace and so has no other owner to free it; deleting null
    // does nothing.
    if (auto* dialog = qobject_cast<QDialog*>(about))
        dialog->exec();
    delete about;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel1 && event->type() == QEvent::Resize && m_shown) {
        // The window manager's frame is known only once the window is shown.
        MainClientHeight = Panel1->height();
        MainClientWidth = Panel1->width();
        // This moves and sizes children of Panel1, not the panel itself, so it does not set off
        // another resize here.
        layoutDesktop();
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The filter also watches Panel1, which is no QLabel; the cast gives null for it, and the
        // look-up in m_icons confirms that a label is one of the desktop icons.
        auto* icon = qobject_cast<QLabel*>(watched);
        if (icon && m_icons.contains(icon) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            IconDoubleClicked(icon);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::IconDoubleClicked(QLabel* icon)
{
    QAction* item = m_icons.value(icon);
    // An event filter receives mouse events of a disabled label too, so the state has to be tested
    // here.
    if (!icon->isEnabled() || !item)
        return;
    // An icon copies its action's state in UpdateCommandStates; an action disabled since then is
    // caught here and answered with a message, as trigger() on it would do nothing visible.
    if (!item->isEnabled()) {
        ShowWarning(QStringLiteral("请先关闭打开的其它窗口"));
        return;
    }
    item->trigger();
}

// ---- Open workspaces -------------------------------------------------------------------

bool TMainForm::IsExclusiveOpen() const { return QXMain->IsExclusiveOpen; }

// Counts what QXMain has on its list of open forms, which showWorkspace adds to; the main window's
// modal dialogs are not registered there by this code.
int TMainForm::OpenFormCount() const { return int(QXMain->OpenForms().size()); }

void TMainForm::N10Click()
{
    TSelectImesForm form(this);
    // The choice goes both into the running session and into the registry; on cancelling, both
    // keep their old value.
    if (form.exec() == TSelectImesForm::mrOk) {
        SessionImeName = form.ChosenName();
        WriteRegistryString(RegImeName, SessionImeName);
    }
}
