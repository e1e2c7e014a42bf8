// shatter-author: applies a script of loader operations to a structure file and writes the
// saved result back; see --help.
#include <iostream>
#include <string_view>
#include <vector>

#include "AuthorOptions.h"
#include "AuthorRun.h"
#include "engine/log/Debug.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  const auto options = ShatterAuthor::ParseAuthorOptions(args, error);
  if (!options) {
    std::cerr << "shatter-author: " << error << '\n'
              << ShatterAuthor::AuthorUsage() << "(--help lists the script operations)\n";
    return 2;
  }
  if (options->help) {
    std::cout << ShatterAuthor::AuthorHelp();
    return 0;
  }
  Engine::Debug::SetConsoleEnabled(false);
  return ShatterAuthor::RunAuthor(*options, std::cout, std::cerr);
}
