#pragma once
// Reruns a list's query with a new statement under the progress window and
// tells how many records were found.
#include "SqlFragmentUnit.h"
#include <QString>
#include <QVariantList>

class TQXQuery;

void RunSearchQuery(TQXQuery& query, const QString& sql, const QVariantList& values = {});
void RunSearchQuery(TQXQuery& query, const TSqlFragment& statement);
