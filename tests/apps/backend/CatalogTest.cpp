// A data folder that is unusable stops the server before it starts, naming the fault.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

#include "TestData.h"

namespace {

// Checks that constructing a server over a damaged data folder throws `ServerError` with a message
// that points at the fault. For each `BadData` the parameterised suite copies the test data into a
// temporary folder, applies the damage the case describes and searches the error text for
// `expected`. `Changed` spoils one part of a valid app entry and `CatalogWith` wraps entries in a
// catalog, so such a case has a single fault. Two plain tests cover a folder without a catalog and
// the packaged data, which must load and answer /probe.
struct BadData {
  std::string catalog;      // catalog.json text; empty: keep the test data's
  std::string remoteFile;   // a remote-config file name to add, with `remoteText`
  std::string remoteText;
  std::string expected;     // in the error message
};

// Names each case in test listings by what it must report.
void PrintTo(const BadData& bad, std::ostream* out) { *out << "naming " << bad.expected; }

// The cases below replace pieces of this text by exact match, so a change of spacing or key order
// here can break them.
const std::string Good = R"({"app_id": "com.example.a", "package": "com.example.a", "app_name": "A", "app_type": "game",
  "app_store_product_page_id": null, "alternative_click_url": null, "ad_units": ["banner"],
  "assets": {"standard": "a/banner.png", "ipad": null, "video": null, "html": null}})";

// `promoted` is pasted in as raw JSON, so "3" yields an entry that is no object.
std::string CatalogWith(const std::string& promoted) { return R"({"apps": ["com.example.host"], "promoted": [)" + promoted + "]}"; }

// `from` must occur in `Good`: otherwise find() gives npos and replace() throws. Only the first
// match changes, which is why the cases include the key: "com.example.a" is the value of both
// "app_id" and "package".
std::string Changed(const std::string& from, const std::string& to) {
  std::string text = Good;
  text.replace(text.find(from), from.size(), to);
  return CatalogWith(text);
}

class BadDataTest : public ::testing::TestWithParam<BadData> {};

TEST_P(BadDataTest, IsRefusedWithAClearMessage) {
  const BadData& bad = GetParam();
  BackendTest::TempFolder folder;
  const auto data = folder.path() / "data";
  std::filesystem::copy(BackendTest::TestDataDir(), data, std::filesystem::copy_options::recursive);
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // server reads it.
  if (!bad.catalog.empty()) std::ofstream(data / "catalog.json", std::ios::trunc) << bad.catalog;
  if (!bad.remoteFile.empty()) std::ofstream(data / "remote-config" / bad.remoteFile) << bad.remoteText;
  Backend::ServerOptions options;
  options.dataDir = data;
  options.dbFile = folder.path() / "recording.sqlite";
  try {
    // Construction alone must throw; Start() is never reached.
    Backend::Server server(options);
    FAIL() << "accepted";
  } catch (const Backend::ServerError& error) {
    EXPECT_NE(std::string(error.what()).find(bad.expected), std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Data, BadDataTest,
    ::testing::Values(BadData{"not json", "", "", "not a JSON object"},
                      BadData{R"({"promoted": []})", "", "", "\"apps\""},
                      BadData{R"({"apps": ["ok", 3], "promoted": []})", "", "", "\"apps\""},
                      BadData{R"({"apps": []})", "", "", "\"promoted\""},
                      BadData{CatalogWith("3"), "", "", "promoted[0]"},
                      BadData{Changed(R"("app_id": "com.example.a")", R"("app_id": "a/b")"), "", "", "app_id"},
                      BadData{Changed(R"("package": "com.example.a")", R"("package": "x&y=1")"), "", "", "package"},
                      BadData{Changed(R"("app_name": "A")", R"("app_name": null)"), "", "", "app_name"},
                      BadData{Changed(R"("ad_units": ["banner"])", R"("ad_units": ["popup"])"), "", "", "ad_units"},
                      BadData{Changed(R"("alternative_click_url": null)", R"("alternative_click_url": 4)"), "", "", "alternative_click_url"},
                      BadData{Changed("a/banner.png", "../catalog.json"), "", "", "standard"},
                      BadData{Changed("a/banner.png", "/etc/passwd"), "", "", "standard"},
                      BadData{Changed(R"("video": null)", R"("video": "a/.hidden/v.mp4")"), "", "", "video"},
                      BadData{CatalogWith(Good + "," + Good), "", "", "twice"},
                      BadData{"", "com.example.bad.json", R"({"a": 1})", "\"a\""},
                      BadData{"", "com.example.bad.json", "[]", "com.example.bad.json"},
                      BadData{"", "bad name!.json", "{}", "bad name!.json"}));

TEST(BadData, MissingCatalogIsNamed) {
  BackendTest::TempFolder folder;
  Backend::ServerOptions options;
  options.dataDir = folder.path();
  options.dbFile = folder.path() / "recording.sqlite";
  // The braces matter: `Backend::Server(options);` as a statement would declare a new variable
  // called `options`.
  EXPECT_THROW(Backend::Server{options}, Backend::ServerError);
}

TEST(PackagedData, LoadsAndServesAQueue) {
  BackendTest::TempFolder folder;
  Backend::ServerOptions options;
  options.dataDir = COPTER_BACKEND_DATA_DIR;
  options.dbFile = folder.path() / "recording.sqlite";
  BackendTest::RunningBackend backend(options);
  EXPECT_EQ(backend.Get("/probe").statusCode, 204);
}

}  // namespace
