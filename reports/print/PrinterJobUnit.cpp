/*
 * Tells whether a job on a printer can produce output, and copies a window printer's settings onto
 * a separate printer that the caller owns and the job can use up.
 */
#include "PrinterJobUnit.h"
#include <QPrinterInfo>

bool PrinterReady(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty();
    return !printer.printerName().isEmpty() && !QPrinterInfo::availablePrinterNames().isEmpty();
}

std::unique_ptr<QPrinter> JobPrinter(const QPrinter& printer)
{
    auto job = std::make_unique<QPrinter>(QPrinter::HighResolution);
    job->setOutputFormat(printer.outputFormat());
    // Giving a QPrinter a valid printer name switches it to native output, so a PDF job must not
    // get one.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        job->setPrinterName(printer.printerName());
    job->setOutputFileName(printer.outputFileName());
    job->setResolution(printer.resolution());
    job->setFullPage(printer.fullPage());
    job->setPageLayout(printer.pageLayout());
    job->setDocName(printer.docName());
    job->setCreator(printer.creator());
    job->setCopyCount(printer.copyCount());
    job->setCollateCopies(printer.collateCopies());
    job->setPageOrder(printer.pageOrder());
    job->setColorMode(printer.colorMode());
    job->setDuplex(printer.duplex());
    job->setPrintRange(printer.printRange());
    job->setFromTo(printer.fromPage(), printer.toPage());
    return job;
}
