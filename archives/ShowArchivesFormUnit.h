#pragma once
// TShowArchivesForm: "档案资料显示窗口", one volume shown read-only in the slot
// grid of its top-level type, with the path of its archive type above the
// fields. Its two buttons open the volume's electronic documents and pictures
// without the right to change them. The query windows open it for the volume of
// their current row:
//
//   TShowArchivesForm view(this);
//   view.ArchiveRecordId = ...;  view.ArchiveTypeId = ...;  view.RootTypeId = ...;
//   view.CurrencyRight = FormRights.Currency;
//   view.ShowModal();
//
// The attachment lists register their openers once (RegisterVolumeAttachmentLists);
// while a list has no opener its button stays off.
#include "QXBasePopEditShowFormUnit.h"
#include <functional>

class QLabel;
class TSlotLayout;

// What an attachment list gets from the view: the volume data set as owner,
// the captions of its number and title. The list is read-only.
struct TVolumeAttachmentRequest {
    TQXQuery* Volume = nullptr;
    QString IdCaption;
    QString TitleCaption;
};
using TVolumeAttachmentOpener = std::function<void(const TVolumeAttachmentRequest&, QWidget* owner)>;

// The openers of the electronic documents list and the pictures list (an empty one: none).
void RegisterVolumeAttachmentLists(TVolumeAttachmentOpener files, TVolumeAttachmentOpener pictures);

class TShowArchivesForm : public TQXBasePopEditShowForm {
    Q_OBJECT
public:
    explicit TShowArchivesForm(QWidget* owner = nullptr);
    ~TShowArchivesForm() override;

    QWidget* Panel4;    // the top panel
    QLabel* Label24;    // the type path
    QWidget* FieldArea; // the slot grid
    TSlotLayout* Slots;
    TQXQuery* QyMaster;
    TQXQuery* QyFieldName;

    QString ArchiveRecordId;
    QString ArchiveTypeId;
    QString RootTypeId;
    bool CurrencyRight = false;

    void LayoutFields();
    void FormShow() override;
    void Button_addClick(QObject* sender) override; // electronic documents
    void button_editClick(QObject* sender) override; // pictures

private:
    void openAttachments(TQXBitButton* button, const TVolumeAttachmentOpener& opener, const QString& emptyMessage);
    bool m_laidOut = false;
};
