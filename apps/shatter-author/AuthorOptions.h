// Command line of the authoring tool: its arguments and the help text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ShatterAuthor {

struct AuthorOptions {
  bool help = false;
  std::filesystem::path structure;
  std::filesystem::path script;
  std::optional<std::filesystem::path> out;  // the structure file itself when absent
  std::optional<std::uint64_t> seed;        // reproducible identities for new blocks
};

// Parses the arguments after the program name; nothing with `error` set when they are wrong.
std::optional<AuthorOptions> ParseAuthorOptions(const std::vector<std::string_view>& args, std::string& error);

// The usage line alone, and the full help with every option and script operation.
std::string AuthorUsage();
std::string AuthorHelp();

}  // namespace ShatterAuthor
