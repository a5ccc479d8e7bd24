// The board's telephone number, fixed when the programs are built.
//
// The exchange 555 with a line number in 0100..0199 is reserved for fiction, so the number
// reaches no real subscriber. Both the left lettering strip and the closing screen read it.
#pragma once

namespace common {

// Edit these three to build the programs for another number.
constexpr char phone_area_code[] = "613";  // 3 digits
constexpr char phone_exchange[] = "555";   // 3 digits
constexpr char phone_line[] = "0147";      // 4 digits

constexpr bool all_digits(const char* text, int length) {
    for (int i = 0; i < length; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return text[length] == '\0';
}
static_assert(all_digits(phone_area_code, 3), "the area code is 3 digits");
static_assert(all_digits(phone_exchange, 3), "the exchange is 3 digits");
static_assert(all_digits(phone_line, 4), "the line number is 4 digits");

}  // namespace common
