#include "ShowArchivesFormUnit.h"
#include "QXDataSourceUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "SlotLayoutUnit.h"
#include "SysRoutinesUnit.h"
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

TVolumeAttachmentOpener& fileListOpener()
{
    static TVolumeAttachmentOpener opener;
    return opener;
}

TVolumeAttachmentOpener& pictureListOpener()
{
    static TVolumeAttachmentOpener opener;
    return opener;
}

} // namespace

void RegisterVolumeAttachmentLists(TVolumeAttachmentOpener files, TVolumeAttachmentOpener pictures)
{
    fileListOpener() = std::move(files);
    pictureListOpener() = std::move(pictures);
}

TShowArchivesForm::TShowArchivesForm(QWidget* owner) : TQXBasePopEditShowForm(owner)
{
    setObjectName(QStringLiteral("ShowArchivesForm"));
    setWindowTitle(QStringLiteral("档案资料显示窗口"));
    setFixedSize(807, 243);

    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(32);
    Label24 = new QLabel(Panel4);
    Label24->setObjectName(QStringLiteral("Label24"));
    Label24->setGeometry(15, 5, 777, 22);
    Label24->setAlignment(Qt::AlignCenter);
    QFont pathFont(QStringLiteral("楷体_GB2312"));
    pathFont.setPixelSize(14);
    pathFont.setBold(true);
    Label24->setFont(pathFont);
    QPalette red = Label24->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label24->setPalette(red);
    layout->insertWidget(0, Panel4);

    const TSlotRules& rules = SlotRules::ReadOnlyView();
    auto* fieldLayout = new QVBoxLayout(Panel1);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    FieldArea = new QWidget(Panel1);
    FieldArea->setObjectName(QStringLiteral("FieldArea"));
    FieldArea->setFixedSize(rules.AreaSize);
    fieldLayout->addWidget(FieldArea);
    Slots = new TSlotLayout(FieldArea, rules, DS);

    QyMaster = new TQXQuery(this);
    QyMaster->setObjectName(QStringLiteral("QyMaster"));
    QyMaster->SetDatabaseName(QXDatabaseName);
    QyFieldName = new TQXQuery(this);
    QyFieldName->setObjectName(QStringLiteral("QyFieldName"));
    QyFieldName->SetDatabaseName(QXDatabaseName);

    Button_add->setText(QStringLiteral("电子文档"));
    button_edit->setText(QStringLiteral("图片资料"));
    for (TQXBitButton* b : {button_delete, button_save, button_cancel, Button_Print, button_Ok, button1_first,
                            button1_prior, button1_next, button1_last})
        b->setVisible(false);
    // The two buttons follow the documents right only; nothing here is ever edited.
    DS->Button_Add = nullptr;
    DS->Button_Edit = nullptr;
    DS->Button_Find = nullptr;
    FormRights = TProgramRights();
}

TShowArchivesForm::~TShowArchivesForm()
{
    DS->ClearHandlers();
    DS->SetDataSet(nullptr);
}

void TShowArchivesForm::LayoutFields()
{
    Slots->LayoutVolumeView(QyMaster, QyFieldName, ArchiveRecordId, RootTypeId);
    EditDataSet = QyMaster;
}

void TShowArchivesForm::FormShow()
{
    FormRights.Add = false;
    TQXBasePopEditShowForm::FormShow();
    // Top 50, centred across the screen as the other record windows are.
    const QRect area = screen() ? screen()->availableGeometry() : QRect(QPoint(0, 0), size());
    const QPoint place(area.left() + (area.width() - frameGeometry().width()) / 2, area.top() + 50);
    move(place);
    // A window manager's frame comes after the first show: then the frame goes to the place.
    QTimer::singleShot(200, this, [this, place] {
        if (frameGeometry() != geometry() && frameGeometry().topLeft() != place)
            move(place);
    });
    if (!m_laidOut) {
        m_laidOut = true;
        LayoutFields();
    }
    Label24->setText(GetArchiveTypePath(ArchiveTypeId));
    Button_add->setEnabled(CurrencyRight && bool(fileListOpener()));
    button_edit->setEnabled(CurrencyRight && bool(pictureListOpener()));
}

void TShowArchivesForm::openAttachments(TQXBitButton* button, const TVolumeAttachmentOpener& opener,
                                        const QString& emptyMessage)
{
    if (!QyMaster->Active() || QyMaster->IsEmpty()) {
        ShowWarning(emptyMessage);
        return;
    }
    if (!opener)
        return;
    TVolumeAttachmentRequest request;
    request.Volume = QyMaster;
    request.IdCaption = Slots->KeyFieldCaption;
    request.TitleCaption = Slots->NameFieldCaption;
    button->setEnabled(false);
    try {
        opener(request, this);
    } catch (...) {
        button->setEnabled(true);
        throw;
    }
    button->setEnabled(true);
}

void TShowArchivesForm::Button_addClick(QObject*)
{
    openAttachments(Button_add, fileListOpener(), QStringLiteral("没有档案资料,不能有档案电子文档"));
}

void TShowArchivesForm::button_editClick(QObject*)
{
    openAttachments(button_edit, pictureListOpener(), QStringLiteral("没有档案资料,不能有档案图片资料"));
}
