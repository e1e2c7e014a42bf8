// Argument parsing and help text of the authoring tool.
#include "AuthorOptions.h"

#include <charconv>

namespace ShatterAuthor {
namespace {

// Accepts decimal digits only, over the whole text. "12x" parses 12 but stops before the end, "-1"
// and "+1" fail at the sign, and a number above 64 bits sets `ec`; each of these gives nothing.
std::optional<std::uint64_t> ParseSeed(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// Walks the arguments once, left to right, so options may stand before, between or after the two
// files. The first wrong argument ends the parse with `error` set, and a repeated option keeps its
// last value.
std::optional<AuthorOptions> ParseAuthorOptions(const std::vector<std::string_view>& args, std::string& error) {
  AuthorOptions options;
  std::vector<std::string_view> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      // Help returns at once with both paths still empty, so a caller must test `help` before
      // using them. Arguments after it go unchecked, but a wrong one before it still fails.
      return options;
    }
    if (arg == "--out" || arg == "--seed") {
      // Tested before the index moves on, since the next line reads the following element.
      if (i + 1 == args.size()) {
        error = std::string(arg) + " needs a value";
        return std::nullopt;
      }
      // The value is taken as it stands, even with a leading dash: "--out --seed" names an output
      // file "--seed".
      const std::string_view value = args[++i];
      if (arg == "--out") {
        if (value.empty()) {
          error = "--out needs a file name";
          return std::nullopt;
        }
        options.out = std::filesystem::path(value);
      } else if (const auto seed = ParseSeed(value)) {
        options.seed = *seed;
      } else {
        error = "--seed needs a whole number from 0 to 18446744073709551615";
        return std::nullopt;
      }
      continue;
    }
    // A lone "-" counts as a file name, and so does an empty argument, which the check after the
    // loop turns down. A file whose name starts with a dash has to be written with a folder, as in
    // "./-a.json".
    if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    }
    positional.push_back(arg);
  }
  if (positional.size() != 2 || positional[0].empty() || positional[1].empty()) {
    error = "expected a structure file and a script";
    return std::nullopt;
  }
  // Order decides the meaning: structure first, script second. The paths copy the text, so the
  // result does not depend on the argument strings afterwards.
  options.structure = positional[0];
  options.script = positional[1];
  return options;
}

std::string AuthorUsage() { return "usage: shatter-author STRUCTURE.json SCRIPT [--out OUTPUT.json] [--seed N]\n"; }

// Starts with the usage line, so the syntax is written in one place. The rest restates rules kept
// in other code, such as the seed option and when the file is written, and has to change along
// with them.
std::string AuthorHelp() {
  return AuthorUsage() +
         "\n"
         "Runs a script of loader operations against a structure file. A missing structure file\n"
         "starts an empty structure named after the file. The file is written only when the run\n"
         "succeeds and the script saved; it then holds the state of the last save, and is\n"
         "replaced as a whole (written beside it, then renamed), so a failed run leaves it as\n"
         "it was. The first failing line stops the run with exit status 1.\n"
         "\n"
         "Options:\n"
         "  --out OUTPUT.json  write to OUTPUT.json instead of the structure file\n"
         "  --seed N           take new block identities from a generator seeded with N, so that\n"
         "                     the same script gives the same identities\n"
         "  --help, -h         show this text\n"
         "\n"
         "Script lines (\"#\" starts a comment):\n"
         "  place NAME X Y Z      put piece NAME into cell (X, Y, Z), making the piece if it is new;\n"
         "                        a piece placed away from its cells moves, next to them it grows;\n"
         "                        the grid holds at most 16777216 cells\n"
         "  remove NAME X Y Z     empty cell (X, Y, Z) when it holds piece NAME\n"
         "  check                 crop the grid and say whether all pieces touch; names the pieces\n"
         "                        that do not\n"
         "  crop                  crop the grid to its contents\n"
         "  clear                 empty the grid\n"
         "  save                  store the grid in the structure (the pieces must touch) and keep\n"
         "                        the structure, its pieces and its host for writing\n"
         "  branch PARENT [CHILD]    register PARENT with the host, or hang CHILD from PARENT\n"
         "  unbranch PARENT [CHILD]  take CHILD off PARENT, or PARENT out of the host\n"
         "  print grid            list the working grid cell by cell\n"
         "  print structure       list the placed pieces and whether the grid is saved\n"
         "  print host            list the host's branches\n";
}

}  // namespace ShatterAuthor
