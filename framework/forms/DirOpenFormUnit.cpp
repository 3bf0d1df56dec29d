/*
 * Lets the user walk the folder tree in one list and confirm a path. SetDirectory is the centre:
 * the constructor, the drive box and a double click all call it to rebuild the list around the
 * opened folder. Selecting a row opens nothing; it just copies that row's path into Edit1 through
 * DirectoryListBox1Change. So m_directory holds the folder last opened, while Edit1 holds the path
 * selected or typed.
 */
#include "DirOpenFormUnit.h"
#include "QXFun.h"
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {
// The item text is a bare folder name, so the full path travels with the item under this role.
constexpr int PathRole = Qt::UserRole + 1;
}

TDirOpenForm::TDirOpenForm(QWidget* parent)
    : TPickDialog(parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setFixedSize(330, 330);
    Label1 = new QLabel(QStringLiteral("目录搜寻"), this);
    Label1->setGeometry(12, 12, 60, 20);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    SpeedButton1->setGeometry(290, 10, 26, 24);
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setGeometry(76, 11, 208, 22);
    DirectoryListBox1 = new QListWidget(this);
    DirectoryListBox1->setGeometry(12, 42, 304, 196);
    Label2 = new QLabel(QStringLiteral("目录名称"), this);
    Label2->setGeometry(12, 250, 60, 20);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(76, 248, 240, 22);
    button_ok = new QPushButton(QStringLiteral("确定"), this);
    button_ok->setGeometry(76, 288, 75, 25);
    button_close = new QPushButton(QStringLiteral("取消"), this);
    button_close->setGeometry(176, 288, 75, 25);
    NoAutoDefaults();

    fillDrives();
    connect(DriveComboBox1, &QComboBox::activated, this,
            [this](int index) { SetDirectory(DriveComboBox1->itemData(index).toString()); });
    connect(DirectoryListBox1, &QListWidget::currentRowChanged, this, &TDirOpenForm::DirectoryListBox1Change);
    // Clicking the row that is already current sends no currentRowChanged; this second signal
    // still puts its path back into Edit1 after the user has typed there.
    connect(DirectoryListBox1, &QListWidget::itemClicked, this, &TDirOpenForm::DirectoryListBox1Change);
    connect(DirectoryListBox1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { SetDirectory(item->data(PathRole).toString()); });
    connect(SpeedButton1, &QToolButton::clicked, this, &TDirOpenForm::SpeedButton1Click);
    connect(button_ok, &QPushButton::clicked, this, &TDirOpenForm::button_okClick);
    connect(button_close, &QPushButton::clicked, this, &TPickDialog::reject);
    // Comes after fillDrives, so that the drive of the start folder can be found in the box.
    SetDirectory(QDir::currentPath());
}

void TDirOpenForm::fillDrives()
{
    DriveComboBox1->clear();
    for (const QFileInfo& drive : QDir::drives())
        DriveComboBox1->addItem(QDir::toNativeSeparators(drive.absolutePath()), drive.absolutePath());
}

// A folder that does not exist leaves the list and m_directory as they were.
void TDirOpenForm::SetDirectory(const QString& path)
{
    QDir dir(path);
    if (!dir.exists())
        return;
    m_directory = dir.absolutePath();
    // Clearing and refilling would otherwise fire the row handler halfway through; with the
    // signals blocked, the explicit call at the end updates Edit1 once.
    const QSignalBlocker block(DirectoryListBox1);
    DirectoryListBox1->clear();
    QStringList chain;
    // Climbs to the root and puts each parent in front: "C:/Data/Books" gives "C:/", "C:/Data",
    // "C:/Data/Books". Those become rows 0 to 2, current ends at 2, and the subfolders follow from
    // row 3.
    for (QDir up = dir;; ) {
        chain.prepend(up.absolutePath());
        if (up.isRoot() || !up.cdUp())
            break;
    }
    int current = 0;
    for (const QString& p : chain) {
        const QString name = QDir(p).isRoot() ? QDir::toNativeSeparators(p) : QFileInfo(p).fileName();
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirOpenIcon), name);
        item->setData(PathRole, p);
        DirectoryListBox1->addItem(item);
        current = DirectoryListBox1->count() - 1;
    }
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirClosedIcon), sub);
        item->setData(PathRole, dir.absoluteFilePath(sub));
        DirectoryListBox1->addItem(item);
    }
    DirectoryListBox1->setCurrentRow(current);
    const int drive = DriveComboBox1->findData(chain.first());
    if (drive >= 0)
        DriveComboBox1->setCurrentIndex(drive);
    DirectoryListBox1Change();
}

QString TDirOpenForm::ItemPath(int row) const
{
    // Without a current row the index is -1, the list answers null and the path is empty.
    QListWidgetItem* item = DirectoryListBox1->item(row);
    return item ? item->data(PathRole).toString() : QString();
}

void TDirOpenForm::DirectoryListBox1Change()
{
    Edit1->setText(QDir::toNativeSeparators(ItemPath(DirectoryListBox1->currentRow())));
}

void TDirOpenForm::SpeedButton1Click()
{
    const int row = DirectoryListBox1->currentRow();
    // Moves the selection without opening anything; from the open folder's row this reaches its
    // parent. Row 0 is the upper end.
    if (row > 0)
        DirectoryListBox1->setCurrentRow(row - 1);
    DirectoryListBox1Change();
}

void TDirOpenForm::showEvent(QShowEvent* event)
{
    DirectoryListBox1Change();
    TPickDialog::showEvent(event);
}

void TDirOpenForm::button_okClick()
{
    if (Edit1->text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("必须选择一个目录"));
        return;
    }
    Confirm();
}
