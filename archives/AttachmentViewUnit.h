#pragma once
// "浏览" or "导出" of one stored attachment: the behaviour behind the lists'
// browse button and the editors' title button, with the choice order, the
// messages and the "not stored" rules of each family. The choice dialog and
// the save dialog are seams so that tests answer them.
#include "AttachmentStoreUnit.h"
#include <functional>

enum class TAttachmentPlace { List, Editor };

// Shows the two choices and answers 1, 2, or 0 for cancel.
using TAttachmentChoice = std::function<int(const QString& first, const QString& second, const QString& caption)>;
// Asks where to export; "" for cancel.
using TAttachmentSavePath = std::function<QString(const QString& proposedName)>;
void SetAttachmentChoice(TAttachmentChoice choice);     // empty: ChooseOneOfTwo
void SetAttachmentSavePath(TAttachmentSavePath picker); // empty: the platform's save dialog
// Asks which file to store; "" for cancel. Pictures are offered BMP and JPEG files.
using TAttachmentOpenPath = std::function<QString(TAttachmentFamily family)>;
void SetAttachmentOpenPath(TAttachmentOpenPath picker); // empty: the platform's open dialog
QString PickAttachmentPath(TAttachmentFamily family);

// Runs the choice for the attachment; nothing happens without a header.
void ViewOrExportAttachment(const TAttachmentStore& store, const std::optional<TAttachmentHeader>& header,
                            TAttachmentPlace place);
