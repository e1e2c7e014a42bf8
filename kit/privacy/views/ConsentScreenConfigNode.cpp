// The default HTML bodies of the consent screens.
#include "kit/privacy/views/ConsentScreenConfigNode.h"

namespace Tamrel::Privacy::Configuration {
namespace {

// Assembles the two default HTML bodies from shared fragments, so that the request and management
// screens cannot drift apart in wording. Both functions join the fragments in document order, and
// only the request body includes the heading.
constexpr std::string_view kBodyOpen = "<body style=\"font-family:sans-serif;font-size:1.75em;padding:1em;\">\n";
constexpr std::string_view kHeading = "\t<h2>Thank you for downloading the game!</h2>\n";
// Used by both bodies, so an edit here changes both defaults. It holds complete paragraphs and a
// closed list, which lets it follow either the heading or the opening tag directly.
constexpr std::string_view kContent =
    "\t<p style=\"text-align:justify;\">To keep our games free and to show you personalised adverts, we ask for "
    "your consent to process your data. Vantorq and its partners listed in our privacy policy collect technical "
    "data from your device, including your advertising ID and IP address, so that we can deliver high-quality "
    "content and improve your gameplay.</p>\n"
    "\t<p>You can withdraw your consent in Settings at any time. Vantorq and its partners collect such data to:</p>\n"
    "\t<ul>\n"
    "\t\t<li>generate gameplay statistics and improve our apps</li>\n"
    "\t\t<li>understand player interests and offer more personalized ads</li>\n"
    "\t\t<li>troubleshoot technical issues</li>\n"
    "\t</ul>\n"
    "\t<p style=\"text-align:justify;\">Without your consent you can still use our games; you will then receive "
    "random, non-personalised adverts.</p>\n";
constexpr std::string_view kBodyClose = "</body>";

}  // namespace

std::string DefaultRequestHtmlBody() {
  // Two string_views cannot be joined with +, hence the copies into std::string.
  return std::string(kBodyOpen) + std::string(kHeading) + std::string(kContent) + std::string(kBodyClose);
}

std::string DefaultManagementHtmlBody() {
  return std::string(kBodyOpen) + std::string(kContent) + std::string(kBodyClose);
}

}  // namespace Tamrel::Privacy::Configuration
