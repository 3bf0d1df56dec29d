/*
 * Lets the user pair worksheet columns with archive fields and keeps the pairs in a database table
 * per top-level type. The constructor builds the widgets, then loads the field definitions and the
 * stored pairs; the arrow buttons edit the two lists, and Button_okClick turns them back into
 * field names and stores them. Row k of QXListBox1 and row k of QXListBox2 form one pair, so
 * additions and removals touch both lists. FieldCaptions and FieldNames run in parallel too: the
 * caption is what the user sees, the name at the same index is what is stored.
 */
#include "SelectExcelFieldFormUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "SchemaUnit.h"
#include "ExceptionUnit.h"
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>

namespace {

const QString AlreadyColumn = QStringLiteral("已有此项EXCEL导入字段");
const QString AlreadyField = QStringLiteral("已有此项档案导入字段");
const QString NoPairs = QStringLiteral("没有设置要导入的字段");
const QString DeleteFailed = QStringLiteral("旧的要导入的字段设置删除过程发生错误");

QFont songFont()
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    return font;
}

} // namespace

TExcelFieldFormKind TExcelFieldFormKind::Volumes()
{
    TExcelFieldFormKind k;
    k.FieldTable = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
    k.MappingTable = VolumeMappingTable;
    k.FieldLabel = QStringLiteral("档案字段");
    // The two notes are one sentence broken over two labels, so they are changed together.
    k.Note1 = QStringLiteral("注意: 档案的日期字段只能导入Excel 里的日期资料,数据字段只能导入Excel 里");
    k.Note2 = QStringLiteral("的数据资料,字符字段可以导入任意类型的资料,包括日期和数据资料。");
    return k;
}

TSelectExcelFieldForm::TSelectExcelFieldForm(const TExcelFieldFormSetup& setup, QWidget* owner)
    : TSelectExcelFieldForm(setup, TExcelFieldFormKind::Volumes(), owner)
{
}

// build comes before load because load fills the combo boxes and lists that build creates. load
// queries the database, so constructing the window can throw.
TSelectExcelFieldForm::TSelectExcelFieldForm(const TExcelFieldFormSetup& setup, const TExcelFieldFormKind& kind,
                                             QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_setup(setup), m_kind(kind)
{
    build();
    load();
}

void TSelectExcelFieldForm::build()
{
    setObjectName(QStringLiteral("SelectExcelFieldForm"));
    setWindowTitle(QStringLiteral("EXCEL导入字段设置窗口"));
    setFixedSize(m_kind.Width, 423);
    setFont(songFont());
    // The 70 pixels are two margins of 10 and a middle gap of 50. At a width of 498 column is 214
    // and right is 274; the arrow buttons stand at 236, 12 pixels from either list.
    const int column = (m_kind.Width - 70) / 2;
    const int right = m_kind.Width - 10 - column;

    Label3 = new QLabel(QStringLiteral("EXCEL字段"), this);
    Label3->setGeometry(10, 8, column, 18);
    Label1 = new QLabel(m_kind.FieldLabel, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // A FieldLabelWidth of 0 falls back to the column width; the document mapping gives 190.
    Label1->setGeometry(right, 8, m_kind.FieldLabelWidth > 0 ? m_kind.FieldLabelWidth : column, 18);

    QXComboBox1 = new TQXComboBox(this);
    QXComboBox1->setObjectName(QStringLiteral("QXComboBox1"));
    QXComboBox1->setGeometry(10, 28, column, 22);
    QXComboBox2 = new TQXComboBox(this);
    QXComboBox2->setObjectName(QStringLiteral("QXComboBox2"));
    QXComboBox2->setGeometry(right, 28, column, 22);
    QXComboBox1->setEditable(false);
    QXComboBox2->setEditable(false);
    QXListBox1 = new TQXListBox(this);
    QXListBox1->setObjectName(QStringLiteral("QXListBox1"));
    QXListBox1->setGeometry(10, 56, column, 262);
    QXListBox2 = new TQXListBox(this);
    QXListBox2->setObjectName(QStringLiteral("QXListBox2"));
    QXListBox2->setGeometry(right, 56, column, 262);

    Button_Right1 = new QToolButton(this);
    Button_Right1->setObjectName(QStringLiteral("Button_Right1"));
    Button_Right1->setText(QStringLiteral(">>"));
    Button_Right1->setToolTip(QStringLiteral("增加导入字段"));
    Button_Right1->setGeometry(10 + column + 12, 120, 26, 26);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("<<"));
    SpeedButton1->setToolTip(QStringLiteral("删除导入字段"));
    SpeedButton1->setGeometry(10 + column + 12, 170, 26, 26);

    Label2 = new QLabel(m_kind.Note1, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(10, 326, m_kind.Width - 20, 18);
    Label4 = new QLabel(m_kind.Note2, this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(10, 346, m_kind.Width - 20, 18);
    for (QLabel* l : {Label2, Label4})
        l->setStyleSheet(QStringLiteral("color: red;"));

    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    Button_ok->setObjectName(QStringLiteral("Button_ok"));
    Button_ok->setGeometry(m_kind.Width / 2 - 100, 380, 80, 28);
    // Without auto-default neither button reacts to Enter pressed elsewhere in the window.
    Button_ok->setAutoDefault(false);
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    Button_Close->setGeometry(m_kind.Width / 2 + 20, 380, 80, 28);
    Button_Close->setAutoDefault(false);

    for (QWidget* w : {static_cast<QWidget*>(QXComboBox1), static_cast<QWidget*>(QXComboBox2),
                       static_cast<QWidget*>(QXListBox1), static_cast<QWidget*>(QXListBox2)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, DefaultEditColor());
        w->setPalette(p);
    }
    QXComboBox1->SetColorOnFocus(DefaultEditColor());
    QXComboBox2->SetColorOnFocus(DefaultEditColor());
    QXListBox1->SetColorOnFocus(DefaultEditColor());
    QXListBox2->SetColorOnFocus(DefaultEditColor());

    connect(Button_Right1, &QToolButton::clicked, this, [this] { Button_Right1Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(Button_ok, &QPushButton::clicked, this, [this] { Button_okClick(); });
    connect(Button_Close, &QPushButton::clicked, this, [this] { Button_CloseClick(); });
    // A click in either list selects the same pair in the other.
    connect(QXListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        // The test on currentRow stops the two handlers from calling each other in turn, and the
        // range test covers a moment when one list is a row longer. A row of -1 is ignored, so
        // losing the current row here leaves the other list alone.
        if (row >= 0 && row < QXListBox2->count() && QXListBox2->currentRow() != row)
            QXListBox2->setCurrentRow(row);
    });
    connect(QXListBox2, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < QXListBox1->count() && QXListBox1->currentRow() != row)
            QXListBox1->setCurrentRow(row);
    });
}

void TSelectExcelFieldForm::load()
{
    const QString table = SchemaTableName(m_kind.FieldTable);
    QSqlQuery q = ExecStatement(m_setup.Connection,
                                QStringLiteral("SELECT FIELD_NAME, FIELD_DISPLAY_NAME FROM ") + table
                                    + QStringLiteral(" WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER"),
                                {m_setup.TopTypeId});
    while (q.next()) {
        const QString name = VariantToText(q.value(0));
        // This field is not offered, and since it stays out of FieldNames a stored pair for it is
        // dropped below as well.
        if (name == QLatin1String("ARCHIVE_TYPE_NAME"))
            continue;
        const QString caption = VariantToText(q.value(1));
        QXComboBox2->addItem(caption);
        FieldCaptions << caption;
        FieldNames << name;
    }
    // Ends the first result set before ReadExcelMapping is called with the same connection.
    q.finish();
    QXComboBox1->addItems(m_setup.ExcelColumns);
    for (const TExcelMappingPair& pair : ReadExcelMapping(m_setup.Connection, m_kind.MappingTable, m_setup.TopTypeId)) {
        const int i = int(FieldNames.indexOf(pair.TableFieldName));
        // A pair whose field is not defined for this type is not listed, so ListedPairs will not
        // return it at the next store.
        if (i < 0)
            continue;
        QXListBox1->addItem(pair.ExcelFieldName);
        QXListBox1->item(QXListBox1->count() - 1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QXListBox2->addItem(FieldCaptions[i]);
    }
}

void TSelectExcelFieldForm::keyPressEvent(QKeyEvent* event)
{
    // Esc stores the mapping, as "确定" does.
    if (event->key() == Qt::Key_Escape) {
        // The key must not reach QDialog, whose Esc handling calls reject and would end the window
        // with 2. Going through the button keeps its checks: with no pairs listed the warning
        // shows and the window stays open.
        Button_ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSelectExcelFieldForm::Button_Right1Click()
{
    if (QXComboBox1->count() == 0 || QXComboBox2->count() == 0)
        return;
    if (QXComboBox1->currentIndex() < 0 || QXComboBox2->currentIndex() < 0)
        return;
    const QString column = QXComboBox1->currentText();
    const QString caption = QXComboBox2->currentText();
    // Both lists are searched before either is changed, so an added pair never repeats a listed
    // column or caption, and a refusal leaves the lists as they were.
    for (int i = 0; i < QXListBox1->count(); ++i) {
        if (QXListBox1->item(i)->text() == column) {
            ShowWarningFor(this, AlreadyColumn);
            QXComboBox1->setFocus();
            return;
        }
    }
    for (int i = 0; i < QXListBox2->count(); ++i) {
        if (QXListBox2->item(i)->text() == caption) {
            ShowWarningFor(this, AlreadyField);
            QXComboBox2->setFocus();
            return;
        }
    }
    QXListBox1->addItem(column);
    QXListBox1->item(QXListBox1->count() - 1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QXListBox2->addItem(caption);
}

void TSelectExcelFieldForm::SpeedButton1Click()
{
    const int row = QXListBox1->currentRow();
    // An item can be current without being selected; such a row is not deleted.
    if (row < 0 || !QXListBox1->item(row) || !QXListBox1->item(row)->isSelected())
        return;
    // The two selections name one pair (the list clicks keep them together).
    const QSignalBlocker left(QXListBox1);
    const QSignalBlocker right(QXListBox2);
    // takeItem gives up ownership, hence the delete. With signals on, the first removal could move
    // the current row while the other list still has its old rows.
    delete QXListBox1->takeItem(row);
    delete QXListBox2->takeItem(row);
}

// Turns each caption back into its field name by its index: a row showing the second entry of
// FieldCaptions beside column X gives {FieldNames[1], X}. The pair takes the field name first and
// the column second; a caption that is not found is left out.
QList<TExcelMappingPair> TSelectExcelFieldForm::ListedPairs() const
{
    QList<TExcelMappingPair> pairs;
    for (int k = 0; k < QXListBox1->count() && k < QXListBox2->count(); ++k) {
        const int i = int(FieldCaptions.indexOf(QXListBox2->item(k)->text()));
        if (i >= 0)
            pairs << TExcelMappingPair{FieldNames[i], QXListBox1->item(k)->text()};
    }
    return pairs;
}

// Ends with 1, the value the import windows test for, only after the store. An empty list, a
// failed delete of the old pairs or an exception shows a message and leaves the window open with
// its lists intact.
void TSelectExcelFieldForm::Button_okClick()
{
    if (QXListBox1->count() == 0) {
        ShowWarningFor(this, NoPairs);
        return;
    }
    try {
        if (StoreExcelMapping(m_setup.Connection, m_kind.MappingTable, m_setup.TopTypeId, ListedPairs())
            == TMappingStoreResult::DeleteFailed) {
            ShowWarningFor(this, DeleteFailed);
            return;
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, e);
        return;
    }
    done(1);
}
