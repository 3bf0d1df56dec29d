#pragma once
// The .xls side of the spreadsheet reader. FreeXL opens the workbook and
// gives the sheet names, the grid and the texts. FreeXL keeps no cell's number
// format to itself, knows no Chinese built-in date format and drops cached
// formula results, booleans and errors, so a small scan of our own over the
// BIFF records (BiffScanUnit) gives each number cell its format, the raw value
// and the formula results; its figures take precedence where it has them.
#include "SheetReaderUnit.h"

std::unique_ptr<TSheetReader> OpenXlsReader(const QString& path, QString* reason);
