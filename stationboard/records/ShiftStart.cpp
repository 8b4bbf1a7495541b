/*
 * Compares the local hour with each shift's start, falling back to the previous day.
 */
#include "stationboard/records/ShiftStart.h"

#include <QTime>

namespace dravolt {

namespace {

// Must stay in descending order: the first match wins, so 15:00 gives 14, not 6.
constexpr int kShiftStartHours[] = {22, 14, 6};

}  // namespace

QDateTime shiftStart(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    for (int hour : kShiftStartHours)
        if (local.time().hour() >= hour)
            return QDateTime(local.date(), QTime(hour, 0));
    return QDateTime(local.date().addDays(-1), QTime(kShiftStartHours[0], 0));
}

}  // namespace dravolt
