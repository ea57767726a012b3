// Walking a process snapshot: the bounded list, the by-name search and the name comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/ProcessSnapshot.h"

namespace ravkit::game {
namespace {

class FakeSnapshot final : public ProcessSnapshot {
 public:
  std::vector<ProcessEntry> entries;
  std::size_t delivered = 0;

  void Add(uint32_t id, const char* name) {
    ProcessEntry e;
    e.processId = id;
    std::strncpy(e.exeFile, name, sizeof e.exeFile - 1);
    entries.push_back(e);
  }
  bool First(ProcessEntry& entry) override {
    delivered = 0;
    return Next(entry);
  }
  bool Next(ProcessEntry& entry) override {
    if (delivered >= entries.size()) return false;
    entry = entries[delivered++];
    return true;
  }
};

TEST(ProcessList, KeepsSnapshotOrderIdsAndNames) {
  FakeSnapshot s;
  s.Add(8, "System");
  s.Add(40, "Game.exe");
  s.Add(41, "游戏.exe");
  const auto list = CollectProcessList(s);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].exeName, "System");
  EXPECT_EQ(list[1].processId, 40u);
  EXPECT_EQ(list[1].exeName, "Game.exe");
  EXPECT_EQ(list[2].exeName, "游戏.exe");
}

TEST(ProcessList, EmptySnapshotGivesEmptyList) {
  FakeSnapshot s;
  EXPECT_TRUE(CollectProcessList(s).empty());
}

TEST(ProcessList, StopsAtItsBoundWithMoreProcessesRunning) {
  FakeSnapshot s;
  for (uint32_t i = 0; i < kProcessListCapacity + 500; ++i) s.Add(i, "p.exe");
  const auto list = CollectProcessList(s);
  EXPECT_EQ(list.size(), kProcessListCapacity);
  EXPECT_EQ(list.back().processId, kProcessListCapacity - 1);
}

TEST(ProcessList, NameWithoutNulIsCutAtTheBuffer) {
  FakeSnapshot s;
  s.Add(1, "x");
  std::memset(s.entries[0].exeFile, 'a', sizeof s.entries[0].exeFile);
  const auto list = CollectProcessList(s);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].exeName.size(), sizeof s.entries[0].exeFile);
}

TEST(ProcessRunning, FindsTheExactNameAnywhereInTheSnapshot) {
  FakeSnapshot s;
  s.Add(1, "game.exe");
  s.Add(2, "Game.exe");
  EXPECT_TRUE(AnyProcessNamed(s, "Game.exe", true));
  FakeSnapshot only;
  only.Add(1, "game.exe");
  EXPECT_FALSE(AnyProcessNamed(only, "Game.exe", true));
  EXPECT_TRUE(AnyProcessNamed(only, "Game.exe", false));
  FakeSnapshot none;
  EXPECT_FALSE(AnyProcessNamed(none, "Game.exe", true));
}

TEST(ProcessNames, ComparisonTable) {
  struct Case { const char* a; const char* b; bool caseSensitive; bool equal; };
  const Case cases[] = {
      {"Game.exe", "Game.exe", true, true},
      {"game.exe", "Game.exe", true, false},
      {"game.exe", "Game.exe", false, true},
      {"GAME.EXE", "Game.exe", false, true},
      {"Game.exe", "Game.ex", false, false},
      {"Game.exe", "Game.exe ", true, false},
      {"游戏.exe", "游戏.exe", false, true},
      {"游戏.EXE", "游戏.exe", false, true},
      // Trail bytes are not letters: 0xB0 0x41 and 0xB0 0x61 are different characters.
      {"\xB0\x41", "\xB0\x61", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProcessNamesEqual(c.a, c.b, c.caseSensitive), c.equal) << c.a << " / " << c.b;
  }
}

TEST(GameRecord, FirstExactMatchOrNone) {
  std::vector<ProcessRecord> list(4);
  list[0].exeName = "game.exe";
  list[1].exeName = "Game.exe";
  list[1].processId = 11;
  list[2].exeName = "Game.exe";
  list[2].processId = 12;
  const ProcessRecord* found = FindGameRecord(list);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->processId, 11u);
  EXPECT_EQ(FindGameRecord({}), nullptr);
}

}  // namespace
}  // namespace ravkit::game
