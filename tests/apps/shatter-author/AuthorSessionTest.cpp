// Authoring sessions: script lines against a structure, what fails a line, what a save keeps.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AuthorSession.h"

namespace ShatterAuthorTest {
namespace {

using Orvane::Shatter::GuidSource;
using Orvane::Shatter::ParseStructureFile;
using Orvane::Shatter::StructureFileData;
using ShatterAuthor::AuthorSession;

// Runs script lines through an AuthorSession in memory, with no files involved. Run changes the
// working structure or returns false with a reason, print and check write to the shared stream,
// and Saved holds the text of the last save, or nothing before one. The helpers wrap these three
// results: Ok expects each line to succeed, Printed takes the output so far, and SavedData parses
// the saved text back so that tests can compare fields.
class AuthorSessionTest : public ::testing::Test {
 protected:
  // A structure without cells or pieces. Its name, S, is what scripts use to address it, as in
  // "branch S a".
  static StructureFileData Empty() {
    StructureFileData data;
    data.name = "S";
    return data;
  }
  // Runs lines that must succeed.
  void Ok(AuthorSession& session, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      std::string error;
      EXPECT_TRUE(session.Run(line, error)) << line << " -> " << error;
    }
  }
  // The printed lines since the last call.
  std::vector<std::string> Printed() {
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // Emptying the stream here is what makes each call return new lines only.
    out.str({});
    return lines;
  }
  // Parses the last save. ASSERT cannot be used in a function that returns a value, so a missing
  // or bad save is recorded as a failure and an empty structure is returned, which lets the test
  // carry on without throwing.
  static StructureFileData SavedData(const AuthorSession& session) {
    std::string error;
    EXPECT_TRUE(session.Saved().has_value());
    auto data = ParseStructureFile(session.Saved().value_or(""), error);
    EXPECT_TRUE(data) << error;
    return data.value_or(StructureFileData{});
  }
  std::ostringstream out;
};

TEST_F(AuthorSessionTest, BadPlacementsFailTheLineAndLeaveNoPiece) {
  // The large coordinates probe the size sum as well as the limit. 2147483647 is the largest
  // 32-bit integer, so adding one for the extent would overflow. 4095 on each axis needs 4096^3 =
  // 2^36 cells, which wraps to 0 in 32 bits. 300 on each axis needs 301^3 = 27270901, a plain
  // excess over 16777216.
  const std::pair<const char*, const char*> cases[] = {
      {"place ghost -1 0 0", "cannot be negative"},
      {"place ghost 0 0 -5", "cannot be negative"},
      {"place ghost 2147483647 0 0", "past 16777216 cells"},
      {"place ghost 4095 4095 4095", "past 16777216 cells"},
      {"place ghost 300 300 300", "past 16777216 cells"},
      {"place ghost 1 2", "three integer cell coordinates"},
      {"place S 0 0 0", "the structure's own name"},
      {"remove ghost 0 0 0", "no piece named"},
  };
  AuthorSession session(Empty(), out);
  Ok(session, {"place a 0 0 0"});
  // One session takes all the bad lines in turn, so any trace they left would add up and show in
  // the save below.
  for (const auto& [line, reason] : cases) {
    std::string error;
    EXPECT_FALSE(session.Run(line, error)) << line;
    EXPECT_NE(error.find(reason), std::string::npos) << line << " -> " << error;
  }
  Ok(session, {"save"});
  const StructureFileData saved = SavedData(session);
  ASSERT_EQ(saved.pieces.size(), 1u);
  EXPECT_EQ(saved.pieces[0].name, "a");
  // The grid did not grow for the refused placements either.
  EXPECT_EQ(saved.extents, (std::array<std::int32_t, 3>{1, 1, 1}));
}

TEST_F(AuthorSessionTest, OnlyASaveReachesTheFileForm) {
  AuthorSession session(Empty(), out);
  Ok(session, {"place a 0 0 0"});
  EXPECT_FALSE(session.Saved().has_value());
  // c comes after the save, so the saved text keeps two cells although the session goes on with
  // three.
  Ok(session, {"place b 1 0 0", "save", "place c 2 0 0"});
  const StructureFileData saved = SavedData(session);
  EXPECT_EQ(saved.cells, (std::vector<std::int32_t>{0, 1}));
  ASSERT_EQ(saved.pieces.size(), 2u);
  EXPECT_EQ(saved.pieces[1].position, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
}

TEST_F(AuthorSessionTest, PrintStructureShowsThePlacedPieces) {
  AuthorSession session(Empty(), out);
  Ok(session, {"print structure"});
  // A structure with nothing changed since it was loaded counts as saved.
  EXPECT_EQ(Printed(), (std::vector<std::string>{"Structure: S | grid 0 x 0 x 0 | saved", "No pieces placed."}));
  Ok(session, {"place a 0 0 0", "place b 1 0 0", "place b 2 0 0", "print structure"});
  // b was placed twice and is listed as one piece with two cells, marked {Large}; "first at" gives
  // the earlier of its cells.
  const std::vector<std::string> placed{"Structure: S | grid 3 x 1 x 1 | not saved",
                                        "Piece: a | cells: 1 | first at (0, 0, 0)",
                                        "Piece: b | {Large} cells: 2 | first at (1, 0, 0)"};
  EXPECT_EQ(Printed(), placed);
  Ok(session, {"save"});
  // Throws away whatever the save printed, so that the next call sees the structure listing alone.
  Printed();
  Ok(session, {"print structure"});
  // Saving changes the heading and nothing else in the listing.
  std::vector<std::string> saved = placed;
  saved[0] = "Structure: S | grid 3 x 1 x 1 | saved";
  EXPECT_EQ(Printed(), saved);
}

TEST_F(AuthorSessionTest, CheckNamesWhatIsNotConnectedAndSaveRefusesIt) {
  AuthorSession session(Empty(), out);
  // b and c touch each other but not a, because (0, 0, 1) is empty. Both are reported, so
  // connection is judged from a and not by having some neighbour.
  Ok(session, {"place a 0 0 0", "place b 0 0 2", "place c 0 1 2", "check"});
  EXPECT_EQ(Printed(), (std::vector<std::string>{"not connected: b at (0, 0, 2), c at (0, 1, 2)"}));
  std::string error;
  EXPECT_FALSE(session.Run("save", error));
  EXPECT_NE(error.find("Array Invalid"), std::string::npos) << error;
  EXPECT_FALSE(session.Saved().has_value());
  // The bridge fills that one gap and joins c as well, through b.
  Ok(session, {"place bridge 0 0 1", "check"});
  EXPECT_EQ(Printed(), (std::vector<std::string>{"connected"}));
}

TEST_F(AuthorSessionTest, HostErrorsFailTheLine) {
  AuthorSession session(Empty(), out);
  // Gives the session a valid block and branch first, so the lines below fail for their own
  // reasons.
  Ok(session, {"place a 0 0 0", "branch S a"});
  const std::pair<const char*, const char*> cases[] = {
      {"branch a a", "Same object inserted for both Parent and Child"},
      {"branch a nobody", "no block named \"nobody\""},
      {"print nothing", "print takes grid, structure or host"},
      {"explode", "unknown operation"},
  };
  for (const auto& [line, reason] : cases) {
    std::string error;
    EXPECT_FALSE(session.Run(line, error)) << line;
    EXPECT_NE(error.find(reason), std::string::npos) << line << " -> " << error;
  }
}

TEST_F(AuthorSessionTest, ASeedMakesIdentitiesReproducible) {
  // Runs the same script in a new session for each source of identities and returns the saved
  // text. The source is used up by the session, so equal seeds need separate GuidSource objects to
  // start from the same point.
  const auto saveWith = [this](std::shared_ptr<GuidSource> ids) {
    AuthorSession session(Empty(), out, std::move(ids));
    Ok(session, {"place a 0 0 0", "place b 1 0 0", "branch S a", "branch a b", "save"});
    return session.Saved().value_or("");
  };
  const std::string first = saveWith(std::make_shared<GuidSource>(5));
  EXPECT_EQ(saveWith(std::make_shared<GuidSource>(5)), first);
  EXPECT_NE(saveWith(std::make_shared<GuidSource>(6)), first);
  // Without a source the identities do not repeat those of seed 5.
  EXPECT_NE(saveWith(nullptr), first);
  std::string error;
  const auto data = ParseStructureFile(first, error);
  ASSERT_TRUE(data) << error;
  EXPECT_EQ(data->branches.size(), 3u);
  // A branch is written as the parent's id, a bar and the child's id; the first one is "branch S
  // a".
  EXPECT_EQ(data->branches[0], data->id + "|" + data->pieces[0].id);
}

}  // namespace
}  // namespace ShatterAuthorTest
