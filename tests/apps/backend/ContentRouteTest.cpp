// GET /content/...: types, lengths, validators, ranges, and paths that try to leave the folder.
#include <gtest/gtest.h>

#include <fstream>

#include "TestData.h"

namespace {

using BackendTest::ParsedBody;

// Requests files under /content/ and compares the answers with the test data on disk.
// `ContentRouteTest` covers types, lengths, ETag revalidation and byte ranges on the shared test
// data. `ContentEscapeTest` runs on its own copy, where it plants a secret and symbolic links
// leading out of content/, and it must finish that before the base fixture's SetUp() runs.
class ContentRouteTest : public BackendTest::TestDataFixture {};

TEST_F(ContentRouteTest, ServesEachTypeWithLengthAndValidators) {
  // Paths are in URL form. The .txt file shows the fallback type for an extension without a type
  // of its own.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"alpha/promo.mp4", "video/mp4"},         {"alpha/page.html", "text/html; charset=utf-8"},
      {"alpha/banner.png", "image/png"},        {"misc/photo.jpg", "image/jpeg"},
      {"misc/photo.jpeg", "image/jpeg"},        {"beta/banner%20gif.gif", "image/gif"},
      {"misc/bundle.zip", "application/zip"},   {"misc/data.json", "application/json"},
      {"misc/notes.txt", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) {
    SCOPED_TRACE(path);
    const auto response = Get("/content/" + path);
    ASSERT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.Header("Content-Type").value_or(""), type);
    std::string file = path;
    // Turns the URL form back into the name on disk: "banner%20gif.gif" becomes "banner gif.gif".
    if (const auto space = file.find("%20"); space != std::string::npos) file.replace(space, 3, " ");
    const auto size = std::filesystem::file_size(BackendTest::TestDataDir() / "content" / file);
    EXPECT_EQ(response.body.size(), size);
    EXPECT_EQ(response.Header("Content-Length").value_or(""), std::to_string(size));
    EXPECT_FALSE(response.Header("ETag").value_or("").empty());
    EXPECT_NE(response.Header("Last-Modified").value_or("").find(" GMT"), std::string::npos);
  }
}

TEST_F(ContentRouteTest, MatchingETagAnswersNotModified) {
  const auto first = Get("/content/alpha/promo.mp4");
  const std::string etag = first.Header("ETag").value_or("");
  ASSERT_FALSE(etag.empty());
  // The tag may stand alone, in a list, or with the weak prefix, since If-None-Match compares
  // weakly; "*" matches any existing file.
  for (const std::string& condition : {etag, "\"other\", " + etag, "W/" + etag, std::string("*")}) {
    const auto again = Get("/content/alpha/promo.mp4", {{"If-None-Match", condition}});
    EXPECT_EQ(again.statusCode, 304) << condition;
    EXPECT_TRUE(again.body.empty());
    // A 304 has no body but still carries the tag.
    EXPECT_EQ(again.Header("ETag").value_or(""), etag);
  }
  EXPECT_EQ(Get("/content/alpha/promo.mp4", {{"If-None-Match", "\"stale\""}}).statusCode, 200);
}

TEST_F(ContentRouteTest, AnswersRanges) {
  const std::string whole = Get("/content/alpha/promo.mp4").body;
  // The file must be longer than 10 bytes, or the unsigned `size - 10` below would wrap around.
  const auto size = whole.size();
  struct Case {
    std::string range;
    std::size_t offset;
    std::size_t length;
  };
  // Range ends are inclusive, so 0-3 is four bytes, and "-5" means the last five. For a 100-byte
  // file that last form gives offset 95, length 5 and "bytes 95-99/100".
  for (const Case& c : {Case{"bytes=0-3", 0, 4}, Case{"bytes=10-", 10, size - 10}, Case{"bytes=-5", size - 5, 5},
                        Case{"bytes=4-" + std::to_string(size - 1), 4, size - 4}}) {
    SCOPED_TRACE(c.range);
    const auto response = Get("/content/alpha/promo.mp4", {{"Range", c.range}});
    EXPECT_EQ(response.statusCode, 206);
    EXPECT_EQ(response.body, whole.substr(c.offset, c.length));
    EXPECT_EQ(response.Header("Content-Range").value_or(""),
              "bytes " + std::to_string(c.offset) + "-" + std::to_string(c.offset + c.length - 1) + "/" + std::to_string(size));
  }
  // An end past the file is cut to it.
  EXPECT_EQ(Get("/content/alpha/promo.mp4", {{"Range", "bytes=4-100000"}}).body, whole.substr(4));
  // Offsets start at 0, so a range starting at `size` is one past the last byte and cannot be
  // satisfied.
  const auto beyond = Get("/content/alpha/promo.mp4", {{"Range", "bytes=" + std::to_string(size) + "-"}});
  EXPECT_EQ(beyond.statusCode, 416);
  EXPECT_EQ(beyond.Header("Content-Range").value_or(""), "bytes */" + std::to_string(size));
}

// A copy of the test data with a symbolic link out of content/ and a secret beside it.
class ContentEscapeTest : public BackendTest::BackendFixture {
 protected:
  std::filesystem::path DataDir() const override { return data_.path(); }
  void SetUp() override {
    std::filesystem::copy(BackendTest::TestDataDir(), data_.path(), std::filesystem::copy_options::recursive);
    std::ofstream(data_.path() / "secret.txt") << "secret";
    // `up` leads to the root of the copy, so up/secret.txt reaches the secret without any ".." in
    // the path.
    std::filesystem::create_directory_symlink(data_.path(), data_.path() / "content" / "up");
    std::filesystem::create_symlink(data_.path() / "secret.txt", data_.path() / "content" / "leak.txt");
    // Comes last so that the copy, the secret and the links are complete before the base fixture
    // sets up.
    BackendFixture::SetUp();
  }
  BackendTest::TempFolder data_;
};

TEST_F(ContentEscapeTest, PathsOutsideTheFolderAreNotFound) {
  // Besides escapes in plain, encoded, backslash and NUL forms, the list holds folders, untidy
  // spellings of a real file and a missing file. They must all get the same 404.
  for (const char* path : {"../catalog.json", "..%2fcatalog.json", "..%2Fsecret.txt", "alpha%2fpage.html", "alpha/../../secret.txt",
                           "%2e%2e/secret.txt", "/etc/passwd", "%2fetc%2fpasswd", "alpha/page.html%00.png", "alpha\\..\\..\\secret.txt",
                           "up/secret.txt", "leak.txt", "alpha", "alpha/", "alpha//page.html", "./alpha/page.html", "missing.png"}) {
    SCOPED_TRACE(path);
    httplib::Client client("127.0.0.1", backend().server().port());
    const auto response = client.Get((std::string("/content/") + path).c_str());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404);
    // The word is the secret's content and also part of some paths, so an answer that echoed such
    // a path would fail too.
    EXPECT_EQ(response->body.find("secret"), std::string::npos);
  }
  EXPECT_EQ(Get("/content/alpha/page.html").statusCode, 200);  // the copy itself is served
}

}  // namespace
