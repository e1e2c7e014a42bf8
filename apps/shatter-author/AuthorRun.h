// One run of the authoring tool: read the structure file, run the script, write the result.
#pragma once

#include <ostream>

#include "AuthorOptions.h"

namespace ShatterAuthor {

// Runs `options` (help already handled); loader messages and listings go to `out`, failures
// to `err`. Answers the exit status: 0 on success, 1 when reading, a script line or writing
// failed; then no file is written.
int RunAuthor(const AuthorOptions& options, std::ostream& out, std::ostream& err);

}  // namespace ShatterAuthor
