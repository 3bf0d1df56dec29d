// libFuzzer target: the template and page readers of the report engine.
#include "ReportStreamFuzz.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzReportStreamSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (FuzzReportStream(data, size) == TFuzzOutcome::Unstable)
        std::abort(); // a stream that reads but does not write back the same
    return 0;
}
