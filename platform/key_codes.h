// The key vocabulary a Keystroke carries: the PC BIOS scan codes of the extended keys and the
// control bytes of the character keys. The window's translator, the key script, the interpreter's
// terminal and the line editor all speak it, so it is written once, here.
#pragma once

#include <array>
#include <cstdint>

namespace zan::platform {

// Control bytes (Keystroke::extended false).
inline constexpr uint8_t kCtrlA = 1;  ///< Ctrl+letter is the letter's place in the alphabet, from 1
inline constexpr uint8_t kCtrlB = 2;
inline constexpr uint8_t kCtrlC = 3;
inline constexpr uint8_t kCtrlE = 5;
inline constexpr uint8_t kCtrlF = 6;
inline constexpr uint8_t kCtrlG = 7;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kCtrlJ = 10;  ///< line feed, also Ctrl+Enter
inline constexpr uint8_t kCtrlK = 11;
inline constexpr uint8_t kCtrlL = 12;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kCtrlN = 14;
inline constexpr uint8_t kCtrlR = 18;
inline constexpr uint8_t kCtrlT = 20;
inline constexpr uint8_t kCtrlU = 21;
inline constexpr uint8_t kEscape = 27;  ///< also Ctrl+[
inline constexpr uint8_t kCtrlBackslash = 28;
inline constexpr uint8_t kCtrlCloseBracket = 29;
inline constexpr uint8_t kCtrlCaret = 30;       ///< Ctrl+6
inline constexpr uint8_t kCtrlUnderscore = 31;  ///< Ctrl+-
inline constexpr uint8_t kCtrlBackspace = 127;

// Scan codes of the extended keys (Keystroke::extended true).
inline constexpr uint8_t kScanShiftTab = 15;
inline constexpr uint8_t kScanF1 = 59;  ///< F1..F10 are 59..68
inline constexpr uint8_t kScanF10 = 68;
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPgUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPgDn = 81;
inline constexpr uint8_t kScanIns = 82;
inline constexpr uint8_t kScanDel = 83;
inline constexpr uint8_t kScanShiftF1 = 84;  ///< each modifier's F1..F10 run on in ten codes
inline constexpr uint8_t kScanCtrlF1 = 94;
inline constexpr uint8_t kScanAltF1 = 104;
inline constexpr uint8_t kScanCtrlLeft = 115;
inline constexpr uint8_t kScanCtrlRight = 116;
inline constexpr uint8_t kScanCtrlEnd = 117;
inline constexpr uint8_t kScanCtrlPgDn = 118;
inline constexpr uint8_t kScanCtrlHome = 119;
inline constexpr uint8_t kScanAlt1 = 120;  ///< Alt+1..Alt+9 are 120..128
inline constexpr uint8_t kScanAlt0 = 129;
inline constexpr uint8_t kScanCtrlPgUp = 132;
inline constexpr uint8_t kScanF11 = 133;
inline constexpr uint8_t kScanF12 = 134;
inline constexpr uint8_t kScanShiftF11 = 135;  ///< each modifier's F11 and F12 follow in pairs
inline constexpr uint8_t kScanCtrlF11 = 137;
inline constexpr uint8_t kScanAltF11 = 139;

/// The scan codes of the letter keys A..Z, as Alt+letter reports them.
inline constexpr std::array<uint8_t, 26> kAltLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace zan::platform
