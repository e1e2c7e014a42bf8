// The Java classes every run has: java.net.URL over the application package, the java.io
// streams and readers, and the engine's player class with the current activity.
#include <algorithm>
#include <cstring>

#include "android/AdvertisingIdClasses.h"
#include "android/AnalyticsClasses.h"
#include "android/AndroidJava.h"
#include "android/ApplicationPackage.h"
#include "android/appservices/AppServiceClasses.h"
#include "android/crosspromotion/WebViewAdClasses.h"
#include "android/privacy/PrivacyClasses.h"
#include "android/mediation/MediationClasses.h"
#include "android/SystemToolClasses.h"
#include "device/DeviceProfile.h"
#include "engine/text/Utf8.h"
#include "android/JavaRuntime.h"
#include "engine/runtime/Runtime.h"

namespace Android {
namespace {

// java.io.InputStream over bytes held in memory.
class InputStream final : public JavaObject {
 public:
  // The method lambdas capture `this` and share `position_`, so a single-byte read, a buffer read
  // and TakeRest all carry on from the same place in the bytes.
  explicit InputStream(std::vector<char> bytes) : JavaObject("java.io.InputStream"), bytes_(std::move(bytes)) {
    Define("available", [this](JavaArgs) -> JavaValue { return static_cast<std::int32_t>(Remaining()); });
    Define("read", [this](JavaArgs args) -> JavaValue {
      // The argument count picks the Java overload: none reads one byte, three are buffer, offset
      // and length, and otherwise the whole buffer is the target.
      if (args.empty()) return ReadByte();
      const JavaByteArray buffer = Arg<JavaByteArray>(args, 0);
      if (!buffer) throw AndroidJavaException("java.lang.NullPointerException", "read into null");
      const std::int32_t offset = args.size() >= 3 ? Arg<std::int32_t>(args, 1) : 0;
      const std::int32_t length = args.size() >= 3 ? Arg<std::int32_t>(args, 2) : static_cast<std::int32_t>(buffer->size());
      // Negative values are refused before the casts, because a cast to an unsigned type would
      // turn them into huge sizes. Adding after the casts keeps two large 32-bit values from
      // overflowing a signed int.
      if (offset < 0 || length < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > buffer->size()) {
        throw AndroidJavaException("java.lang.IndexOutOfBoundsException", "read range");
      }
      // A zero-length read answers 0 even at the end of the stream, so this test has to come
      // before the one that answers -1.
      if (length == 0) return std::int32_t{0};
      if (Remaining() == 0) return std::int32_t{-1};
      // A read may be short: with 3 bytes left and a length of 10, it copies 3, moves the position
      // by 3 and returns 3. The next read then returns -1.
      const std::size_t n = std::min(Remaining(), static_cast<std::size_t>(length));
      std::memcpy(buffer->data() + offset, bytes_.data() + position_, n);
      position_ += n;
      return static_cast<std::int32_t>(n);
    });
    Define("close", [this](JavaArgs) -> JavaValue {
      closed_ = true;
      return {};
    });
  }

  // The rest of the stream, for readers built on it.
  std::string TakeRest() {
    // Leaves the stream at its end, so the bytes go to one reader only and a later read on the
    // stream itself answers -1.
    std::string rest(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), bytes_.end());
    position_ = bytes_.size();
    return rest;
  }

 private:
  // A closed stream counts as having nothing left, so reads after close answer -1 instead of
  // throwing.
  std::size_t Remaining() const { return closed_ ? 0 : bytes_.size() - position_; }
  JavaValue ReadByte() {
    if (Remaining() == 0) return std::int32_t{-1};
    // Going through unsigned char keeps byte 0xFF at 255; as a signed char it would become -1 and
    // look like the end of the stream.
    return static_cast<std::int32_t>(static_cast<unsigned char>(bytes_[position_++]));
  }

  std::vector<char> bytes_;
  std::size_t position_ = 0;
  bool closed_ = false;
};

// UTF-8 to UTF-16 code units; a malformed sequence becomes U+FFFD.
std::u16string DecodeUtf8(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the sequence length. A stray continuation byte (0x80 to
    // 0xBF) or a byte from 0xF8 up gets 0 and is treated as malformed below.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    // The length is checked against the end of the text first, so the loop never reads past a
    // sequence that is cut short.
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
      // 0x20AC, the euro sign.
      code = (code << 6) | (next & 0x3F);
    }
    // Only one byte is skipped on an error, so a good character after a broken lead is kept: E2
    // followed by 41 gives U+FFFD and then "A". Surrogate code points are refused because they are
    // not characters in UTF-8.
    if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    // Code points above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
    // ten bits give 0xD83D and whose lower ten give 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return out;
}

// The reverse of DecodeUtf8, used by readLine to hand text back as UTF-8. A surrogate without its
// partner becomes U+FFFD, so the output holds no encoded surrogates.
std::string EncodeUtf8(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t code = units[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Joins a pair and steps over its second half with `++i`: 0xD83D and 0xDE00 give 0x10000 +
      // 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    Engine::AppendUtf8(out, code);
  }
  return out;
}

// A java.io.Reader over UTF-16 units; InputStreamReader decodes its stream as UTF-8.
class Reader : public JavaObject {
 public:
  // The text is held whole and already decoded, so `read` hands out UTF-16 units as Java does; a
  // character outside the basic plane takes two calls.
  Reader(std::string className, std::u16string units) : JavaObject(std::move(className)), units_(std::move(units)) {
    Define("read", [this](JavaArgs) -> JavaValue {
      if (position_ >= units_.size()) return std::int32_t{-1};
      return static_cast<std::int32_t>(units_[position_++]);
    });
    Define("ready", [this](JavaArgs) -> JavaValue { return position_ < units_.size(); });
    Define("close", [this](JavaArgs) -> JavaValue {
      // Closing moves to the end rather than setting a flag, so later calls act as at the end of
      // the text: `read` gives -1 and `ready` gives false.
      position_ = units_.size();
      return {};
    });
  }
  // Hands the unread text to a reader built on top of this one and leaves this one at its end, so
  // the two never return the same characters.
  std::u16string TakeRest() {
    std::u16string rest = units_.substr(std::min(position_, units_.size()));
    position_ = units_.size();
    return rest;
  }

 protected:
  std::u16string units_;
  std::size_t position_ = 0;
};

class BufferedReader final : public Reader {
 public:
  explicit BufferedReader(std::u16string units) : Reader("java.io.BufferedReader", std::move(units)) {
    // A line ends at "\n", "\r" or "\r\n"; null at the end of the text.
    Define("readLine", [this](JavaArgs) -> JavaValue {
      // Null is returned only when nothing is left, so an empty line comes back as an empty
      // string, and text ending in "\n" has no extra empty line after it.
      if (position_ >= units_.size()) return {};
      const std::size_t end = units_.find_first_of(u"\r\n", position_);
      const std::size_t stop = end == std::u16string::npos ? units_.size() : end;
      std::string line = EncodeUtf8(std::u16string_view(units_).substr(position_, stop - position_));
      // Moves to the terminator and then past it. For "a\r\nb" the position goes from 1 to 2 for
      // "\r" and to 3 for "\n", so the next call returns "b" and not an empty line.
      position_ = stop;
      if (position_ < units_.size()) {
        const bool carriageReturn = units_[position_++] == u'\r';
        if (carriageReturn && position_ < units_.size() && units_[position_] == u'\n') ++position_;
      }
      return line;
    });
  }
};

template <class T>
std::shared_ptr<T> ArgObject(JavaArgs args, std::size_t index, const char* expected) {
  // A null pointer and an object of another C++ type both fail the cast and end in the same Java
  // exception, so callers can use the result without a check.
  auto object = std::dynamic_pointer_cast<T>(Arg<std::shared_ptr<JavaObject>>(args, index));
  if (!object) throw AndroidJavaException("java.lang.IllegalArgumentException", std::string("expected ") + expected);
  return object;
}

// java.net.URL for "jar:file://{package}!/{entry}" locations inside the application package.
class Url final : public JavaObject {
 public:
  explicit Url(std::string text) : JavaObject("java.net.URL"), text_(std::move(text)) {
    constexpr std::string_view prefix = "jar:file:";
    if (!std::string_view(text_).starts_with(prefix)) throw AndroidJavaException("java.net.MalformedURLException", "unknown protocol: " + text_);
    std::string_view rest = std::string_view(text_).substr(prefix.size());
    // Only the two slashes of the empty host are removed; the third belongs to the absolute path.
    // The form "jar:file:/data/..." has none to remove and passes unchanged.
    if (rest.starts_with("//")) rest.remove_prefix(2);
    const auto bang = rest.find("!/");
    if (bang == std::string_view::npos) throw AndroidJavaException("java.net.MalformedURLException", "no !/ in URL: " + text_);
    package_ = std::string(rest.substr(0, bang));
    entry_ = std::string(rest.substr(bang + 2));
    Define("openStream", [this](JavaArgs) -> JavaValue {
      // Each call reads the entry again and gives its own stream, so streams opened from one URL
      // do not share a position.
      auto bytes = ApplicationPackage::Read(package_, entry_);
      if (!bytes) throw AndroidJavaException("java.io.FileNotFoundException", text_);
      return std::shared_ptr<JavaObject>(std::make_shared<InputStream>(std::move(*bytes)));
    });
    Define("toString", [this](JavaArgs) -> JavaValue { return text_; });
  }

 private:
  std::string text_;
  std::string package_;
  std::string entry_;
};

// Looked up at each call rather than stored, as the runtime may be absent; the answer is then an
// empty string.
std::string ApplicationIdentifier() {
  const auto* runtime = Engine::Runtime::TryCurrent();
  return runtime ? runtime->options().identifier : std::string();
}

// The package manager of the emulated device: the application itself and the packages the
// device profile lists are installed.
class PackageManager final : public JavaObject {
 public:
  PackageManager() : JavaObject("android.content.pm.PackageManager") {
    Define("getLaunchIntentForPackage", [](JavaArgs args) -> JavaValue {
      const auto name = Arg<std::string>(args, 0);
      // A package that is not installed answers null instead of throwing, which is how callers
      // test whether another app is present.
      if (name != ApplicationIdentifier() && !DeviceProfile::Current()->HasPackage(name)) return {};
      return std::shared_ptr<JavaObject>(std::make_shared<JavaObject>("android.content.Intent"));
    });
  }
};

class Activity final : public JavaObject {
 public:
  Activity() : JavaObject("android.app.Activity") {
    Define("getPackageName", [](JavaArgs) -> JavaValue { return ApplicationIdentifier(); });
    // PackageManager keeps no state, so a new one for each call answers the same as a shared one
    // would.
    Define("getPackageManager", [](JavaArgs) -> JavaValue { return std::shared_ptr<JavaObject>(std::make_shared<PackageManager>()); });
  }
};

}  // namespace

// Hands each class definition to `add`. The player class goes last because
// RegisterSystemToolClasses must still change it, and `add` takes it by move.
void RegisterStandardClasses(const std::function<void(JavaClassDefinition)>& add) {
  RegisterAppServiceClasses(add);
  RegisterPrivacyClasses(add);
  RegisterAnalyticsClasses(add);
  RegisterAdvertisingIdClasses(add);
  RegisterWebViewAdClasses(add);
  RegisterMediationClasses(add);
  JavaClassDefinition url("java.net.URL");
  url.construct = [](JavaArgs args) -> std::shared_ptr<JavaObject> { return std::make_shared<Url>(Arg<std::string>(args, 0)); };
  add(std::move(url));

  // No constructor is set for this class here; streams come from openStream of java.net.URL.
  add(JavaClassDefinition("java.io.InputStream"));

  JavaClassDefinition streamReader("java.io.InputStreamReader");
  streamReader.construct = [](JavaArgs args) -> std::shared_ptr<JavaObject> {
    auto stream = ArgObject<InputStream>(args, 0, "an InputStream");
    if (args.size() > 1) {
      std::string charset = Arg<std::string>(args, 1);
      // The charset name is compared in upper case, so "utf-8" and "Utf8" are accepted too. The
      // lambda takes an unsigned char because toupper is undefined for negative values.
      std::transform(charset.begin(), charset.end(), charset.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      if (charset != "UTF-8" && charset != "UTF8") throw AndroidJavaException("java.io.UnsupportedEncodingException", charset);
    }
    // The whole stream is read and decoded at construction, so the reader needs no link to the
    // stream afterwards, and closing the stream later does not affect it.
    return std::make_shared<Reader>("java.io.InputStreamReader", DecodeUtf8(stream->TakeRest()));
  };
  add(std::move(streamReader));

  JavaClassDefinition bufferedReader("java.io.BufferedReader");
  bufferedReader.construct = [](JavaArgs args) -> std::shared_ptr<JavaObject> {
    // Accepts any Reader, including another BufferedReader, and takes over its unread text.
    return std::make_shared<BufferedReader>(ArgObject<Reader>(args, 0, "a Reader")->TakeRest());
  };
  add(std::move(bufferedReader));

  // The braces matter: with round brackets this line would declare a function instead of a
  // variable.
  JavaClassDefinition player{std::string(kEnginePlayerClass)};
  player.staticFields["currentActivity"] = [] {
    // The static keeps one activity for the whole process, so each read of the field gives the
    // same object.
    static const std::shared_ptr<JavaObject> activity = std::make_shared<Activity>();
    return JavaValue(activity);
  };
  RegisterSystemToolClasses(add, player);
  add(std::move(player));
}

}  // namespace Android
