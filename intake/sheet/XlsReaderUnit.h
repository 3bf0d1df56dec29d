#pragma once
// The .xls side of the spreadsheet reader. FreeXL opens the workbook and
// gives the sheet names and the texts. FreeXL keeps no cell's number format
// to itself, knows no Chinese built-in date format, drops cached formula
// results, booleans and errors and takes the grid from the DIMENSION record,
// so a scan of our own over the BIFF records (BiffScanUnit) gives each cell
// its value and format and the used range from the cells present; FreeXL's
// texts are used for the text cells. Where FreeXL cannot read a workbook the
// scan found sound (or finds no sheet in it), the scan gives the texts too.
#include "SheetReaderUnit.h"

std::unique_ptr<TSheetReader> OpenXlsReader(const QString& path, QString* reason);
