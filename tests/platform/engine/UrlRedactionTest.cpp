// URL redaction for logs: what stays (scheme, host, port, path) and what never does.
#include <gtest/gtest.h>

#include "engine/text/UrlRedaction.h"

namespace {

TEST(UrlRedaction, KeepsSchemeHostAndPathOnly) {
  struct Case {
    const char* url;
    const char* logged;
  };
  const Case cases[] = {
      {"https://cdn.example/a/b.png", "https://cdn.example/a/b.png"},
      {"https://cdn.example/a?token=SECRET123&device=abc", "https://cdn.example/a"},
      {"https://cdn.example/a#access_token=SECRET123", "https://cdn.example/a"},
      {"https://cdn.example?token=SECRET123", "https://cdn.example"},
      {"https://user:SECRET123@cdn.example:8443/a", "https://cdn.example:8443/a"},
      {"https://a@b:SECRET123@cdn.example/", "https://cdn.example/"},
      {"market://details?id=com.example&referrer=SECRET123", "market://details"},
      {"mailto:pilot@example.org?subject=SECRET123", "mailto:pilot@example.org"},
      {"not a url?SECRET123", "not a url"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Engine::RedactUrl(c.url), c.logged) << c.url;
}

TEST(UrlRedaction, ControlCharactersCannotStartANewLogLine) {
  EXPECT_EQ(Engine::RedactUrl("https://host/p\r\n[error] forged"), "https://host/p%0D%0A[error] forged");
  EXPECT_EQ(Engine::RedactUrl(std::string_view("ftp://h\0st/\x7F", 12)), "ftp://h%00st/%7F");
}

}  // namespace
