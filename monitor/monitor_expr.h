// The monitor's expressions: numbers, labels, registers and memory bytes
// with + and - offsets, and the conditions of breakpoints and watchpoints.
#pragma once
#include <cstdint>
#include <string>

// A value: hexadecimal (7B00, $7B00, 0x7B00), decimal (#123), a label, a
// register name (pc, hl, a, af', ...) or peek(EXPR), joined by + and -.
// A name is a register first, then a label, then a hexadecimal number.
// False with a one-line reason in *error.
bool monitor_eval_value(const char *text, uint32_t *value, std::string *error);

// The same, as a 16-bit address: 0 to FFFF.
bool monitor_eval_address(const char *text, uint16_t *address, std::string *error);

// A condition: comparisons of values (== != < <= > >=), flag names alone
// (z nz c nc pe po p m), any value alone (true when not 0), !, parentheses,
// && and ||.
bool monitor_eval_condition(const char *text, bool *result, std::string *error);
