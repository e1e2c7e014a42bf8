// Command-line parsing: each option is one entry of a table, so new ones are one line each.
#include "Options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>

namespace CopterApp {
namespace {

template <class T>
bool ParseNumber(std::string_view text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

struct Flag {
  std::string_view name;
  bool takesValue;
  // Applies the value; returns an error text, empty when it is fine.
  std::function<std::string(Options&, std::string_view)> apply;
};

const std::vector<Flag>& Flags() {
  static const std::vector<Flag> flags = {
      {"--headless", false, [](Options& o, std::string_view) { o.headless = true; return std::string(); }},
      {"--window", false, [](Options& o, std::string_view) { o.window = true; return std::string(); }},
      {"--lab", false, [](Options& o, std::string_view) { o.lab = true; return std::string(); }},
      {"--screenshot", true,
       [](Options& o, std::string_view v) {
         if (v.empty()) return std::string("--screenshot needs a file name");
         o.screenshots.push_back({std::string(v), 0.0f});
         return std::string();
       }},
      {"--at", true,
       [](Options& o, std::string_view v) {
         float s = 0.0f;
         if (o.screenshots.empty()) return std::string("--at belongs after a --screenshot FILE");
         if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0.0f) return std::string("--at needs seconds >= 0");
         o.screenshots.back().atSeconds = s;
         return std::string();
       }},
      {"--help", false, [](Options& o, std::string_view) { o.help = true; return std::string(); }},
      {"-h", false, [](Options& o, std::string_view) { o.help = true; return std::string(); }},
      {"--frames", true,
       [](Options& o, std::string_view v) {
         return ParseNumber(v, o.frames) && o.frames >= 0 ? std::string() : "--frames needs a whole number >= 0";
       }},
      {"--seconds", true,
       [](Options& o, std::string_view v) {
         float s = 0.0f;
         if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0.0f || s > 86400.0f)
           return std::string("--seconds needs a number of seconds from 0 to 86400");
         o.seconds = s;
         return std::string();
       }},
      {"--dt", true,
       [](Options& o, std::string_view v) {
         return ParseNumber(v, o.dt) && std::isfinite(o.dt) && o.dt >= 0.001f && o.dt <= 0.25f
                    ? std::string()
                    : "--dt needs a frame time from 0.001 to 0.25 seconds";
       }},
      {"--seed", true,
       [](Options& o, std::string_view v) {
         return ParseNumber(v, o.seed) ? std::string() : "--seed needs a whole number from 0 to 4294967295";
       }},
      {"--level", true,
       [](Options& o, std::string_view v) {
         o.level = std::string(v);
         return o.level.empty() ? "--level needs a name" : std::string();
       }},
  };
  return flags;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Flag* flag = nullptr;
    for (const Flag& f : Flags())
      if (f.name == args[i]) flag = &f;
    if (!flag) {
      error = "unknown argument '" + args[i] + "'";
      return std::nullopt;
    }
    std::string_view value;
    if (flag->takesValue) {
      if (i + 1 >= args.size()) {
        error = std::string(flag->name) + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    }
    if (std::string problem = flag->apply(options, value); !problem.empty()) {
      error = problem;
      return std::nullopt;
    }
  }
  if (options.window && options.headless) {
    error = "--window and --headless exclude each other";
    return std::nullopt;
  }
  return options;
}

const char* Usage() {
  return "usage: copter [--window | --headless] [--screenshot FILE --at SECONDS ...] [--level NAME]\n"
         "              [--seconds S | --frames N] [--dt SECONDS] [--seed N] [--lab]\n"
         "  --window       play in a window (the mouse plays the finger)\n"
         "  --headless     no window; without either, a window opens when a display is present\n"
         "  --screenshot FILE --at SECONDS  write a PNG of the picture at that time (several allowed)\n"
         "  --lab          run the destruction lab's scripted shots headless and report what broke\n"
         "  --level NAME   level under the data folder's levels/ (default: default), or a .json path\n"
         "  --seconds S    game time to play once the game scene is active\n"
         "  --frames N     frames to run in all (default 120, when --seconds is not given)\n"
         "  --dt SECONDS   fixed frame time (default 1/60)\n"
         "  --seed N       seed of the engine's random numbers (default 1)\n";
}

}  // namespace CopterApp
