#include "base/Dialogy.h"

// The only source that sees the date: a new day's build compiles this alone.
#include "build_date.h"

QString BuildDateText() {
    return QStringLiteral(ORDOVAN_BUILD_DATE);
}
