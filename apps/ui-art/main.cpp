// ui-art: writes every interface picture as a PNG file into the folder named on the command
// line, for the build to install with the data.
#include <cstdio>
#include <string_view>

#include "render/UiArtFiles.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]).empty()) {
    std::fprintf(stderr, "usage: ui-art FOLDER\n");
    return 2;
  }
  if (!Engine::Render::WriteUiArtFiles(argv[1])) {
    std::fprintf(stderr, "ui-art: cannot write the pictures into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
