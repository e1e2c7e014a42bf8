// Command-line parsing: each option is one entry of a table, so new ones are one line each.
#include "Options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>

namespace CopterApp {
namespace {

// A flag whose value names a file or folder: it must not be empty.
std::string SetPath(std::string& field, std::string_view value, std::string_view flag) {
  // An empty result means success, the convention for every apply function in the table. On
  // failure the field keeps its old value.
  if (value.empty()) return std::string(flag) + " needs a path";
  field = std::string(value);
  return std::string();
}

// The whole text must be the number: "12x", "", " 5" and "+5" all fail, as does a value outside
// the range of T. After a failure like "12x", out may already hold 12, so callers must not use it.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// takesValue decides whether ParseOptions consumes the next argument. A flag without a value has
// apply called with an empty view.
struct Flag {
  std::string_view name;
  bool takesValue;
  // Applies the value; returns an error text, empty when it is fine.
  std::function<std::string(Options&, std::string_view)> apply;
};

// Built on the first call and kept until the program ends, so ParseOptions can hold pointers to
// its entries.
const std::vector<Flag>& Flags() {
  static const std::vector<Flag> flags = {
      {"--headless", false, [](Options& o, std::string_view) { o.headless = true; return std::string(); }},
      {"--window", false, [](Options& o, std::string_view) { o.window = true; return std::string(); }},
      {"--lab", false, [](Options& o, std::string_view) { o.lab = true; return std::string(); }},
      {"--screenshot", true,
       [](Options& o, std::string_view v) {
         if (v.empty()) return std::string("--screenshot needs a file name");
         // Added without a time; an --at that follows fills it in.
         o.screenshots.push_back({std::string(v), std::nullopt});
         return std::string();
       }},
      {"--at", true,
       [](Options& o, std::string_view v) {
         float s = 0.0f;
         // --at applies to the latest screenshot, so in "--screenshot a.png --at 2 --screenshot
         // b.png" only a.png is timed.
         if (o.screenshots.empty()) return std::string("--at belongs after a --screenshot FILE");
         // Tests whether a time is present, not its value, so an earlier "--at 0" counts as given.
         if (o.screenshots.back().atSeconds) return std::string("--at given twice for one --screenshot");
         // from_chars accepts "nan" and "inf". NaN would slip past the comparison with 0, hence
         // the separate finiteness test.
         if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0.0f) return std::string("--at needs seconds >= 0");
         o.screenshots.back().atSeconds = s;
         return std::string();
       }},
      {"--help", false, [](Options& o, std::string_view) { o.help = true; return std::string(); }},
      {"-h", false, [](Options& o, std::string_view) { o.help = true; return std::string(); }},
      {"--frames", true,
       [](Options& o, std::string_view v) {
         int frames = 0;
         // Parsed into a local first, so that o.frames stays unset unless the number is good. 0 is
         // accepted.
         if (!ParseNumber(v, frames) || frames < 0) return std::string("--frames needs a whole number >= 0");
         o.frames = frames;
         return std::string();
       }},
      {"--seconds", true,
       [](Options& o, std::string_view v) {
         float s = 0.0f;
         // The upper limit is one day of game time, and both ends are included.
         if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0.0f || s > 86400.0f)
           return std::string("--seconds needs a number of seconds from 0 to 86400");
         o.seconds = s;
         return std::string();
       }},
      {"--dt", true,
       [](Options& o, std::string_view v) {
         // Parses straight into the option, so a refused value can stay there. It goes no further,
         // because ParseOptions returns no options after an error.
         return ParseNumber(v, o.dt) && std::isfinite(o.dt) && o.dt >= 0.001f && o.dt <= 0.25f
                    ? std::string()
                    : "--dt needs a frame time from 0.001 to 0.25 seconds";
       }},
      {"--seed", true,
       [](Options& o, std::string_view v) {
         // The range needs no test of its own: the seed is an unsigned 32-bit number, so
         // from_chars refuses both "-1" and 4294967296.
         return ParseNumber(v, o.seed) ? std::string() : "--seed needs a whole number from 0 to 4294967295";
       }},
      {"--level", true,
       [](Options& o, std::string_view v) {
         o.level = std::string(v);
         return o.level.empty() ? "--level needs a name" : std::string();
       }},
      {"--device", true, [](Options& o, std::string_view v) { return SetPath(o.device, v, "--device"); }},
      {"--mediation", true, [](Options& o, std::string_view v) { return SetPath(o.mediation, v, "--mediation"); }},
      {"--input", true, [](Options& o, std::string_view v) { return SetPath(o.input, v, "--input"); }},
      {"--servers", true,
       [](Options& o, std::string_view v) {
         if (!IsHttpUrl(v)) return std::string("--servers needs an http:// or https:// URL");
         o.serversUrl = std::string(v);
         return std::string();
       }},
      {"--mute", false, [](Options& o, std::string_view) { o.mute = true; return std::string(); }},
      {"--no-backend", false, [](Options& o, std::string_view) { o.noBackend = true; return std::string(); }},
      {"--data", true, [](Options& o, std::string_view v) { return SetPath(o.dataFolder, v, "--data"); }},
      {"--persistent", true,
       [](Options& o, std::string_view v) { return SetPath(o.persistentFolder, v, "--persistent"); }},
  };
  return flags;
}

}  // namespace

// Works from left to right and stops at the first problem. --help does not end the parsing, so a
// bad argument after it is still an error. A repeated value option keeps the last value, except
// --screenshot, which collects them.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Flag* flag = nullptr;
    // No break is needed, as each name occurs once in the table.
    for (const Flag& f : Flags())
      if (f.name == args[i]) flag = &f;
    if (!flag) {
      error = "unknown argument '" + args[i] + "'";
      return std::nullopt;
    }
    std::string_view value;
    if (flag->takesValue) {
      // Only the end of the list counts as a missing value. A following argument is taken as it
      // stands, so "--input --mute" names a file "--mute".
      if (i + 1 >= args.size()) {
        error = std::string(flag->name) + " needs a value";
        return std::nullopt;
      }
      // The view points into args, which outlives the apply call; whatever must last longer is
      // copied there.
      value = args[++i];
    }
    if (std::string problem = flag->apply(options, value); !problem.empty()) {
      error = problem;
      return std::nullopt;
    }
  }
  // Conflicts are checked after the loop, so the order in which the two options were given does
  // not matter.
  if (options.window && options.headless) {
    error = "--window and --headless exclude each other";
    return std::nullopt;
  }
  if (!options.serversUrl.empty() && options.noBackend) {
    error = "--servers and --no-backend exclude each other";
    return std::nullopt;
  }
  return options;
}

// Checks the scheme, then the characters of the whole URL, then the host. The port number and the
// path are not examined further.
bool IsHttpUrl(std::string_view url) {
  // Folds ASCII letters only, whatever the locale. The prefixes it is compared with must therefore
  // be written in lower case.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto startsWith = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (lower(url[i]) != prefix[i]) return false;
    return true;
  };
  std::string_view rest;
  if (startsWith("http://"))
    rest = url.substr(7);
  else if (startsWith("https://"))
    rest = url.substr(8);
  else
    return false;
  // Refuses control characters, spaces and DEL. Where char is signed, bytes from 0x80 up are
  // negative, and without the cast they would be refused too.
  for (const char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  // A host (after any user part), not only a port.
  const std::string_view hostPort = host.substr(host.find('@') == std::string_view::npos ? 0 : host.rfind('@') + 1);
  return !hostPort.empty() && hostPort.front() != ':';
}

// The defaults quoted here, such as 120 frames, 1/60 and seed 1, repeat values from Options.h and
// must be changed together with them. The same goes for the limits and names in the flag table.
const char* Usage() {
  return "usage: copter [--window | --headless] [--screenshot FILE [--at SECONDS] ...] [--level NAME]\n"
         "              [--input FILE] [--mute] [--seconds S] [--frames N] [--dt SECONDS] [--seed N] [--lab]\n"
         "              [--device FILE] [--mediation FILE] [--servers URL | --no-backend] [--data DIR]\n"
         "              [--persistent DIR]\n"
         "  --window       play in a window (the mouse plays the finger); fails without a display\n"
         "  --headless     no window; without either, a window opens when a display is present\n"
         "  --screenshot FILE [--at SECONDS]  write a PNG of the picture at that time, or of the\n"
         "                 run's last frame without --at (several allowed)\n"
         "  --lab          run the destruction lab's scripted shots headless and report what broke\n"
         "  --level NAME   play this level under the data folder's levels/, or a .json path, every\n"
         "                 round (default: the levels of levels/sequence.json in turn)\n"
         "  --input FILE   replay a scripted input timeline (JSON: fingers, mouse, keys by frame)\n"
         "  --mute         no sound (M toggles it in a window; headless runs have none)\n"
         "  --seconds S    game time to play once the game scene is active\n"
         "  --frames N     stop after N frames in any mode; a headless run that neither --seconds\n"
         "                 nor a timed screenshot ends stops after 120\n"
         "  --dt SECONDS   fixed frame time (default 1/60)\n"
         "  --seed N       seed of the engine's random numbers (default 1)\n"
         "  --device FILE  device profile (default: device/default.json in the data folder)\n"
         "  --mediation FILE  the ad mediation's simulated networks (default:\n"
         "                 sdks/mediation-networks.json in the data folder; see sdks/mediation-failing.json)\n"
         "  --servers URL  the publisher's real servers at this http(s) base URL instead of the\n"
         "                 in-process server emulator\n"
         "  --no-backend   no servers at all: every request fails as without network\n"
         "  --data DIR     packaged data folder (default: found from the executable's folder)\n"
         "  --persistent DIR  saved data folder (default: the player's in a window; a fresh\n"
         "                 temporary one, removed at the end, headless)\n";
}

}  // namespace CopterApp
