#pragma once
// "Přehled za období": the date column (the book's three captions), the
// first and last day of the period with quick choices, and the overview.

#include "base/ReportPeriod.h"

#include <QStringList>

// Shows the dialog starting from choice; true (and choice changed) only when
// the user confirmed with Ok. A period whose first day comes after its last
// is refused with a message, and the dialog stays open.
bool PeriodDialog(PeriodChoice& choice, const QStringList& dateCaptions, const QDate& today);
