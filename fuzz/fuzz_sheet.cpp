// libFuzzer target for one workbook format (FUZZ_FORMAT names it at build time).
#include "FuzzSheetOne.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_sheet";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    FuzzSheetOne(TFuzzFormat::FUZZ_FORMAT, data, size);
    return 0;
}
