// Text helpers.
#pragma once

#include <string>
#include <string_view>

struct StringExtensions {
  // Drops accents: canonical decomposition without non-spacing marks, and the dotless i made
  // plain ("Ångström" -> "Angstrom", "Işık" -> "Isik").
  static std::string RemoveDiacritics(std::string_view text);
};
