#pragma once
// The .xlsx side of the spreadsheet reader: the package is read through
// minizip's unzip API and every part is parsed by expat as it is inflated, so
// only the shared strings and a few pieces of rows are held at a time.
#include "SheetReaderUnit.h"

// Worker threads that parse the worksheet's rows: -1 (the default) chooses by
// the machine, 0 reads on the caller's thread alone.
void SetXlsxRowWorkers(int workers);

// Opens the workbook's first worksheet; null with the reason when refused.
std::unique_ptr<TSheetReader> OpenXlsxReader(const QString& path, QString* reason);
