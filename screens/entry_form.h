// The pick entry form: five sets of six two-character fields.
#pragma once

#include <cstdint>

namespace kelbo {

// The field the next edit opens, 1..6.
extern std::int16_t EntryField;

extern const char* const kEntryFormStatusText;

void EnterPickSets();
void EditPickField(std::uint8_t base, std::uint8_t row);
void ReportRangeError();
void CollectSetNumbers();

}  // namespace kelbo
