// Reading and checking device profile files, and the device of this process.
#include "device/DeviceProfile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

namespace Android {

namespace {

using Json = nlohmann::json;

// Load compares the file's size with this before reading it, so an oversized file is not taken
// into memory.
constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;
// Upper bound for every duration read through Seconds: the answer delays as well as the time an ad
// is shown.
constexpr double kMaxDelaySeconds = 600.0;

// One row pairs the spelling used in the file with its enum value. Enum looks rows up by exact,
// case-sensitive text and lists them in its error message, so a new row is at once accepted and
// documented there.
template <class E>
struct EnumText {
  std::string_view text;
  E value;
};

// Used twice: ReadConsent finds the kind for a member name here, and ConsentScreenGrants walks the
// rows to test the bits of a mask. A kind missing from this table could be neither configured nor
// checked.
constexpr std::array<EnumText<ConsentKind>, 5> kConsentKinds{{
    {"PrivacyPolicy", ConsentKind::PrivacyPolicy},
    {"Analytics", ConsentKind::Analytics},
    {"Profiling", ConsentKind::Profiling},
    {"AdvertisingIdentifier", ConsentKind::AdvertisingIdentifier},
    {"Over16YearsOld", ConsentKind::Over16YearsOld},
}};
constexpr std::array<EnumText<ConsentScreenAnswer>, 4> kScreenAnswers{{
    {"grantAll", ConsentScreenAnswer::GrantAll},
    {"denyAll", ConsentScreenAnswer::DenyAll},
    {"perType", ConsentScreenAnswer::PerType},
    {"wait", ConsentScreenAnswer::Wait},
}};
constexpr std::array<EnumText<ConsentChoice>, 2> kChoices{{
    {"granted", ConsentChoice::Granted},
    {"denied", ConsentChoice::Denied},
}};
constexpr std::array<EnumText<InstallKind>, 2> kInstallKinds{{
    {"organic", InstallKind::Organic},
    {"nonOrganic", InstallKind::NonOrganic},
}};
constexpr std::array<EnumText<PrivacyPopupAnswer>, 3> kPopupAnswers{{
    {"accept", PrivacyPopupAnswer::Accept},
    {"decline", PrivacyPopupAnswer::Decline},
    {"wait", PrivacyPopupAnswer::Wait},
}};

// Builds the path shown in messages: "consent" and "screen" give "consent.screen", while members
// of the root, whose path is empty, appear without a leading dot.
std::string Join(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// A value from the file as it may appear in a message: JSON text, cut short, never invalid UTF-8.
std::string Describe(const Json& value) {
  // Counted in bytes of the JSON text, before the dots are added.
  constexpr std::size_t kLimit = 48;
  // Containers are not written out: they may be large or nested deeper than a dump can recurse.
  if (value.is_object()) return "{...}";
  if (value.is_array()) return "[...]";
  // The replace handler swaps invalid bytes for a replacement character; the default handler would
  // throw while an error message is being built.
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > kLimit) {
    text.resize(kLimit);
    // Drop a UTF-8 sequence cut in the middle.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    // Removes the lead byte the loop stopped at. A three-byte character E2 82 AC cut after 82
    // loses 82 in the loop and E2 here. A last byte below 0x80 is plain ASCII and stays.
    if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80) != 0) text.pop_back();
    text += "...";
  }
  return text;
}

// Goes through JSON so that the key appears quoted, with control characters escaped, and shortened
// like any value.
std::string DescribeKey(std::string_view key) { return Describe(Json(std::string(key))); }

// These four tests compare plain ASCII ranges, so their result does not depend on the C locale and
// bytes of multi-byte characters fail them.
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// True for empty text, which is why the callers check the length as well.
bool AllOf(std::string_view text, bool (*test)(char)) { return std::all_of(text.begin(), text.end(), test); }

// Accepts the 8-4-4-4-12 layout with hex digits in either case. The version and variant digits are
// not examined, so an id of all zeros passes.
bool IsUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The dashes follow 8, 4, 4 and 4 digits, which puts them at the indexes 8, 13, 18 and 23.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !IsHex(text[i])) return false;
  }
  return true;
}

// A Java package name: two or more dot-separated identifiers of ASCII letters, digits and '_'.
bool IsPackageName(std::string_view text) {
  if (text.empty() || text.size() > 255) return false;
  std::size_t segments = 0;
  std::size_t start = 0;
  // The `<=` gives the text after a trailing dot its own turn: for "com." the second round sees an
  // empty segment and refuses the name.
  while (start <= text.size()) {
    // Without a further dot the search returns npos, which the minimum turns into the end of the
    // text.
    const std::size_t end = std::min(text.find('.', start), text.size());
    const std::string_view segment = text.substr(start, end - start);
    if (segment.empty() || !(IsLower(segment[0]) || IsUpper(segment[0]))) return false;
    for (const char c : segment) {
      if (!(IsLower(c) || IsUpper(c) || IsDigit(c) || c == '_')) return false;
    }
    ++segments;
    // Steps over the dot; after the last segment this lands one past the size and ends the loop.
    start = end + 1;
  }
  // A single identifier such as "example" is not enough.
  return segments >= 2;
}

// 1-based line and column of the byte at `offset` (0-based) in `text`.
std::pair<std::size_t, std::size_t> LineAndColumn(std::string_view text, std::size_t offset) {
  // Limits the offset to the text, so an error at the very end points just behind the last byte.
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return {line, offset - lineStart + 1};
}

// Builds the document like nlohmann's own parser, but keeps the position and reason of the
// first error (a syntax error or a number out of range) instead of throwing.
class LocatingSax {
 public:
  // The `false` switches off exceptions in the wrapped parser. The parser writes into `root`,
  // which therefore has to outlive this object.
  explicit LocatingSax(Json& root) : dom_(root, false) {}

  // This and the following callbacks pass the parser's events on unchanged; their boolean result
  // tells the parser whether to go on.
  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& text) { return dom_.number_float(value, text); }
  bool string(Json::string_t& value) { return dom_.string(value); }
  bool binary(Json::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t size) { return dom_.start_object(size); }
  bool key(Json::string_t& value) { return dom_.key(value); }
  bool end_object() { return dom_.end_object(); }
  bool start_array(std::size_t size) { return dom_.start_array(size); }
  bool end_array() { return dom_.end_array(); }
  // Records the error instead of passing it to the wrapped parser. The cleaned reason starts at
  // the actual problem, so the caller can put its own position in front.
  bool parse_error(std::size_t position, const std::string& /*lastToken*/, const nlohmann::detail::exception& error) {
    failed_ = true;
    // nlohmann counts bytes from 1 and points at the byte it stopped on.
    offset_ = position == 0 ? 0 : position - 1;
    // Copied because the exception object belongs to the parser and is gone after this call.
    reason_ = error.what();
    // Drop the library's own prefixes: "[json.exception.parse_error.101] " and the position,
    // which is reported in lines and columns by the caller.
    if (const auto bracket = reason_.find("] "); reason_.rfind("[json.exception", 0) == 0 && bracket != std::string::npos) {
      // Cuts behind "] ". An out-of-range number then reads "number overflow parsing ..." and
      // needs no further trimming.
      reason_.erase(0, bracket + 2);
    }
    if (const auto colon = reason_.find(": "); reason_.rfind("parse error", 0) == 0 && colon != std::string::npos) {
      reason_.erase(0, colon + 2);
    }
    // Returning false stops the parse, so the first error is the one reported.
    return false;
  }

  // To be asked before the document is used: after a failure `root` may hold only part of it, and
  // the offset and reason have meaning only then.
  bool Failed() const { return failed_; }
  std::size_t Offset() const { return offset_; }
  const std::string& Reason() const { return reason_; }

 private:
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  bool failed_ = false;
  std::size_t offset_ = 0;
  std::string reason_;
};

// Walks one parsed profile; every check that fails throws DeviceProfileError for its member.
class ProfileReader {
 public:
  // The source, a file name or a general label, is put in front of every message this reader
  // raises.
  explicit ProfileReader(std::string source) : source_(std::move(source)) {}

  // Starts from a default profile and overwrites only what the file names, so an empty object
  // gives the defaults. The first failed check throws, which means a partly filled profile is not
  // returned.
  DeviceProfile Read(std::string_view text) const {
    const Json root = ParseText(text);
    DeviceProfile profile;
    // Comes before the lookups, so a misspelled member is reported and does not silently leave a
    // default in place.
    CheckObject(root, "", {"description", "locale", "region", "advertisingId", "installedPackages", "display",
                           "memory", "consent", "attribution", "crossPromotion"});
    // Checked to be a string and then dropped; the profile has no use for it.
    if (const Json* description = Find(root, "description")) String(*description, "description");
    if (const Json* locale = Find(root, "locale")) ReadLocale(*locale, "locale", profile.locale);
    if (const Json* region = Find(root, "region")) {
      profile.region = String(*region, "region");
      // Stored before it is checked, which does no harm because a failure throws the whole local
      // profile away.
      if (profile.region.size() != 2 || !AllOf(profile.region, IsUpper)) {
        Fail("region", "expected a two-letter upper-case ISO 3166 region code, got " + Describe(*region));
      }
    }
    if (const Json* id = Find(root, "advertisingId")) ReadAdvertisingId(*id, "advertisingId", profile.advertisingId);
    if (const Json* packages = Find(root, "installedPackages")) {
      ReadPackages(*packages, "installedPackages", profile.installedPackages);
    }
    if (const Json* display = Find(root, "display")) ReadDisplay(*display, "display", profile.display);
    if (const Json* memory = Find(root, "memory")) ReadMemory(*memory, "memory", profile.memory);
    // Gets the whole profile because the section fills two of its parts, consentScreen and
    // privacyPopup.
    if (const Json* consent = Find(root, "consent")) ReadConsent(*consent, "consent", profile);
    if (const Json* attribution = Find(root, "attribution")) ReadAttribution(*attribution, "attribution", profile.attribution);
    if (const Json* crossPromotion = Find(root, "crossPromotion")) ReadCrossPromotion(*crossPromotion, "crossPromotion", profile.crossPromotion);
    return profile;
  }

 private:
  // Marked noreturn so that functions such as Enum can end with it and need no return value.
  [[noreturn]] void Fail(const std::string& member, const std::string& problem) const {
    throw DeviceProfileError(source_, member, problem);
  }

  Json ParseText(std::string_view text) const {
    Json root;
    LocatingSax sax(root);
    // The boolean result is not needed because `sax` remembers the failure. The parse is strict by
    // default, so text after the document is an error too.
    Json::sax_parse(text.begin(), text.end(), &sax);
    if (sax.Failed()) {
      const auto [line, column] = LineAndColumn(text, sax.Offset());
      // Uses an empty member path, as a syntax error belongs to the file and not to a single
      // member.
      Fail("", "invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                   sax.Reason());
    }
    return root;
  }

  // A null pointer means the member is absent. A member set to JSON null is found and then fails
  // its type check, so null is no way to ask for the default. The pointer refers into `object` and
  // is valid only as long as that is.
  static const Json* Find(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
  }

  // Names both the type and the value, as in "expected a string, got number 5".
  void Expect(bool holds, const Json& value, const std::string& path, std::string_view expected) const {
    if (!holds) Fail(path, "expected " + std::string(expected) + ", got " + value.type_name() + " " + Describe(value));
  }

  // Every object with a fixed set of members passes through here before its members are looked up,
  // so Find can rely on having an object. A new member has to be added to the list at the call as
  // well, or files that use it are refused.
  void CheckObject(const Json& value, const std::string& path, std::initializer_list<std::string_view> members) const {
    Expect(value.is_object(), value, path, "an object");
    for (const auto& [key, member] : value.items()) {
      if (std::find(members.begin(), members.end(), key) == members.end()) {
        // The list of known names is put together only when it is needed for the message.
        std::string known;
        for (const auto name : members) known += (known.empty() ? "" : ", ") + std::string(name);
        Fail(Join(path, key), "unknown member " + DescribeKey(key) + "; known members here are " + known);
      }
    }
  }

  std::string String(const Json& value, const std::string& path) const {
    Expect(value.is_string(), value, path, "a string");
    return value.get<std::string>();
  }

  bool Bool(const Json& value, const std::string& path) const {
    Expect(value.is_boolean(), value, path, "true or false");
    return value.get<bool>();
  }

  // Accepts integers between both bounds, including the bounds. A value written as 1080.0 is a
  // floating-point number to the parser and is refused.
  std::int64_t Integer(const Json& value, const std::string& path, std::int64_t min, std::int64_t max) const {
    Expect(value.is_number_integer(), value, path, "an integer");
    // Unsigned JSON numbers above the signed range are out of range for every member.
    const bool representable = !value.is_number_unsigned() || std::in_range<std::int64_t>(value.get<std::uint64_t>());
    // The order matters: reading 18446744073709551615 as a signed value would give -1, so such
    // numbers are rejected before the comparisons look at them.
    if (!representable || value.get<std::int64_t>() < min || value.get<std::int64_t>() > max) {
      Fail(path, "must lie between " + std::to_string(min) + " and " + std::to_string(max) + ", got " + Describe(value));
    }
    return value.get<std::int64_t>();
  }

  // Takes integers as well as fractions, from 0 to 600 inclusive; 2 and 0.25 both pass.
  double Seconds(const Json& value, const std::string& path) const {
    Expect(value.is_number(), value, path, "a number of seconds");
    const double seconds = value.get<double>();
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > kMaxDelaySeconds) {
      Fail(path, "must lie between 0 and " + std::to_string(static_cast<int>(kMaxDelaySeconds)) + " seconds, got " +
                     Describe(value));
    }
    return seconds;
  }

  template <class E, std::size_t N>
  E Enum(const Json& value, const std::string& path, const std::array<EnumText<E>, N>& table) const {
    // Collected before the checks because both messages need it; for the install kinds it reads
    // "organic", "nonOrganic", with the quotes.
    std::string expected;
    for (const auto& entry : table) expected += (expected.empty() ? "\"" : ", \"") + std::string(entry.text) + "\"";
    Expect(value.is_string(), value, path, "one of " + expected);
    const auto& text = value.get_ref<const std::string&>();
    // A plain search by exact text, so "Organic" does not match "organic".
    for (const auto& entry : table) {
      if (entry.text == text) return entry.value;
    }
    Fail(path, "unknown value " + Describe(value) + "; expected one of " + expected);
  }

  // Each member is optional on its own; a file that sets only the country keeps the default
  // language.
  void ReadLocale(const Json& value, const std::string& path, DeviceProfile::Locale& locale) const {
    CheckObject(value, path, {"language", "country"});
    if (const Json* language = Find(value, "language")) {
      const std::string member = Join(path, "language");
      locale.language = String(*language, member);
      // Checks the form only, so any two or three lower-case letters pass, whether or not such a
      // language exists.
      if (locale.language.size() < 2 || locale.language.size() > 3 || !AllOf(locale.language, IsLower)) {
        Fail(member, "expected a two- or three-letter lower-case ISO 639 language code, got " + Describe(*language));
      }
    }
    if (const Json* country = Find(value, "country")) {
      const std::string member = Join(path, "country");
      locale.country = String(*country, member);
      // An empty country is allowed here, unlike an empty region, and stands for a locale without
      // a country.
      if (!locale.country.empty() && (locale.country.size() != 2 || !AllOf(locale.country, IsUpper))) {
        Fail(member, "expected a two-letter upper-case ISO 3166 country code or \"\", got " + Describe(*country));
      }
    }
  }

  void ReadAdvertisingId(const Json& value, const std::string& path, DeviceProfile::AdvertisingId& id) const {
    CheckObject(value, path, {"id", "limitAdTracking"});
    if (const Json* text = Find(value, "id")) {
      const std::string member = Join(path, "id");
      id.id = String(*text, member);
      if (!IsUuid(id.id)) Fail(member, "expected a UUID such as 00000000-0000-0000-0000-000000000000, got " + Describe(*text));
      // Stores the id in lower case however the file spells it. The lambda takes unsigned char
      // because tolower is undefined for negative values.
      std::transform(id.id.begin(), id.id.end(), id.id.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    if (const Json* limit = Find(value, "limitAdTracking")) id.limitAdTracking = Bool(*limit, Join(path, "limitAdTracking"));
  }

  void ReadPackages(const Json& value, const std::string& path, std::vector<std::string>& packages) const {
    Expect(value.is_array(), value, path, "an array of package names");
    // The names are gathered here first and then replace the previous list as a whole, so they are
    // not merged with the defaults and an empty array means no packages.
    std::vector<std::string> read;
    std::set<std::string, std::less<>> seen;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::string member = path + "[" + std::to_string(i) + "]";
      std::string name = String(value[i], member);
      if (!IsPackageName(name)) Fail(member, "expected a package name such as com.example.app, got " + Describe(value[i]));
      // The set serves only to detect repeats, while the vector keeps the order of the file. The
      // insertion copies the name, so it can still be moved below.
      if (!seen.insert(name).second) Fail(member, "package " + Describe(value[i]) + " is listed twice");
      read.push_back(std::move(name));
    }
    packages = std::move(read);
  }

  // The ranges given to Integer lie far inside 32 bits, so the casts cannot change a value.
  void ReadDisplay(const Json& value, const std::string& path, DeviceProfile::Display& display) const {
    CheckObject(value, path, {"widthPixels", "heightPixels", "densityDpi"});
    if (const Json* width = Find(value, "widthPixels")) {
      display.widthPixels = static_cast<std::int32_t>(Integer(*width, Join(path, "widthPixels"), 1, 16384));
    }
    if (const Json* height = Find(value, "heightPixels")) {
      display.heightPixels = static_cast<std::int32_t>(Integer(*height, Join(path, "heightPixels"), 1, 16384));
    }
    if (const Json* dpi = Find(value, "densityDpi")) {
      display.densityDpi = static_cast<std::int32_t>(Integer(*dpi, Join(path, "densityDpi"), 72, 1200));
    }
  }

  void ReadMemory(const Json& value, const std::string& path, DeviceProfile::Memory& memory) const {
    constexpr std::int64_t kMaxMegabytes = 1024 * 1024;
    CheckObject(value, path, {"totalMegabytes", "availableMegabytes"});
    if (const Json* total = Find(value, "totalMegabytes")) {
      memory.totalMegabytes = Integer(*total, Join(path, "totalMegabytes"), 1, kMaxMegabytes);
    }
    if (const Json* available = Find(value, "availableMegabytes")) {
      // Zero is allowed here, but not for the total.
      memory.availableMegabytes = Integer(*available, Join(path, "availableMegabytes"), 0, kMaxMegabytes);
    }
    // Compared after both members are read, and with defaults counted in. A file that sets only a
    // total below the default available memory fails too, and the message then names
    // availableMegabytes.
    if (memory.availableMegabytes > memory.totalMegabytes) {
      Fail(Join(path, "availableMegabytes"), "is " + std::to_string(memory.availableMegabytes) +
                                                  ", more than the total of " + std::to_string(memory.totalMegabytes));
    }
  }

  // Fills the screen and the popup separately; leaving one out keeps its defaults.
  void ReadConsent(const Json& value, const std::string& path, DeviceProfile& profile) const {
    CheckObject(value, path, {"screen", "privacyPopup"});
    if (const Json* screen = Find(value, "screen")) {
      const std::string screenPath = Join(path, "screen");
      CheckObject(*screen, screenPath, {"answer", "perType", "delaySeconds"});
      auto& answers = profile.consentScreen;
      if (const Json* answer = Find(*screen, "answer")) answers.answer = Enum(*answer, Join(screenPath, "answer"), kScreenAnswers);
      if (const Json* perType = Find(*screen, "perType")) {
        const std::string perTypePath = Join(screenPath, "perType");
        Expect(perType->is_object(), *perType, perTypePath, "an object");
        // Replaces the earlier choices as a whole. Kinds the file does not name are simply absent,
        // which ConsentScreenGrants treats as denied.
        std::map<ConsentKind, ConsentChoice> choices;
        for (const auto& item : perType->items()) {
          const std::string& key = item.key();
          // Looked up by hand and not through CheckObject, since the matching row also supplies
          // the kind used as the key of the map.
          const auto kind = std::find_if(kConsentKinds.begin(), kConsentKinds.end(),
                                         [&](const auto& entry) { return entry.text == key; });
          if (kind == kConsentKinds.end()) {
            Fail(Join(perTypePath, key), "unknown consent type " + DescribeKey(key) +
                                             "; expected PrivacyPolicy, Analytics, Profiling, AdvertisingIdentifier "
                                             "or Over16YearsOld");
          }
          choices[kind->value] = Enum(item.value(), Join(perTypePath, key), kChoices);
        }
        // Stored whatever the answer is, though ConsentScreenGrants reads it only when the answer
        // is perType.
        answers.perType = std::move(choices);
      }
      if (const Json* delay = Find(*screen, "delaySeconds")) answers.delaySeconds = Seconds(*delay, Join(screenPath, "delaySeconds"));
    }
    if (const Json* popup = Find(value, "privacyPopup")) {
      const std::string popupPath = Join(path, "privacyPopup");
      CheckObject(*popup, popupPath, {"answer", "delaySeconds"});
      if (const Json* answer = Find(*popup, "answer")) {
        profile.privacyPopup.answer = Enum(*answer, Join(popupPath, "answer"), kPopupAnswers);
      }
      if (const Json* delay = Find(*popup, "delaySeconds")) {
        profile.privacyPopup.delaySeconds = Seconds(*delay, Join(popupPath, "delaySeconds"));
      }
    }
  }

  // A name given to the attribution SDK: 1 to 100 bytes of printable text, no control characters.
  std::string Label(const Json& value, const std::string& path) const {
    std::string text = String(value, path);
    const bool printable = std::none_of(text.begin(), text.end(), [](char c) {
      // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20. The
      // cast lets UTF-8 text through.
      const auto byte = static_cast<unsigned char>(c);
      return byte < 0x20 || byte == 0x7F;
    });
    // The size is in bytes, so 50 two-byte letters already reach the limit.
    if (text.empty() || text.size() > 100 || !printable) {
      Fail(path, "expected 1 to 100 characters of printable text, got " + Describe(value));
    }
    return text;
  }

  // Reads the members first and then checks them against each other, since what is allowed depends
  // on the kind of install.
  void ReadAttribution(const Json& value, const std::string& path, DeviceProfile::Attribution& attribution) const {
    CheckObject(value, path, {"install", "mediaSource", "campaign", "delaySeconds"});
    if (const Json* install = Find(value, "install")) attribution.install = Enum(*install, Join(path, "install"), kInstallKinds);
    if (const Json* source = Find(value, "mediaSource")) attribution.mediaSource = Label(*source, Join(path, "mediaSource"));
    if (const Json* campaign = Find(value, "campaign")) attribution.campaign = Label(*campaign, Join(path, "campaign"));
    if (const Json* delay = Find(value, "delaySeconds")) {
      const std::string member = Join(path, "delaySeconds");
      if (delay->is_string()) {
        if (delay->get_ref<const std::string&>() != "never") {
          Fail(member, "expected a number of seconds or \"never\", got " + Describe(*delay));
        }
        // An empty optional is how "never" is kept, which sets it apart from a delay of 0. Any
        // other string is refused above.
        attribution.delaySeconds.reset();
      } else {
        attribution.delaySeconds = Seconds(*delay, member);
      }
    }
    // Worked out from the final value, so a file that names a media source but no install is
    // judged by the default install kind.
    const bool organic = attribution.install == InstallKind::Organic;
    if (organic && !attribution.mediaSource.empty()) {
      Fail(Join(path, "mediaSource"), "an organic install has no media source");
    }
    if (organic && !attribution.campaign.empty()) Fail(Join(path, "campaign"), "an organic install has no campaign");
    // Only the media source is compulsory for a non-organic install; the campaign may stay empty.
    if (!organic && attribution.mediaSource.empty()) {
      Fail(Join(path, "mediaSource"), "a non-organic install needs a media source");
    }
  }

  // The four members are independent, and no combination of them is refused here.
  void ReadCrossPromotion(const Json& value, const std::string& path, DeviceProfile::CrossPromotion& ads) const {
    CheckObject(value, path, {"showSucceeds", "showSeconds", "click", "rewardEarned"});
    if (const Json* succeeds = Find(value, "showSucceeds")) ads.showSucceeds = Bool(*succeeds, Join(path, "showSucceeds"));
    if (const Json* seconds = Find(value, "showSeconds")) ads.showSeconds = Seconds(*seconds, Join(path, "showSeconds"));
    if (const Json* click = Find(value, "click")) ads.click = Bool(*click, Join(path, "click"));
    if (const Json* reward = Find(value, "rewardEarned")) ads.rewardEarned = Bool(*reward, Join(path, "rewardEarned"));
  }

  std::string source_;
};

// Gives "source: member: problem", or "source: problem" when the whole document is at fault, for
// example "device profile: region: expected ...".
std::string ErrorMessage(const std::string& source, const std::string& member, const std::string& problem) {
  return member.empty() ? source + ": " + problem : source + ": " + member + ": " + problem;
}

// The device shared by the whole process. The pointer starts with a default profile and SetCurrent
// only puts in non-null ones, so Current has a profile to return at any time. The mutex guards the
// pointer; the profiles themselves are const.
struct CurrentDevice {
  std::mutex mutex;
  std::shared_ptr<const DeviceProfile> profile = std::make_shared<const DeviceProfile>();
};

CurrentDevice& Device() {
  // Created on first use, which the language makes thread-safe and which avoids depending on the
  // order of global initialisation.
  static CurrentDevice device;
  return device;
}

}  // namespace

// The base class is initialised first, so the message is built from `source` and `member` before
// they are moved into the fields.
DeviceProfileError::DeviceProfileError(std::string source, std::string member, const std::string& problem)
    : std::runtime_error(ErrorMessage(source, member, problem)), source_(std::move(source)), member_(std::move(member)) {}

// Compares the whole name, case included; a prefix such as "com.example" does not match
// "com.example.app".
bool DeviceProfile::HasPackage(std::string_view packageName) const {
  return std::find(installedPackages.begin(), installedPackages.end(), packageName) != installedPackages.end();
}

// An empty result means a person has to decide. The two blanket answers do not look at the mask,
// so only perType depends on which kinds are asked for.
std::optional<bool> DeviceProfile::ConsentScreenGrants(std::uint32_t kindMask) const {
  switch (consentScreen.answer) {
    case ConsentScreenAnswer::GrantAll:
      return true;
    case ConsentScreenAnswer::DenyAll:
      return false;
    case ConsentScreenAnswer::Wait:
      return std::nullopt;
    case ConsentScreenAnswer::PerType:
      break;
  }
  // Stays false if the mask contains no known kind, so mask 0 or a mask of unknown bits is denied
  // and not granted for want of objections.
  bool any = false;
  for (const auto& entry : kConsentKinds) {
    // The enum values serve as bits of the mask, so each kind has to keep a bit of its own.
    const auto bit = static_cast<std::uint32_t>(entry.value);
    if ((kindMask & bit) == 0) continue;
    any = true;
    const auto choice = consentScreen.perType.find(entry.value);
    // All the known kinds in the mask must be granted. If a mask asks for Analytics and Profiling
    // and only Analytics is granted, the answer is false; a kind without a choice counts as
    // denied.
    if (choice == consentScreen.perType.end() || choice->second != ConsentChoice::Granted) return false;
  }
  return any;
}

// Text that does not come from a file has no name, so messages begin with a general label.
DeviceProfile DeviceProfile::Parse(std::string_view json) { return ProfileReader("device profile").Read(json); }

// Reports every failure as DeviceProfileError with the path as its source, be it a missing file, a
// read error or a bad member.
DeviceProfile DeviceProfile::Load(const std::filesystem::path& file) {
  const std::string source = file.string();
  std::error_code error;
  // The overload with an error code does not throw, so a missing file and a directory both end in
  // this message.
  if (!std::filesystem::is_regular_file(file, error)) throw DeviceProfileError(source, "", "is not a readable file");
  const auto size = std::filesystem::file_size(file, error);
  if (error) throw DeviceProfileError(source, "", "cannot be read: " + error.message());
  // A file of exactly 1048576 bytes is still accepted.
  if (size > kMaxFileBytes) throw DeviceProfileError(source, "", "is larger than 1 MiB");
  // Binary mode keeps line endings as they are, so the offsets the parser reports match the bytes
  // of the file.
  std::ifstream stream(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  // Checked after reading: a stream that could not be opened gives empty text, which would
  // otherwise be reported as invalid JSON.
  if (stream.bad() || !stream.is_open()) throw DeviceProfileError(source, "", "cannot be read");
  return ProfileReader(source).Read(text);
}

// Hands out a shared snapshot. A caller that holds it keeps seeing the same profile after
// SetCurrent and has to ask again for the new one.
std::shared_ptr<const DeviceProfile> DeviceProfile::Current() {
  auto& device = Device();
  const std::lock_guard lock(device.mutex);
  return device.profile;
}

void DeviceProfile::SetCurrent(DeviceProfile profile) {
  // Allocated before the lock is taken, so readers wait only for the exchange of a pointer.
  auto replacement = std::make_shared<const DeviceProfile>(std::move(profile));
  auto& device = Device();
  // The replaced profile is released after the lock is let go, not while readers wait.
  std::shared_ptr<const DeviceProfile> previous;
  {
    const std::lock_guard lock(device.mutex);
    previous = std::exchange(device.profile, std::move(replacement));
  }
}

}  // namespace Android
