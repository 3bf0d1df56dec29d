#pragma once
// The .xlsx side of the spreadsheet reader: the package is read through
// minizip's unzip API and every part is parsed by QXmlStreamReader as a
// stream, so only the shared strings and one row are held at a time.
#include "SheetReaderUnit.h"

// Opens the workbook's first worksheet; null with the reason when refused.
std::unique_ptr<TSheetReader> OpenXlsxReader(const QString& path, QString* reason);
