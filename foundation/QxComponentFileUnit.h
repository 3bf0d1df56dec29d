#pragma once
#include "QXTypes.h"
#include <QString>

// The input-method name that text edits take on entry and hand back on exit.
extern QString ComponentImeName;
