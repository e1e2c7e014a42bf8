// Rendering the index page; every recorded value is escaped.
#include "IndexPage.h"

#include <array>
#include <ctime>

#include "JsonBody.h"

namespace Backend {
namespace {

// Builds the index page as one string: the route list, then a section for each table in the order
// given here. Recorded text passes through Shorten, ValidUtf8 and EscapeHtml in that order. The
// cut may split a multi-byte character, which ValidUtf8 then repairs, and escaping comes last so
// that no entity is cut in half.
constexpr std::array<Table, 4> Shown{Table::Queue, Table::Events, Table::Impressions, Table::Clicks};
constexpr std::size_t MaxShownBodyBytes = 300;

// The limit counts bytes before escaping: 300 bytes stay whole, while 301 become the first 300 and
// "...".
std::string Shorten(const std::string& text) {
  if (text.size() <= MaxShownBodyBytes) return text;
  return text.substr(0, MaxShownBodyBytes) + "...";
}

// Recorded bytes need not be UTF-8; a JSON round trip replaces what is not.
std::string ValidUtf8(const std::string& text) {
  // DumpJson has already replaced the invalid bytes, so this parse does not throw on them.
  const std::string quoted = DumpJson(nlohmann::ordered_json(text));
  return nlohmann::ordered_json::parse(quoted).get<std::string>();
}

std::string UtcTime(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  // Far more than the usual 19 characters, leaving room for years of more than four digits. Second
  // 0 gives "1970-01-01 00:00:00".
  std::array<char, 96> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%04d-%02d-%02d %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return buffer.data();
}

}  // namespace

// Works in one pass, so the ampersands it writes are not escaped again: "a<b&c" becomes
// "a&lt;b&amp;c". Both quote marks are covered, which makes the result usable inside quoted
// attributes too.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string RenderIndexPage(const std::vector<std::string>& routes, const RecordingStore& store, std::size_t rowsPerTable) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Server emulator</title>"
      "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
      "td,th{border:1px solid #ccc;padding:4px 8px;text-align:left;vertical-align:top}"
      "code{font-size:90%;word-break:break-all}</style></head><body>\n<h1>Server emulator</h1>\n<h2>Routes</h2>\n<ul>\n";
  for (const auto& route : routes) html += "<li><code>" + EscapeHtml(route) + "</code></li>\n";
  html += "</ul>\n";
  for (const Table table : Shown) {
    const std::string name(TableName(table));
    // This link must match the path that AddAdminRoutes builds from the same TableName.
    html += "<h2>" + EscapeHtml(name) + " <small><a href=\"/inspect/" + name + "\">all as JSON</a></small></h2>\n";
    const auto rows = store.List(table, rowsPerTable);
    if (rows.empty()) {
      html += "<p>nothing recorded</p>\n";
      continue;
    }
    html += "<table><tr><th>id</th><th>received (UTC)</th><th>route</th><th>status</th><th>body</th></tr>\n";
    for (const auto& row : rows) {
      html += "<tr><td>" + std::to_string(row.id) + "</td><td>" + UtcTime(row.receivedAt) + "</td><td><code>" +
              EscapeHtml(ValidUtf8(row.recording.route)) + "</code></td><td>" + std::to_string(row.recording.status) +
              "</td><td><code>" + EscapeHtml(ValidUtf8(Shorten(row.recording.body))) + "</code></td></tr>\n";
    }
    html += "</table>\n";
  }
  html += "</body></html>\n";
  return html;
}

}  // namespace Backend
