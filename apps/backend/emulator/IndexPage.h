// The HTML page at "/": the routes and the latest recorded traffic, for a browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "RecordingStore.h"

namespace Backend {

std::string EscapeHtml(std::string_view text);

// `rowsPerTable` newest rows of each table, newest last.
std::string RenderIndexPage(const std::vector<std::string>& routes, const RecordingStore& store, std::size_t rowsPerTable = 5);

}  // namespace Backend
