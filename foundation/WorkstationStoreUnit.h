#pragma once
// The workstation numbers of QX_COMPUTER_ID_TABLE: each computer that starts
// the program gets a number, the prefix of the keys it generates.
#include "QXFileUnit.h"
#include <QString>

// This computer's workstation number: the number of its row, else the highest
// number + 1 with a new row; when that would have three digits the table is
// emptied and the number is 1. Read and written in one locked transaction, so
// two computers starting together cannot take the same number. Without the
// lock the number is used for this run but not taken in the table.
QString AssignWorkstationNumber(const QString& computerName, const QString& connection = QXDatabaseName);
