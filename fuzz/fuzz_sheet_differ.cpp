// libFuzzer target comparing the .xlsx reader on worker threads with the
// same reader alone: any difference in what they hand out is a finding.
#include "FuzzSheetOne.h"

#include <QCoreApplication>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_sheet_differ";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (!FuzzXlsxSameOnThreads(data, size))
        std::abort();
    return 0;
}
