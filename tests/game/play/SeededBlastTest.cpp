// A seeded missile blast into a boss of a few thousand cubes, checked cube by cube against a
// recorded outcome: which cubes are knocked loose, glued or hidden, and where each one is.
// Set COPTER_REWRITE_GOLDEN=1 to record the files again (only after a deliberate change).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "PlayTestSupport.h"

using namespace PlayTest;

namespace {

// Builds a block of cubes from a level, sets one blast off in it and turns the cube list into
// snapshots at two points in time. A snapshot is either written out as text or compared with the
// text read back, and in both cases a cube is known by its index in bossCubeList. That makes the
// build order, the seed and the line format part of the recording: a change to one of them can
// call for new files.
struct CubeState {
  bool loose = false;
  bool glued = false;
  bool active = false;
  Engine::Vector3 position{0.0f};
};

std::vector<CubeState> Snapshot(const std::vector<Engine::Ref<BossCube>>& cubes) {
  std::vector<CubeState> out;
  for (const auto& ref : cubes) {
    const BossCube* c = ref;
    out.push_back({c->IsIntreacted, c->Stuck, c->gameObject()->activeSelf(), c->transform()->position()});
  }
  return out;
}

bool Touched(const CubeState& s) { return s.loose || s.glued || !s.active; }

std::string Line(std::size_t index, const CubeState& s) {
  char line[128];
  // Five decimals round by at most 0.000005, far inside the 0.0002 that the comparison allows per
  // axis. Read takes the fields in this same order.
  std::snprintf(line, sizeof line, "%zu %d %d %d %.5f %.5f %.5f\n", index, s.loose, s.glued, s.active, s.position.x,
                s.position.y, s.position.z);
  return line;
}

// One line per cube the blast touched; the others still stand where they were built.
std::string Write(const std::vector<CubeState>& states) {
  std::string text;
  for (std::size_t i = 0; i < states.size(); ++i)
    if (Touched(states[i])) text += Line(i, states[i]);
  return text;
}

std::map<std::size_t, CubeState> Read(std::istream& in) {
  std::map<std::size_t, CubeState> out;
  std::size_t index = 0;
  int loose = 0, glued = 0, active = 0;
  CubeState s;
  while (in >> index >> loose >> glued >> active >> s.position.x >> s.position.y >> s.position.z) {
    s.loose = loose != 0;
    s.glued = glued != 0;
    s.active = active != 0;
    out[index] = s;
  }
  return out;
}

struct BlastCase {
  const char* name;
  bool looseCubesCollide;
};

class SeededBlast : public PlayFixture, public ::testing::WithParamInterface<BlastCase> {};

}  // namespace

TEST_P(SeededBlast, GivesTheRecordedCubesAndPositions) {
  const BlastCase& param = GetParam();
  Engine::Random::InitState(7);
  Level level;
  level.looseCubesCollide = param.looseCubesCollide;
  level.blocks.push_back({{-7, 0, -7}, {14, 14, 14}, Engine::Colors::white});
  level.joints.push_back({{-7, 10, -7}, {14, 2, 2}});
  auto* manager = Engine::GameObject::Create("BossCubeManager")->AddComponent<BossCubeManager>();
  GameScene::BuildBoss(level, *manager);
  manager->AddToList();
  Frame();

  auto* bomb = Engine::GameObject::Create("Bomb")->AddComponent<Missile>();
  // Cell (0, 7, -7) is halfway along and halfway up the side where the block of 14 × 14 × 14 =
  // 2744 cells starts, so the blast eats inwards from one face.
  bomb->transform()->SetPosition(level.CellPosition(0, 7, -7));
  bomb->cubeMask = cubeMask;
  // Null means that no cube was touched; the blast still goes off where the bomb stands.
  bomb->Interact(nullptr);
  // In flight, then after the loose cubes are hidden (3 s).
  const std::vector<int> checkpoints = {60, 200};
  int done = 0;
  for (std::size_t i = 0; i < checkpoints.size(); ++i) {
    // Checkpoints count frames from the blast, so only the difference is stepped: 60, then 200 -
    // 60 = 140. They have to rise.
    Frames(checkpoints[i] - done);
    done = checkpoints[i];
    const std::vector<CubeState> now = Snapshot(manager->bossCubeList);
    const std::string file = std::string(COPTER_TEST_SOURCE_DIR) + "/golden/seeded-blast-" + param.name + "-" +
                             std::to_string(checkpoints[i]) + ".txt";
    // Any value counts, even 0. The comparison is skipped, yet the loop goes on so that both files
    // get written.
    if (std::getenv("COPTER_REWRITE_GOLDEN")) {
      std::ofstream(file) << Write(now);
      continue;
    }
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    const std::map<std::size_t, CubeState> recorded = Read(in);
    int loose = 0, touched = 0, mismatches = 0;
    for (std::size_t k = 0; k < now.size(); ++k) {
      if (!Touched(now[k])) continue;
      ++touched;
      loose += now[k].loose;
      const auto it = recorded.find(k);
      const bool same = it != recorded.end() && it->second.loose == now[k].loose && it->second.glued == now[k].glued &&
                        it->second.active == now[k].active &&
                        glm::all(glm::lessThan(glm::abs(it->second.position - now[k].position), Engine::Vector3(2e-4f)));
      // Each mismatch is counted, but just the first five are printed.
      if (!same && ++mismatches <= 5)
        ADD_FAILURE() << file << ": now " << Line(k, now[k])
                      << (it == recorded.end() ? std::string("not recorded") : "recorded " + Line(k, it->second));
    }
    // Catches what the loop cannot see: a recorded cube that is no longer touched, for example 599
    // touched against 600 recorded.
    EXPECT_EQ(static_cast<std::size_t>(touched), recorded.size()) << file;
    EXPECT_EQ(mismatches, 0) << file;
    EXPECT_GT(loose, 500) << "the blast should knock a large share loose";
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, SeededBlast,
                         ::testing::Values(BlastCase{"apart", false}, BlastCase{"colliding", true}),
                         [](const ::testing::TestParamInfo<BlastCase>& info) { return std::string(info.param.name); });
