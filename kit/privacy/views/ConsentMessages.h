// The consent request handed to the native consent screen and the response it sends back,
// written and read as JSON with fixed keys; consent types travel as their numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Tamrel::Privacy::Serialization {

struct ConsentUrl {
  std::optional<std::string> Label;  // null: the native side shows the URL itself
  std::string Url;
  bool operator==(const ConsentUrl&) const = default;
};

struct Consent {
  std::uint32_t Type = 0;  // a ConsentType value; 0 for an entry that only carries links
  bool Required = false;
  std::optional<std::string> Prompt;
  std::vector<ConsentUrl> ConsentUrls;
  bool Hidden = false;
  bool Granted = false;
  bool operator==(const Consent&) const = default;
};

struct ConsentRequest {
  std::optional<std::string> Body;
  std::optional<std::string> ConfirmButtonTitle;
  std::vector<Consent> Consents;
  bool PauseEngine = false;
  bool operator==(const ConsentRequest&) const = default;
};

struct ConsentResponse {
  std::vector<Consent> Consents;
  bool operator==(const ConsentResponse&) const = default;
};

// Why a response text could not be read (the place and the problem).
struct ConsentParseError {
  std::string message;
};

std::string ToJson(const ConsentRequest& request);
std::string ToJson(const ConsentResponse& response);

// The response, or what is wrong with the text: invalid or truncated JSON, a root that is not an
// object, a member of the wrong kind. Entries whose type has bits outside the known consent
// types are dropped and named in `skipped`.
struct ParsedConsentResponse {
  std::variant<ConsentResponse, ConsentParseError> result;
  std::vector<std::string> skipped;
};
ParsedConsentResponse ParseConsentResponse(std::string_view json);

}  // namespace Tamrel::Privacy::Serialization
