/*
 * Runs the first enrolment as one modal dialog. Button_OkClick validates the inputs, stores
 * organisation and administrator in one transaction, and only then fills the session globals that
 * the rest of the program reads. It goes on to the numbering dialog, loads the numbering mode, and
 * stores the default report templates while QXThread shows progress. The dialog ends with result 1
 * after enrolment and 2 when it is closed or cancelled.
 */
#include "EnrolFormUnit.h"
#include "DefaultTemplatesUnit.h"
#include "EnrolmentStoreUnit.h"
#include "ImeUnit.h"
#include "PasswordHashUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXThreadUnit.h"
#include "RegistryUnit.h"
#include "SchemaUnit.h"
#include "SetAutoIDFormUnit.h"
#include "ShellKeysUnit.h"
#include "SysRoutinesUnit.h"
#include "QXExceptions.h"
#include "TransactionScopeUnit.h"
#include "UserStoreUnit.h"
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSqlDatabase>
#include <QVBoxLayout>
#include <memory>

namespace {

// A template stream larger than this is not a template the program wrote.
constexpr qint64 MaxTemplateBytes = 64 * 1024 * 1024;

const QString Yes = QStringLiteral("是");

// Draws the side picture in code, so no image file is needed. Each of the five sheets sits 6
// pixels further right and 22 higher than the one before: at 150x250 the first starts at (20,180)
// and the last at (44,92), still inside the picture.
QPixmap enrolPicture(const QSize& size)
{
    QPixmap picture(size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0.0, QColor(0x2E, 0x5C, 0x8A));
    g.setColorAt(1.0, QColor(0x9C, 0xC3, 0xE6));
    p.fillRect(picture.rect(), g);
    // A stack of files.
    for (int i = 0; i < 5; ++i) {
        const QRect sheet(20 + i * 6, size.height() - 70 - i * 22, size.width() - 60, 18);
        p.setPen(QPen(QColor(0x1E, 0x32, 0x46), 1));
        p.setBrush(i % 2 ? QColor(0xF5, 0xEB, 0xD2) : QColor(0xE8, 0xD5, 0xAA));
        p.drawRect(sheet);
    }
    return picture;
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. storeTemplates sets its progress maximum to 5 to match these entries; change both
// together.
const QList<TDefaultTemplate>& DefaultTemplates()
{
    static const QList<TDefaultTemplate> list{
        {QStringLiteral("200700000007"), QStringLiteral("档案资料"), QStringLiteral("M"), QStringLiteral("档案资料报表.Rep")},
        {QStringLiteral("200700000008"), QStringLiteral("档案明细资料查询报表"), QStringLiteral("M"),
         QStringLiteral("档案明细资料查询报表.Rep")},
        {QStringLiteral("200700000009"), QStringLiteral("档案明细资料报表"), QStringLiteral("M"),
         QStringLiteral("档案明细资料报表.Rep")},
        {QStringLiteral("200700000010"), QStringLiteral("档案借阅单"), QStringLiteral("MD"), QStringLiteral("档案借阅单.Rep")},
        {QStringLiteral("200700000011"), QStringLiteral("档案借阅资料查询报表"), QStringLiteral("M"),
         QStringLiteral("档案借阅资料查询报表.Rep")},
    };
    return list;
}

TEnrolForm::TEnrolForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("EnrolForm"));
    setWindowTitle(QStringLiteral("注册窗口"));
    // This is only the starting value; the field is public and is read when the templates are
    // stored, so a caller can point it elsewhere before the user confirms.
    TemplateFolder = QCoreApplication::applicationDirPath();

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(150, 250);
    Image1->setPixmap(enrolPicture(Image1->size()));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setVerticalSpacing(10);
    // Adds a labelled input in a new row below whatever the grid already holds, so the order of
    // the calls below is the order on screen. It returns the input for the caller to keep in its
    // member.
    auto addEdit = [this, grid](const char* name, const QString& label, int maxBytes, bool masked) {
        auto* edit = new TQXEdit(Panel1);
        edit->setObjectName(QLatin1String(name));
        edit->SetMaxLength(maxBytes);
        edit->setMinimumWidth(200);
        if (masked)
            edit->setEchoMode(QLineEdit::Password);
        // 42 is the character code of the asterisk. It has an effect only where the echo mode is
        // Password, so setting it on the plain inputs changes nothing there.
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        const int row = grid->rowCount();
        auto* caption = new QLabel(label, Panel1);
        caption->setObjectName(QStringLiteral("Label_") + QLatin1String(name));
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    QXEdit1 = addEdit("QXEdit1", QStringLiteral("单位名称"), 40, false);
    QXEdit4 = addEdit("QXEdit4", QStringLiteral("用户编号"), 6, false);
    QXEdit5 = addEdit("QXEdit5", QStringLiteral("用户姓名"), 20, false);
    QXEdit2 = addEdit("QXEdit2", QStringLiteral("口令"), 10, true);
    QXEdit3 = addEdit("QXEdit3", QStringLiteral("口令确认"), 10, true);
    // User ids are kept in upper case.
    connect(QXEdit4, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // Replacing the text moves the cursor to the end, so its position is saved and put back;
        // otherwise typing in the middle of an id would jump. textEdited reports user edits only,
        // so the replacement does not call this handler again.
        const int at = QXEdit4->cursorPosition();
        QXEdit4->SetText(upper);
        QXEdit4->setCursorPosition(at);
    });

    QXComboBox1 = new TQXComboBox(Panel1);
    QXComboBox1->setObjectName(QStringLiteral("QXComboBox1"));
    QXComboBox1->setEditable(false);
    QXComboBox1->setVisible(false);

    NoteLabel = new QLabel(QStringLiteral("自己输入:单位名称、 用户编号、用户姓名、口令等！"), Panel1);
    NoteLabel->setObjectName(QStringLiteral("Label6"));
    QPalette red = NoteLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    NoteLabel->setPalette(red);
    grid->addWidget(NoteLabel, grid->rowCount(), 0, 1, 2);

    Button_Ok = new QPushButton(QStringLiteral("确认F3"), this);
    Button_Ok->setObjectName(QStringLiteral("Button_Ok"));
    Button_Close = new QPushButton(QStringLiteral("关闭F4"), this);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button_Ok);
    buttons->addSpacing(16);
    buttons->addWidget(Button_Close);
    buttons->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(Panel1, 1);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(Image1);
    main->addLayout(right, 1);

    // Tab order follows the rows on screen, not the numbers in the names: id and user name come
    // before the two password inputs. Each neighbouring pair is linked, giving six links for seven
    // widgets. The hidden combo box is left out.
    QWidget* order[] = {QXEdit1, QXEdit4, QXEdit5, QXEdit2, QXEdit3, Button_Ok, Button_Close};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    new TDialogKeys(this, {QXEdit1, QXEdit4, QXEdit5, QXEdit2, QXEdit3, QXComboBox1}, Button_Ok, Button_Close);

    QXThread = new TQXThread(this);
    QXThread->setObjectName(QStringLiteral("QXThread"));
    QXThread->SetCaption(QStringLiteral("正在建立报表数据......"));

    connect(Button_Ok, &QPushButton::clicked, this, &TEnrolForm::Button_OkClick);
    connect(Button_Close, &QPushButton::clicked, this, &TEnrolForm::Button_CloseClick);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Has to come after the inputs and the combo box exist, because it colours and fills them.
    FormCreate();
}

// Gives every input its normal colour and stores the normal and focus colours as properties on the
// widget. The casts are needed because a braced list must have a single element type.
void TEnrolForm::FormCreate()
{
    for (QWidget* input : {static_cast<QWidget*>(QXEdit1), static_cast<QWidget*>(QXEdit4),
                           static_cast<QWidget*>(QXEdit5), static_cast<QWidget*>(QXEdit2),
                           static_cast<QWidget*>(QXEdit3), static_cast<QWidget*>(QXComboBox1)}) {
        SetInputColor(input, DefaultEditColor());
        input->setProperty("FocusSavedColor", DefaultEditColor());
        input->setProperty("ColorOnFocus", DefaultColorOnFocus());
    }
    QStringList items = InstalledInputMethods();
    items << QString() << QString();
    // Adding items to an empty combo box makes the first one current, so the selection has to be
    // cleared after this call and not before it.
    QXComboBox1->addItems(items);
    // Nothing chosen: the list is not shown, so the session gets no input method.
    QXComboBox1->setCurrentIndex(-1);
}

void TEnrolForm::FormShow() { QXEdit1->setFocus(); }

void TEnrolForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TEnrolForm::Button_CloseClick() { done(2); }

// Qt calls this for Escape and for the close box of the title bar, so those end with 2 just like
// the close button. The base version would return 0 instead.
void TEnrolForm::reject() { done(2); }

void TEnrolForm::Button_OkClick()
{
    // All inputs are trimmed, the password too. The logon window trims what is typed there in the
    // same way, so a password entered with spaces at its ends still matches.
    const QString company = QXEdit1->text().trimmed();
    const QString id = QXEdit4->text().trimmed();
    const QString name = QXEdit5->text().trimmed();
    const QString password = QXEdit2->text().trimmed();
    const QString confirmation = QXEdit3->text().trimmed();

    struct TCheck {
        bool failed;
        const char* message;
        TQXEdit* focus;
    };
    // The order decides which message appears, since only the first failed check is reported. The
    // comparison comes last, when both passwords are known to be filled; a mismatch sends the
    // focus back to the first of them.
    const TCheck checks[] = {
        {company.isEmpty(), "必须输入单位名称", QXEdit1},
        {id.isEmpty(), "必须输入用户编号", QXEdit4},
        {name.isEmpty(), "必须输入用户姓名", QXEdit5},
        {password.isEmpty(), "必须输入用户口令", QXEdit2},
        {confirmation.isEmpty(), "必须确认用户口令", QXEdit3},
        {password != confirmation, "口令确认错误", QXEdit2},
    };
    for (const TCheck& c : checks) {
        if (c.failed) {
            ShowWarning(QString::fromUtf8(c.message));
            c.focus->setFocus();
            return;
        }
    }
    // These rows are written by plain statements, not by a record set that checks the widths.
    const struct {
        const char* table;
        const char* column;
        // A reference to one of the trimmed strings above, which outlive this table.
        const QString& text;
        TQXEdit* focus;
    } widths[] = {
        {"SYS_COMPANY_TABLE", "COMPANY_NAME", company, QXEdit1},
        {"SYS_USER_TABLE", "USE_ID", id, QXEdit4},
        {"SYS_USER_TABLE", "USE_NAME", name, QXEdit5},
        {"SYS_USER_TABLE", "CREATE_NAME", name, QXEdit5},
    };
    // The user's name is checked twice because it goes into two columns, USE_NAME and CREATE_NAME,
    // whose widths may differ. The password is not in the list, as only its hash is handed to the
    // store.
    for (const auto& w : widths) {
        if (!FitsSchemaColumn(QLatin1String(w.table), QLatin1String(w.column), w.text)) {
            ShowWarning(QStringLiteral("数据太大,不能保存数据"));
            w.focus->setFocus();
            return;
        }
    }

    // The organisation, the administrator and the rights are stored together or not at all.
    QString failure = QStringLiteral("单位名称注册错误");
    // failure always names the step in progress: first the organisation, then the user. It is
    // cleared only after Commit has returned, so an exception from Commit leaves the user message
    // in place. That is why the handler can be empty.
    try {
        TTransactionScope scope;
        if (recordCompany(company)) {
            failure = QStringLiteral("用户注册错误");
            if (recordUser(id, name, password)) {
                scope.Commit();
                failure.clear();
            }
        }
    } catch (const EDBEngineError&) {
    }
    if (!failure.isEmpty()) {
        ShowWarning(failure);
        return;
    }
    // The main window read the name before there was one; its caption and the reports use this.
    CurrentCompanyName = company;

    // The session globals are set only past the commit, so a failed enrolment leaves the session
    // without a user. The person enrolled continues as administrator without passing the logon
    // window.
    IsSystemAdmin = true;
    CurrentUserName = name;
    CurrentUserID = id;
    // With no entry selected the text is empty, and that empty value is also what gets written to
    // the registry setting the logon window reads later.
    SessionImeName = QXComboBox1->currentText();
    WriteRegistryString(RegImeName, SessionImeName);

    {
        // The enrolment window is hidden first, so the numbering dialog stands alone. The block
        // destroys that dialog before the numbering mode is loaded below, and the mode must be
        // loaded after the user has finished with the settings.
        auto numbering = std::make_unique<TSetAutoIDForm>();
        hide();
        numbering->exec();
    }
    LoadNumberingMode();

    ShowWarning(QStringLiteral("您的用户名称是：") + name + QStringLiteral("\n\r") + QStringLiteral("用户编号是：") + id);

    storeTemplates();
    done(1);
}

// Turns a database error into false, so the caller leaves the transaction scope without Commit and
// shows the message for this step. Other exception types pass through.
bool TEnrolForm::recordCompany(const QString& name)
{
    try {
        ::RecordCompany(name);
        return true;
    } catch (const EDBEngineError&) {
        return false;
    }
}

bool TEnrolForm::recordUser(const QString& id, const QString& name, const QString& password)
{
    try {
        // The password is hashed before it reaches the store. The server date must have the form
        // yyyy-MM-dd; any other text gives an invalid QDate.
        TUserStore().RecordAdministrator(id, name, HashPassword(password),
                                         QDate::fromString(ServerDateText, QStringLiteral("yyyy-MM-dd")));
        return true;
    } catch (const EDBEngineError&) {
        return false;
    }
}

// Stores the templates one by one and stops at the first that fails, leaving the remaining ones
// untried. It reports the failure itself and returns nothing, so the caller finishes with result 1
// either way; the enrolment is already committed by then.
void TEnrolForm::storeTemplates()
{
    const QDir folder(TemplateFolder);
    QXThread->SetMax(5);
    QXThread->SetProgressBar1(true);
    QXThread->SetPosition(0);
    QXThread->Start();
    QXThread->SetPosition(1);
    int stored = 0;
    for (const TDefaultTemplate& t : DefaultTemplates()) {
        // A missing file is drawn again; one that cannot be written fails below.
        EnsureDefaultTemplateFile(TemplateFolder, t.PrintId);
        QFile file(folder.filePath(t.FileName));
        // The tests run from left to right: a missing file or a folder is ruled out first, then
        // the size is checked before anything is opened or read into memory.
        bool ok = QFileInfo(file).isFile() && file.size() <= MaxTemplateBytes && file.open(QIODevice::ReadOnly);
        if (ok) {
            const QByteArray bytes = file.readAll();
            // A short read counts as a failure, so a partly read template is never stored.
            ok = bytes.size() == file.size();
            try {
                if (ok)
                    StoreDefaultTemplate(t.PrintId, t.PrintName, t.PrintType, bytes);
            } catch (const EDBEngineError&) {
                ok = false;
            }
        }
        if (!ok) {
            // The progress display is stopped before the warning, which waits for the user.
            QXThread->Stop();
            ShowWarning(QStringLiteral("报表建立过程发生错误"));
            return;
        }
        // Position 1 stands for the first template being in work, so finishing one moves on to
        // stored + 1: after the first it shows 2, after the fourth 5. The fifth moves nothing, as
        // 6 would exceed the maximum.
        if (++stored < DefaultTemplates().size())
            QXThread->SetPosition(stored + 1);
    }
    QXThread->Stop();
}
