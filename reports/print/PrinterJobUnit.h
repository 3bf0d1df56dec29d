#pragma once
// The printer a window prints on, checked before a job and copied for it. Without
// an installed printer Qt falls back to PDF output with no file: such a printer
// prints nothing, and a job begun on it leaves it active for good, so every
// later change of printer is refused. A job therefore runs on a printer of its
// own made from the window's settings; whatever becomes of the job, the window's
// printer stays as it was.
#include <QPrinter>
#include <memory>

// True when a job on printer can print: an installed printer, or PDF output told
// its file (as chosen in the print dialog, and as the tests print).
bool PrinterReady(const QPrinter& printer);

// A new printer with printer's output, paper, page range, copies and job title.
std::unique_ptr<QPrinter> JobPrinter(const QPrinter& printer);
