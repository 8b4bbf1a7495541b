#pragma once
// The shift a line works now: three shifts of eight hours that start at
// 06:00, 14:00 and 22:00 local time, the usual plan of a line that runs
// round the clock.

#include <QDateTime>

namespace dravolt {

// The local start of the shift that `now` falls in: the last 06:00, 14:00 or
// 22:00 at or before it (before 06:00, the day before's 22:00).
QDateTime shiftStart(const QDateTime& now);

}  // namespace dravolt
