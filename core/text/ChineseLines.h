#pragma once
// The Chinese of the command line's own lines (Translated.h), in the order
// they are tried: a pattern that would also match a more specific one's
// lines comes after it.

#include "core/text/Translated.h"

#include <span>

namespace dravolt {

std::span<const LinePattern> chineseLines();

}  // namespace dravolt
