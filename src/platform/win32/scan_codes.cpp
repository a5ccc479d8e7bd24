// Scan codes to usages: one table for the keys as they are, the extended ones beside it.
#include "platform/win32/scan_codes.h"

namespace platform::win32 {
namespace {

// By scan code 0x00..0x58: the usage of the key without the extended bit, then with it.
struct ScanKey {
    std::uint16_t plain;
    std::uint16_t extended;
};

constexpr ScanKey scan_keys[0x59] = {
    {0, 0},           {0x29, 0},        {0x1E, 0},        {0x1F, 0},         // -, Esc, 1, 2
    {0x20, 0},        {0x21, 0},        {0x22, 0},        {0x23, 0},         // 3 4 5 6
    {0x24, 0},        {0x25, 0},        {0x26, 0},        {0x27, 0},         // 7 8 9 0
    {0x2D, 0},        {0x2E, 0},        {0x2A, 0},        {0x2B, 0},         // - = Backspace Tab
    {0x14, 0},        {0x1A, 0},        {0x08, 0},        {0x15, 0},         // q w e r
    {0x17, 0},        {0x1C, 0},        {0x18, 0},        {0x0C, 0},         // t y u i
    {0x12, 0},        {0x13, 0},        {0x2F, 0},        {0x30, 0},         // o p [ ]
    {0x28, 0x58},     {0, 0},           {0x04, 0},        {0x16, 0},         // Enter/keypad Enter, Ctrl, a s
    {0x07, 0},        {0x09, 0},        {0x0A, 0},        {0x0B, 0},         // d f g h
    {0x0D, 0},        {0x0E, 0},        {0x0F, 0},        {0x33, 0},         // j k l ;
    {0x34, 0},        {0x35, 0},        {0, 0},           {0x31, 0},         // ' ` Shift backslash
    {0x1D, 0},        {0x1B, 0},        {0x06, 0},        {0x19, 0},         // z x c v
    {0x05, 0},        {0x11, 0},        {0x10, 0},        {0x36, 0},         // b n m ,
    {0x37, 0},        {0x38, 0x54},     {0, 0},           {0x55, 0},         // . / or keypad /, Shift, keypad *
    {0, 0},           {0x2C, 0},        {0, 0},           {0x3A, 0},         // Alt, Space, Caps Lock, F1
    {0x3B, 0},        {0x3C, 0},        {0x3D, 0},        {0x3E, 0},         // F2..F5
    {0x3F, 0},        {0x40, 0},        {0x41, 0},        {0x42, 0},         // F6..F9
    {0x43, 0},        {0, 0},           {0x47, 0},        {0x5F, 0x4A},      // F10, Num Lock, Scroll Lock, 7/Home
    {0x60, 0x52},     {0x61, 0x4B},     {0x56, 0},        {0x5C, 0x50},      // 8/Up, 9/Page Up, keypad -, 4/Left
    {0x5D, 0},        {0x5E, 0x4F},     {0x57, 0},        {0x59, 0x4D},      // 5, 6/Right, keypad +, 1/End
    {0x5A, 0x51},     {0x5B, 0x4E},     {0x62, 0x49},     {0x63, 0x4C},      // 2/Down, 3/Page Down, 0/Insert, ./Delete
    {0, 0},           {0, 0},           {0, 0},           {0x44, 0},         // -, -, the key beside Shift, F11
    {0x45, 0},                                                               // F12
};

}  // namespace

std::uint16_t usage_of_scan_code(std::uint8_t scan_code, bool extended) {
    if (scan_code >= sizeof scan_keys / sizeof scan_keys[0]) return 0;
    const ScanKey& key = scan_keys[scan_code];
    return extended ? key.extended : key.plain;
}

}  // namespace platform::win32
