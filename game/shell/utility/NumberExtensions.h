// Short forms of large numbers, ordinal suffixes, clamping and tolerant float comparisons.
// All text is culture-independent: digits and a point, whatever the process locale.
#pragma once

#include <cstdint>
#include <string>

struct IntegerExtensions {
  // 999 -> "999", 12345 -> "12.3K", 2147483647 -> "2.1B": the digit after the point is cut off.
  static std::string LargeIntToString(std::int32_t Value);
  // 1 -> "1st", 12 -> "12th", 22 -> "22nd", 113 -> "113th".
  static std::string GetOrdinalSuffix(std::int32_t num);
  // The K/M/B/T/Q table applied to a text of decimal digits.
  static std::string ShortenDigits(const std::string& digits);
};

struct FloatExtensions {
  // Below 1000 (after rounding): at most two decimals; otherwise the integer short form.
  static std::string LargeFloatToString(float Value);
  // Comparisons with the smallest positive float as tolerance; LessThan(a, a) is true.
  static bool EqualTo(float a, float b);
  static bool GreaterThan(float a, float b);
  static bool LessThan(float a, float b);
};

struct DoubleExtensions {
  // 1234 -> "1.23K", 1e15 -> "1aa"; below 1 -> "0".
  static std::string LargeDoubleToString(double value);
  // max when min > max.
  static double Clamp(double self, double min, double max);
};

// `value` with at most two decimals and no trailing zeros ("0.##").
std::string FormatTwoDecimals(double value);
// Nearest integer, a half going to the even neighbour (the rounding of the number displays).
double RoundHalfEven(double value);
