/*
 * Lets the user browse or export one stored attachment, and asks which file to store. The three
 * dialogs sit behind process-wide slots: a setter fills a slot, and while it is empty the real
 * dialog runs. ViewOrExportAttachment tests the header's title before asking anything and reads
 * the bytes only after the answer. For a picture browsed from the list it reads no bytes at all,
 * but hands the viewer a query.
 */
#include "AttachmentViewUnit.h"
#include "AttachmentOpenUnit.h"
#include "QXFun.h"
#include "SelectItemFormUnit.h"
#include "SysRoutinesUnit.h"
#include <QFileDialog>

namespace {

// As function-local statics the slots are built at first use, so a setter may run even during the
// static initialisation of another unit.
TAttachmentChoice& choiceSeam()
{
    static TAttachmentChoice f;
    return f;
}

TAttachmentSavePath& savePathSeam()
{
    static TAttachmentSavePath f;
    return f;
}

TAttachmentOpenPath& openPathSeam()
{
    static TAttachmentOpenPath f;
    return f;
}

int choose(const QString& first, const QString& second, const QString& caption)
{
    return choiceSeam() ? choiceSeam()(first, second, caption) : ChooseOneOfTwo(first, second, caption);
}

QString savePath(const QString& proposed)
{
    if (savePathSeam())
        return savePathSeam()(proposed);
    return QFileDialog::getSaveFileName(nullptr, QString(), proposed);
}

const QString Caption = QStringLiteral("操作选择窗口");

struct TTexts {
    QString Browse, Export, NotStored, StoredAt, Failure;
};

TTexts textsOf(TAttachmentFamily family)
{
    if (family == TAttachmentFamily::Picture)
        return {QStringLiteral("浏览图片"), QStringLiteral("导出图片"), QStringLiteral("没有保存的图片"),
                QStringLiteral("图片存放在："), QStringLiteral("图片取出过程发生错误")};
    return {QStringLiteral("浏览电子文档"), QStringLiteral("导出电子文档"), QStringLiteral("没有保存的电子文档"),
            QStringLiteral("电子文档存放在："), QStringLiteral("电子文档取出过程发生错误")};
}

} // namespace

void SetAttachmentChoice(TAttachmentChoice choice)
{
    choiceSeam() = std::move(choice);
}

void SetAttachmentSavePath(TAttachmentSavePath picker)
{
    savePathSeam() = std::move(picker);
}

void SetAttachmentOpenPath(TAttachmentOpenPath picker)
{
    openPathSeam() = std::move(picker);
}

QString PickAttachmentPath(TAttachmentFamily family)
{
    if (openPathSeam())
        return openPathSeam()(family);
    // The filter only narrows what the dialog offers; the path returned is not checked against it
    // here.
    const QString filter = family == TAttachmentFamily::Picture
        ? QStringLiteral("BMP JPG JPEG (*.BMP *.JPG *.JPEG *.bmp *.jpg *.jpeg)")
        : QString();
    return QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter);
}

void ViewOrExportAttachment(const TAttachmentStore& store, const std::optional<TAttachmentHeader>& header,
                            TAttachmentPlace place)
{
    if (!header)
        return;
    const TAttachmentTables& t = store.Tables();
    const bool picture = t.Family == TAttachmentFamily::Picture;
    const TTexts texts = textsOf(t.Family);
    // An attachment without a title counts as not stored, so the choice is not even offered.
    if (header->Title.isEmpty()) {
        ShowWarning(texts.NotStored);
        return;
    }
    // The picture list offers browsing first; every other place offers export first.
    const bool browseFirst = picture && place == TAttachmentPlace::List;
    const int choice = browseFirst ? choose(texts.Browse, texts.Export, Caption)
                                   : choose(texts.Export, texts.Browse, Caption);
    if (choice == 0)
        return;
    // The answer is a position, not an action. With browsing first, 1 gives true == true, so
    // browse. With export first, 1 gives true == false, so export, and 2 gives false == false, so
    // browse.
    const bool browse = (choice == 1) == browseFirst;

    if (browse && picture && place == TAttachmentPlace::List) {
        // The list shows pictures in the program's own viewer.
        ShowStoredPicture(QStringLiteral("图片显示窗口"), header->Title,
                          TSqlFragment("SELECT " + t.BlobField + " FROM " + t.ContentTable + " WHERE " + t.KeyField
                                           + " = ?",
                                       {header->RecordId}));
        return;
    }
    // A title does not prove that there is content, so the bytes are tested as well. Both uses of
    // *content below rely on this test having turned nullopt away.
    const std::optional<QByteArray> content = store.Content(header->RecordId);
    if (!store.IsStored(content)) {
        ShowWarning(texts.NotStored);
        return;
    }
    if (browse) {
        OpenStoredAttachment(picture ? TStoredKind::Picture : TStoredKind::Document, header->Title, *content,
                             texts.Failure);
        return;
    }
    // The title serves as the proposed file name once it has been cleaned; cancelling the dialog
    // gives an empty path and ends without a message.
    const QString path = savePath(CleanAttachmentName(header->Title));
    if (path.isEmpty())
        return;
    if (!ExportAttachment(*content, path)) {
        ShowWarning(texts.Failure);
        return;
    }
    ShowWarning(texts.StoredAt + path);
}
