#pragma once
// One input of the template stream fuzz target, also replayed by the tests: the
// template and page readers take it; a stream they accept is written, read and written
// again and must come back the same, and its lines are laid out as the run time does.
#include <cstddef>
#include <cstdint>

enum class TFuzzOutcome { Refused, Read, Unstable };

// Fixed text metrics, so that no fonts are needed; call once before the first input.
void FuzzReportStreamSetUp();
TFuzzOutcome FuzzReportStream(const uint8_t* data, size_t size);
