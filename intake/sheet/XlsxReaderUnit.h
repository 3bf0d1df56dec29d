#pragma once
// The .xlsx side of the spreadsheet reader: the package is read through
// minizip's unzip API and every part is parsed as it is inflated (expat; the
// worksheet's rows in pieces by libxml2), so only the shared strings and a
// few pieces of rows are held at a time.
#include "SheetReaderUnit.h"

// Worker threads that parse the worksheet's rows: -1 (the default) chooses by
// the cores the process may use, 0 reads the whole part on the caller's
// thread alone, by expat.
void SetXlsxRowWorkers(int workers);

// Opens the workbook's first worksheet; null with the reason when refused.
std::unique_ptr<TSheetReader> OpenXlsxReader(const QString& path, QString* reason);
