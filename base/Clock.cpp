#include "base/Clock.h"

QDateTime Clock::systemNow() {
    return QDateTime::currentDateTime();
}
