#pragma once
// The parameter sets `dravolt params show` and `get` write as CSV or JSON,
// read back into a ParamFileCheck: the registers they give, and the faults
// that make them no parameter set. Values are taken as the tables show them
// (a label, a signed number, a 32-bit value for both its registers).

#include "core/params/ParamFileCheck.h"

#include <string_view>

namespace dravolt {

// The header line the CSV starts with.
constexpr std::string_view kParamCsvHeader = "address,name,value,default,unit,min,max,access";

// True when `text` is meant as CSV (its first line starts like the header)
// or as JSON (its first character other than a blank is '[' or '{').
bool LooksLikeParamCsv(std::string_view text);
bool LooksLikeParamJson(std::string_view text);

// Fill check.words, check.given and check.faults from the text.
void ReadParamCsv(std::string_view text, ParamFileCheck& check);
void ReadParamJson(std::string_view text, ParamFileCheck& check);

}  // namespace dravolt
