// The template editor's window: menus, the two tool-bar rows, the field panel, the
// canvas, and the dialogs its prompts show by default.
#include "TabuloUnit.h"
#include "MarginkUnit.h"
#include "ReportControl.h"
#include "ReportPrintUnit.h"
#include "ReportQueryDataUnit.h"
#include "SelectItemFormUnit.h"
#include "TabuloDialogsUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QCheckBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QScreen>

namespace {

const QString OpenFilter = QStringLiteral("Scrivo Files (*.Rep);;All Files (*.*)");
const QString PictureFilter =
    QStringLiteral("Bitmaps (*.bmp *.jpg *.jpeg *.ico);;*.bmp (*.bmp);;*.jpg (*.jpg);;*.jpeg (*.jpeg);;*.ico (*.ico)");

// A small drawn glyph for a tool button that has no caption: a piece of table
// with a mark, so the row reads as table commands.
QIcon glyph(const QString& mark, bool grid = true)
{
    // The size matches the 20 by 20 icon size of the first tool bar, so the glyph is shown there
    // without scaling.
    QPixmap pixmap(20, 20);
    // A new QPixmap has undefined contents; without the fill, stray pixels would show around the
    // drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    if (grid) {
        p.setPen(QColor(90, 90, 90));
        // A frame with one line across at y 10 and one down at x 9 gives a table of two rows and
        // two columns. The mark is drawn later and so lies on top of it.
        p.drawRect(1, 3, 17, 14);
        p.drawLine(1, 10, 18, 10);
        p.drawLine(9, 3, 9, 17);
    }
    QFont font(QStringLiteral("宋体"));
    // A pixel size keeps the mark inside the 20 pixel square whatever the screen's dots per inch;
    // a point size would grow with them.
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0, 0, 160));
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, mark);
    return QIcon(pixmap);
}

// The alpha channel is dropped, as only red, green and blue are passed on.
TColorRef toRef(const QColor& c) { return ColorRefOf(c.red(), c.green(), c.blue()); }

} // namespace

// One set of hooks for the whole program, made at the first call. The reference lets
// InstallTemplateEditor assign the hooks, and the prompts read them at the moment they are asked,
// so a hook set after a form was built still takes effect.
TTabuloCatalogueDialogs& TabuloCatalogueDialogs()
{
    static TTabuloCatalogueDialogs dialogs;
    return dialogs;
}

// The order matters: buildWindow creates the list boxes that applySetup fills and the report
// control that ResetPageSize and the zoom work on. The run time is made in the initialiser list,
// so it exists before applySetup hands it the fields and data set lines.
TTabuloForm::TTabuloForm(const TTabuloSetup& setup, QWidget* parent)
    : QDialog(parent), Setup(setup), m_runTime(std::make_unique<TReportRunTime>(this))
{
    setObjectName(QStringLiteral("TabuloForm"));
    // Setup is the form's own copy, so filling in the program's database name does not touch the
    // caller's structure.
    if (Setup.DatabaseName.isEmpty())
        Setup.DatabaseName = QXDatabaseName;
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    buildWindow();
    installDefaultPrompts();
    setCaption(QStringLiteral("[无报表]"));
    // The run time of preview and printing never edits.
    m_runTime->EnableEdit = false;
    m_runTime->EditEpt = false;
    // Wraps the query found for a path in an adapter for the run time; a path without a query
    // gives a null pointer. The lambda keeps this, which is sound as the form owns the run time.
    m_runTime->Environment().FindDataSetComponent = [this](const QString& path) -> std::shared_ptr<TReportDataSet> {
        TQXQuery* query = FindDataSetComponent(this, path);
        return query ? std::make_shared<TQXQueryReportDataSet>(query) : nullptr;
    };
    ReportControl1->ResetPageSize();
    applySetup();
    ShowZoom();
}

// Deleting the run time through unique_ptr needs its full type, which is known in this source
// file.
TTabuloForm::~TTabuloForm() = default;

// Hands the setup to the run time and the field panel. The list boxes are added to without being
// cleared, so a second call would list the fields twice.
void TTabuloForm::applySetup()
{
    m_runTime->SetPrintFields(Setup.PrintFields);
    for (int i = 0; i < Setup.PrintFields.Length(); ++i) {
        const TPrintFields& f = Setup.PrintFields[i];
        if (f.Caption.isEmpty())
            continue;
        // The two flags are tested separately: a field with both is offered in both lists, one
        // with neither in none, though the run time still gets it.
        if (f.InBraces)
            MasterListBox->addItem(f.Caption);
        if (f.InBrackets)
            DetailListBox->addItem(f.Caption);
    }
    // Each given specification becomes one script line, master before detail: a specification A,B
    // gives SetDataSet(A,B); and an empty one gives no line. The text is pasted unchanged, so it
    // must already be a valid argument list.
    QStringList lines;
    if (!Setup.MasterDataSetSpec.isEmpty())
        lines << QStringLiteral("SetDataSet(") + Setup.MasterDataSetSpec + QStringLiteral(");");
    if (!Setup.DetailDataSetSpec.isEmpty())
        lines << QStringLiteral("SetDataSet(") + Setup.DetailDataSetSpec + QStringLiteral(");");
    // The data sets held so far are freed before the lines that describe the new ones are set.
    m_runTime->FreeDataSets();
    m_runTime->SetSetData(lines);
}

// Creates the widgets from top to bottom: menu bar, two tool bars, then the field panel beside the
// canvas. The prompts and the setup come afterwards in the constructor and rely on the pointers
// set here.
void TTabuloForm::buildWindow()
{
    setFont(QFont(QStringLiteral("宋体"), 9));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildMenus(layout);
    buildToolBars(layout);
    auto* body = new QHBoxLayout;
    body->setSpacing(2);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    // Made without a parent because setWidget below hands it to the scroll area, which then
    // deletes it. The report control is its child and goes with it.
    m_canvas = new QWidget;
    ReportControl1 = new TReportControl(m_canvas);
    ReportControl1->setObjectName(QStringLiteral("ReportControl1"));
    ReportControl1->TabuloEdit = true;
    ScrollBox1->setWidget(m_canvas);
    // The canvas keeps its own size and the scroll area shows bars when it is larger than the
    // view. With true it would be stretched to the view, and the zoom could not decide its size.
    ScrollBox1->setWidgetResizable(false);
    body->addWidget(buildFieldPanel());
    // The stretch of 1 gives the spare width to the canvas; the field panel stays at its fixed 150
    // pixels.
    body->addWidget(ScrollBox1, 1);
    layout->addLayout(body, 1);
    // Text typed straight into a cell bypasses the menu and button slots, so the control's signal
    // is what reports it as a change.
    connect(ReportControl1, &TReportControl::CellTextEdited, this, [this] { changed(); });
}

void TTabuloForm::buildMenus(QVBoxLayout* layout)
{
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    // Adds one menu entry and ties it to a slot of the form; an empty key leaves it without a
    // shortcut. The slot is an auto parameter so that any member function pointer that connect
    // accepts can be passed.
    auto add = [this](QMenu* menu, const QString& text, auto slot, const QKeySequence& key = {}) {
        QAction* a = menu->addAction(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        // The action is also added to the form itself, since Action() searches the form's own
        // actions and would not find one that only the menu holds.
        addAction(a);
        return a;
    };
    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    add(file, QStringLiteral("打开(&O)"), &TTabuloForm::FileOpenClick, QKeySequence(Qt::CTRL | Qt::Key_O));
    add(file, QStringLiteral("关闭(&C)"), &TTabuloForm::FileCloseClick);
    // The two save keys differ: F2 runs N29Click, the entry labelled save, and Ctrl+S runs
    // FileSaveClick, the entry labelled save as.
    add(file, QStringLiteral("保存"), &TTabuloForm::N29Click, QKeySequence(Qt::Key_F2));
    add(file, QStringLiteral("另存为(&S)"), &TTabuloForm::FileSaveClick, QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addSeparator();
    add(file, QStringLiteral("报表属性设置(&M)"), &TTabuloForm::MarginSettingClick);
    file->addSeparator();
    add(file, QStringLiteral("退出(&X)"), &TTabuloForm::FileExitClick, QKeySequence(Qt::ALT | Qt::Key_F4));
    QMenu* table = bar->addMenu(QStringLiteral("表格(&T)"));
    // The table entries use the same slots as the matching tool buttons, so a change to a
    // command's behaviour belongs in its slot and reaches both.
    add(table, QStringLiteral("新建表格(&N)"), &TTabuloForm::NewTableClick, QKeySequence(Qt::CTRL | Qt::Key_N));
    table->addSeparator();
    add(table, QStringLiteral("插入行(&I)"), &TTabuloForm::InsertLineClick);
    add(table, QStringLiteral("添加行(&A)"), &TTabuloForm::AddLineClick);
    add(table, QStringLiteral("删除行(&D)"), &TTabuloForm::DeleteLineClick);
    table->addSeparator();
    add(table, QStringLiteral("插入单元格"), &TTabuloForm::InsertCellClick);
    add(table, QStringLiteral("添加单元格"), &TTabuloForm::AddCellClick);
    add(table, QStringLiteral("删除单元格"), &TTabuloForm::DeleteCellClick);
    table->addSeparator();
    add(table, QStringLiteral("合并单元格(&C)"), &TTabuloForm::CombineCellsClick);
    add(table, QStringLiteral("纵向拆分单元格"), &TTabuloForm::VSplitCellClick);
    add(table, QStringLiteral("拆分单元格(&L)"), &TTabuloForm::SplitCellClick);
    table->addSeparator();
    add(table, QStringLiteral("边框线"), &TTabuloForm::CellBorderLineClick);
    add(table, QStringLiteral("斜线"), &TTabuloForm::CellDiagonalLineClick);
    add(table, QStringLiteral("字体..."), &TTabuloForm::CellFontClick);
    add(table, QStringLiteral("颜色..."), &TTabuloForm::CellColorClick);
}

void TTabuloForm::buildToolBars(QVBoxLayout* layout)
{
    auto* first = new QToolBar(this);
    first->setIconSize(QSize(20, 20));
    // Makes one button of the first row. The name becomes the object name by which Button() finds
    // it, so it has to stay unique among the form's tool buttons. The slot receives no caption or
    // name; which command runs depends only on the pointer passed here.
    const auto button = [this, first](const QString& name, const QString& hint, const QIcon& icon,
                                      const QString& caption, auto slot) {
        auto* b = new QToolButton(first);
        b->setObjectName(name);
        b->setToolTip(hint);
        // A button shows either its icon or its caption: when a caption is given, the icon
        // argument is ignored, which is why those calls pass an empty one.
        if (caption.isEmpty()) {
            b->setIcon(icon);
        } else {
            b->setText(caption);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, slot);
        first->addWidget(b);
        return b;
    };
    QStyle* st = style();
    button(QStringLiteral("SpeedButton2"), QStringLiteral("打开report文件"), st->standardIcon(QStyle::SP_DialogOpenButton),
           {}, &TTabuloForm::FileOpenClick);
    // With an empty mark the glyph is just the bare grid.
    button(QStringLiteral("SpeedButton23"), QStringLiteral("新建表格"), glyph(QStringLiteral("")), {},
           &TTabuloForm::NewTableClick);
    button(QStringLiteral("SpeedButton5"), QStringLiteral("关闭当前文件"), st->standardIcon(QStyle::SP_DialogCloseButton),
           {}, &TTabuloForm::FileCloseClick);
    button(QStringLiteral("SpeedButton3"), QStringLiteral("保存"), st->standardIcon(QStyle::SP_DialogSaveButton), {},
           &TTabuloForm::N29Click);
    first->addSeparator();
    button(QStringLiteral("SpeedButton6"), QStringLiteral("打印设置"), st->standardIcon(QStyle::SP_FileDialogDetailedView),
           {}, &TTabuloForm::MarginSettingClick);
    button(QStringLiteral("SpeedButton4"), QStringLiteral("打印预览"), st->standardIcon(QStyle::SP_FileDialogContentsView),
           {}, &TTabuloForm::SpeedButton4Click);
    button(QStringLiteral("SpeedButton11"), QStringLiteral("打印"), glyph(QStringLiteral("P"), false), {},
           &TTabuloForm::SpeedButton11Click);
    first->addSeparator();
    button(QStringLiteral("SpeedButton24"), QStringLiteral("插入一行表格"), glyph(QStringLiteral("↑")), {},
           &TTabuloForm::InsertLineClick);
    button(QStringLiteral("SpeedButton25"), QStringLiteral("添加一行表格"), glyph(QStringLiteral("↓")), {},
           &TTabuloForm::AddLineClick);
    button(QStringLiteral("SpeedButton26"), QStringLiteral("删除一行表格"), glyph(QStringLiteral("—")), {},
           &TTabuloForm::DeleteLineClick);
    button(QStringLiteral("SpeedButton28"), QStringLiteral("添加单元格"), glyph(QStringLiteral("→")), {},
           &TTabuloForm::AddCellClick);
    button(QStringLiteral("SpeedButton17"), QStringLiteral("插入一个单元格"), glyph(QStringLiteral("+")), {},
           &TTabuloForm::InsertCellClick);
    button(QStringLiteral("SpeedButton29"), QStringLiteral("删除单元格"), glyph(QStringLiteral("×")), {},
           &TTabuloForm::DeleteCellClick);
    button(QStringLiteral("SpeedButton1"), QStringLiteral("合并单元格"), {}, QStringLiteral("合"),
           &TTabuloForm::CombineCellsClick);
    button(QStringLiteral("SpeedButton13"), QStringLiteral("纵向拆分单元格"), {}, QStringLiteral("拆"),
           &TTabuloForm::VSplitCellClick);
    first->addSeparator();
    button(QStringLiteral("SpeedButton30"), QStringLiteral("单元格边框设置"), glyph(QStringLiteral("□"), false), {},
           &TTabuloForm::CellBorderLineClick);
    button(QStringLiteral("SpeedButton31"), QStringLiteral("单元格斜线设置"), glyph(QStringLiteral("╲"), false), {},
           &TTabuloForm::CellDiagonalLineClick);
    button(QStringLiteral("SpeedButton32"), QStringLiteral("字体设置"), glyph(QStringLiteral("A"), false), {},
           &TTabuloForm::CellFontClick);
    button(QStringLiteral("SpeedButton33"), QStringLiteral("单元格颜色设置"), glyph(QStringLiteral("■"), false), {},
           &TTabuloForm::CellColorClick);
    first->addSeparator();
    button(QStringLiteral("SpeedButton8"), QStringLiteral("宿放为窗口大小"), glyph(QStringLiteral("▣"), false), {},
           &TTabuloForm::SpeedButton8Click);
    button(QStringLiteral("SpeedButton12"), {}, glyph(QStringLiteral("＋"), false), {}, &TTabuloForm::SpeedButton12Click);
    button(QStringLiteral("SpeedButton15"), {}, glyph(QStringLiteral("－"), false), {}, &TTabuloForm::SpeedButton15Click);
    button(QStringLiteral("SpeedButton10"), {}, {}, QStringLiteral("填图片"), &TTabuloForm::SpeedButton10Click);
    button(QStringLiteral("SpeedButton16"), {}, {}, QStringLiteral("清图片"), &TTabuloForm::SpeedButton16Click);
    first->addSeparator();
    button(QStringLiteral("SpeedButton7"), QStringLiteral("退出"), st->standardIcon(QStyle::SP_DialogCancelButton), {},
           &TTabuloForm::FileExitClick);
    layout->addWidget(first);

    auto* second = new QToolBar(this);
    fontbox = new QComboBox(second);
    fontbox->setObjectName(QStringLiteral("fontbox"));
    fontbox->setMaxVisibleItems(15);
    fontbox->addItems(QFontDatabase::families());
    fontbox->setMinimumWidth(150);
    if (fontbox->count() > 1)
        fontbox->setCurrentIndex(1);
    // 宋体 stands for the Song face the program substitutes for it.
    if (fontbox->findText(QStringLiteral("宋体")) < 0)
        fontbox->insertItem(0, QStringLiteral("宋体"));
    // The entry exists by now, found or inserted at the top, so findText cannot give -1 and this
    // replaces the index 1 chosen above.
    fontbox->setCurrentIndex(fontbox->findText(QStringLiteral("宋体")));
    fontsize = new QComboBox(second);
    fontsize->setObjectName(QStringLiteral("fontsize"));
    fontsize->setEditable(true);
    // A typed size such as 13 can be used without being added to the list.
    fontsize->setInsertPolicy(QComboBox::NoInsert);
    fontsize->addItems({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"});
    // Index 1 is the entry 9, the same point size as the window's own font.
    fontsize->setCurrentIndex(1);
    second->addWidget(fontbox);
    second->addWidget(fontsize);
    // Makes one checkable button of the second row. A QButtonGroup is exclusive by default, so
    // pressing one button of a group releases the others; without a group the button switches on
    // its own, as bold, italic and underline must.
    const auto toggle = [this, second](const QString& name, const QString& text, QButtonGroup* group) {
        auto* b = new QToolButton(second);
        b->setObjectName(name);
        b->setText(text);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setToolTip(QStringLiteral("打印设置"));
        if (group)
            group->addButton(b);
        second->addWidget(b);
        return b;
    };
    bold = toggle(QStringLiteral("bold"), QStringLiteral("B"), nullptr);
    QFont f = bold->font();
    f.setBold(true);
    bold->setFont(f);
    italic = toggle(QStringLiteral("italic"), QStringLiteral("I"), nullptr);
    f = italic->font();
    f.setItalic(true);
    italic->setFont(f);
    underline = toggle(QStringLiteral("underline"), QStringLiteral("U"), nullptr);
    f = underline->font();
    f.setUnderline(true);
    underline->setFont(f);
    second->addSeparator();
    // Horizontal and vertical alignment need separate groups. In a single one, choosing 上 would
    // release 左, and a cell could not be aligned both ways.
    auto* horizontal = new QButtonGroup(this);
    left1 = toggle(QStringLiteral("left1"), QStringLiteral("左"), horizontal);
    center1 = toggle(QStringLiteral("center1"), QStringLiteral("中"), horizontal);
    right1 = toggle(QStringLiteral("right1"), QStringLiteral("右"), horizontal);
    second->addSeparator();
    auto* vertical = new QButtonGroup(this);
    top1 = toggle(QStringLiteral("top1"), QStringLiteral("上"), vertical);
    medium1 = toggle(QStringLiteral("medium1"), QStringLiteral("居中"), vertical);
    bottom1 = toggle(QStringLiteral("bottom1"), QStringLiteral("下"), vertical);
    // clicked comes from the user, not from setChecked, so code may set these buttons to show a
    // cell's state without applying that state back to the cells.
    for (QToolButton* b : {bold, italic, underline})
        connect(b, &QToolButton::clicked, this, &TTabuloForm::fontboxChange);
    for (QToolButton* b : {left1, center1, right1, top1, medium1, bottom1})
        connect(b, &QToolButton::clicked, this, &TTabuloForm::left1Click);
    // activated fires when the user picks an entry, even the current one again, and not when code
    // sets the index. currentIndexChanged would also react to code.
    connect(fontbox, &QComboBox::activated, this, &TTabuloForm::fontboxChange);
    connect(fontsize, &QComboBox::activated, this, &TTabuloForm::fontboxChange);
    // A typed size has no list entry to activate, so it is taken when Enter is pressed or the
    // field loses the focus.
    connect(fontsize->lineEdit(), &QLineEdit::editingFinished, this, &TTabuloForm::fontboxChange);
    second->addSeparator();
    second->addWidget(new QLabel(QStringLiteral("数值格式:"), second));
    CellDispFormt = new QComboBox(second);
    CellDispFormt->setObjectName(QStringLiteral("CellDispFormt"));
    CellDispFormt->setEditable(true);
    // Only a chosen entry is applied, never typed text.
    CellDispFormt->setInsertPolicy(QComboBox::NoInsert);
    CellDispFormt->addItems({"0", "0.0", "0.00", "0,.00", "0,.000", "0,.0000", "大写金额"});
    // No entry is preselected, so the box does not suggest a format that no one has chosen.
    CellDispFormt->setCurrentIndex(-1);
    CellDispFormt->setMinimumWidth(90);
    connect(CellDispFormt, &QComboBox::activated, this, &TTabuloForm::CellDispFormtChange);
    second->addWidget(CellDispFormt);
    second->addSeparator();
    second->addWidget(new QLabel(QStringLiteral("变量与函数"), second));
    Lsum = new QComboBox(second);
    Lsum->setObjectName(QStringLiteral("Lsum"));
    Lsum->addItems({"单位名称", "序号", "SumPage()", "Sum()", "PageNum", "PageNum/", "PageNum-", "Date", "Time",
                    "DateTime"});
    // Starts blank as well: the entries are things to insert, not a state to show.
    Lsum->setCurrentIndex(-1);
    Lsum->setMinimumWidth(100);
    connect(Lsum, &QComboBox::activated, this, &TTabuloForm::LsumChange);
    second->addWidget(Lsum);
    layout->addWidget(second);
}

QWidget* TTabuloForm::buildFieldPanel()
{
    auto* panel = new QWidget(this);
    panel->setFixedWidth(150);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 2, 2, 2);
    // Builds one caption, add button and list. box is a reference to the member pointer, so the
    // call itself sets MasterListBox or DetailListBox; they must not be used before it, which is
    // why the object names are set afterwards.
    const auto list = [this, panel, v](const QString& caption, const QString& button, const QString& hint,
                                       QListWidget*& box, auto slot) {
        auto* head = new QHBoxLayout;
        head->addWidget(new QLabel(caption, panel), 1);
        auto* b = new QToolButton(panel);
        b->setObjectName(button);
        b->setToolTip(hint);
        b->setIcon(glyph(QStringLiteral("+"), false));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, slot);
        head->addWidget(b);
        v->addLayout(head);
        box = new QListWidget(panel);
        // Both lists get the same stretch and share the panel's height evenly.
        v->addWidget(box, 1);
    };
    list(QStringLiteral("主表数据 字段"), QStringLiteral("SpeedButton18"), QStringLiteral("将数据字段增加到报表中"),
         MasterListBox, &TTabuloForm::SpeedButton18Click);
    MasterListBox->setObjectName(QStringLiteral("MasterListBox"));
    list(QStringLiteral("从表数据 字段"), QStringLiteral("SpeedButton9"), QStringLiteral("将从表数据字段增加到报表中"),
         DetailListBox, &TTabuloForm::SpeedButton9Click);
    DetailListBox->setObjectName(QStringLiteral("DetailListBox"));
    return panel;
}

// Searches the child widgets at any depth by object name and gives null when no tool button has
// it.
QToolButton* TTabuloForm::Button(const QString& name) const { return findChild<QToolButton*>(name); }

// The text must match exactly, with the mnemonic: 打开(&O) finds the open command and 打开 gives null.
// If two actions had the same text, the first one added would be returned.
QAction* TTabuloForm::Action(const QString& text) const
{
    for (QAction* a : actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Sets a default window behind each question the commands ask; a prompt can be replaced by
// assigning it after construction. The table and cell prompts return false on cancel and write
// their arguments only after OK, so a caller can keep its current values in them.
void TTabuloForm::installDefaultPrompts()
{
    Prompts.ChooseOneOfTwo = [](const QString& a, const QString& b, const QString& caption) {
        return ::ChooseOneOfTwo(a, b, caption);
    };
    Prompts.AskTitle = [this](QString& title) {
        // An unset hook counts as a cancelled question; calling an empty std::function would throw
        // instead.
        return TabuloCatalogueDialogs().AskTitle && TabuloCatalogueDialogs().AskTitle(this, title);
    };
    Prompts.ChooseStored = [this](QString& id, QString& title) {
        return TabuloCatalogueDialogs().ChooseStored && TabuloCatalogueDialogs().ChooseStored(this, Setup, id, title);
    };
    Prompts.AskOpenFile = [this] {
        // A cancelled dialog gives an empty name, which is the only sign of the cancel.
        return QFileDialog::getOpenFileName(this, QStringLiteral("打开Scrivo文件"), {}, OpenFilter);
    };
    Prompts.AskSaveFile = [this](const QString& proposed) {
        // A dialog object is used in place of the static getSaveFileName because only the object
        // takes a default suffix: the typed name month becomes month.Rep. A cancel gives an empty
        // name, as in AskOpenFile.
        QFileDialog dialog(this, QStringLiteral("保存Scrivo文件"), proposed,
                           QStringLiteral("Scrivofile (*.Rep);;All Files (*.*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("Rep"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
    Prompts.AskPictureFile = [this] { return QFileDialog::getOpenFileName(this, {}, {}, PictureFilter); };
    Prompts.AskSaveOnClose = [this] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("注意"),
                        QStringLiteral("保存报表按“是”，不保存报表按“否”，取消本次操作按“取消”"), QMessageBox::NoButton,
                        this);
        QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        // Esc and the window's close button then count as cancel, so dismissing the question
        // neither saves nor discards.
        box.setEscapeButton(cancel);
        box.exec();
        // Any result other than the first two buttons falls to Cancel, the answer that loses
        // nothing.
        return box.clickedButton() == yes ? TSaveAnswer::Yes
               : box.clickedButton() == no ? TSaveAnswer::No
                                           : TSaveAnswer::Cancel;
    };
    Prompts.AskCloseTemplate = [this] {
        QMessageBox box(QMessageBox::Question, WarningCaption, QStringLiteral("确实要关闭报表吗？"),
                        QMessageBox::NoButton, this);
        QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        // Dismissing this box with Esc is the same as cancel, and the result is then false.
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == ok;
    };
    Prompts.AskNewTable = [this](int& columns, int& rows) {
        TfrmNewTable dialog(this);
        if (dialog.exec() != TPickDialog::mrOk)
            return false;
        // Columns come first in this prompt, although the dialog asks for the rows first. Both are
        // int, so a swapped pair would compile without a warning.
        columns = dialog.Columns();
        rows = dialog.Rows();
        return true;
    };
    Prompts.AskBorders = [this](TBorderChoice& b) {
        TBorderForm dialog(this);
        // The caller's borders are shown before the dialog opens, so OK without a change returns
        // them. A spin box clamps what it is given, so a width outside its range comes back as the
        // nearest limit.
        dialog.LeftLine->setChecked(b.Left);
        dialog.TopLine->setChecked(b.Top);
        dialog.RightLine->setChecked(b.Right);
        dialog.BottomLine->setChecked(b.Bottom);
        dialog.SpinEdit1->setValue(b.LeftWidth);
        dialog.SpinEdit2->setValue(b.TopWidth);
        dialog.SpinEdit3->setValue(b.RightWidth);
        dialog.SpinEdit4->setValue(b.BottomWidth);
        if (dialog.exec() != TPickDialog::mrOk)
            return false;
        // The values are assigned by position: the four switches as left, top, right, bottom, then
        // the four widths in the same order. The members of TBorderChoice must keep this order.
        b = {dialog.LeftLine->isChecked(), dialog.TopLine->isChecked(), dialog.RightLine->isChecked(),
             dialog.BottomLine->isChecked(), dialog.SpinEdit1->value(), dialog.SpinEdit2->value(),
             dialog.SpinEdit3->value(), dialog.SpinEdit4->value()};
        return true;
    };
    Prompts.AskDiagonal = [this](int& bits) {
        TDiagonalForm dialog(this);
        if (dialog.exec() != TPickDialog::mrOk)
            return false;
        // bits only carries the result out. It is a sum of flags: the switches worth 4 and 256
        // together give 260, and no switch gives 0.
        bits = dialog.Bits();
        return true;
    };
    Prompts.AskColors = [this](TColorRef& text, TColorRef& back) {
        TColorForm dialog(this);
        if (dialog.exec() != TPickDialog::mrOk)
            return false;
        // QColor is turned into the report's colour value here, so the commands do not deal with
        // Qt colours.
        text = toRef(dialog.TextColor());
        back = toRef(dialog.BackColor());
        return true;
    };
    Prompts.AskVSplit = [this](int& count) {
        TVSplitForm dialog(this);
        if (dialog.exec() != TPickDialog::mrOk)
            return false;
        count = dialog.VSplitCount->value();
        return true;
    };
    Prompts.AskFont = [this](TLogFont& font, TColorRef&) {
        // The size in points as the page's 96 dots per inch give it.
        QFont start(font.Face(), std::max(1, std::abs(font.Height) * 720 / 96 / 10));
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, start, this, QStringLiteral("字体"));
        if (!ok)
            return false;
        // The result starts from a new TLogFont, so what is not set below takes that type's
        // defaults and not the cell's former values.
        TLogFont out;
        out.SetFace(chosen.family());
        // The way back from points to pixels at 96 dots per inch: 9 points give 12 and 10.5 give
        // 14. The minus sign follows the LOGFONT convention, where a negative height means the
        // character height without the internal leading.
        out.Height = -int(std::lround(chosen.pointSizeF() * 96.0 / 72.0));
        // Any chosen weight is reduced to two values, 700 for bold and 400 for the rest.
        out.Weight = chosen.bold() ? 700 : 400;
        out.Italic = chosen.italic() ? 1 : 0;
        out.Underline = chosen.underline() ? 1 : 0;
        out.StrikeOut = chosen.strikeOut() ? 1 : 0;
        font = out;
        return true; // the colour stays the cell's: this dialog has none
    };
    // FitZoom is passed along so that the page dialog can have the view fitted to the page without
    // knowing this form.
    Prompts.AskPageProperties = [this] { return ShowPageProperties(this, ReportControl1, [this] { FitZoom(); }); };
}

void TTabuloForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The constructor's call ran before the window was on the screen; this one works with the size
    // it is shown at.
    ShowZoom();
}

void TTabuloForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Sizes set while the window is still hidden are skipped; showEvent takes care of the zoom
    // when it appears.
    if (isVisible())
        FitZoom();
}

void TTabuloForm::keyPressEvent(QKeyEvent* event)
{
    // Esc does not throw the work away; closing goes through the question.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would call reject on Esc and close the window. Accepting the event also keeps it
        // from travelling on to the parent widget.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Runs the editor modally and returns when it is closed. The template is loaded before exec, so
// the window opens with its content; an empty PrintID opens the editor with no report.
void OpenTemplateEditor(const TTabuloSetup& setup, QWidget* owner)
{
    TTabuloForm form(setup, owner);
    if (!setup.PrintID.isEmpty())
        form.LoadCurrentTemplate();
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}
