// Walking a process snapshot: the bounded list, the by-name search and the name comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "game/ProcessSnapshot.h"

namespace ravkit::game {
namespace {

// Plays a scripted process list through the First/Next protocol. The position is kept in the fake,
// so a search can start again on the same object only through First.
class FakeSnapshot final : public ProcessSnapshot {
 public:
  std::vector<ProcessEntry> entries;
  std::size_t delivered = 0;

  void Add(uint32_t id, const wchar_t* name) {
    ProcessEntry e;
    e.processId = id;
    // The copy stops one short of the buffer and pads a shorter name with zeros, so names added
    // here end in a NUL. The test that needs a name without one overwrites the buffer itself.
    std::wcsncpy(e.exeFile, name, std::size(e.exeFile) - 1);
    entries.push_back(e);
  }
  bool First(ProcessEntry& entry) override {
    delivered = 0;
    return Next(entry);
  }
  bool Next(ProcessEntry& entry) override {
    // At the end the caller's entry is left as it was, so its contents mean nothing once false is
    // returned. An empty snapshot fails in First the same way.
    if (delivered >= entries.size()) return false;
    entry = entries[delivered++];
    return true;
  }
};

TEST(ProcessList, KeepsSnapshotOrderIdsAndNames) {
  FakeSnapshot s;
  s.Add(8, L"System");
  s.Add(40, L"Game.exe");
  s.Add(41, L"游戏.exe");
  const auto list = CollectProcessList(s);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].exeName, L"System");
  EXPECT_EQ(list[1].processId, 40u);
  EXPECT_EQ(list[1].exeName, L"Game.exe");
  EXPECT_EQ(list[2].exeName, L"游戏.exe");
}

TEST(ProcessList, EmptySnapshotGivesEmptyList) {
  FakeSnapshot s;
  EXPECT_TRUE(CollectProcessList(s).empty());
}

TEST(ProcessList, StopsAtItsBoundWithMoreProcessesRunning) {
  FakeSnapshot s;
  for (uint32_t i = 0; i < kProcessListCapacity + 500; ++i) s.Add(i, L"p.exe");
  const auto list = CollectProcessList(s);
  EXPECT_EQ(list.size(), kProcessListCapacity);
  // Ids equal positions here, so the last id shows that the first entries were kept and the
  // surplus 500 dropped from the end.
  EXPECT_EQ(list.back().processId, kProcessListCapacity - 1);
}

TEST(ProcessList, NameWithoutNulIsCutAtTheBuffer) {
  FakeSnapshot s;
  s.Add(1, L"x");
  // Fills every element, the last included, so a reader that looks for a NUL would run past the
  // array; the expected length is the whole buffer.
  std::wmemset(s.entries[0].exeFile, L'a', std::size(s.entries[0].exeFile));
  const auto list = CollectProcessList(s);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].exeName.size(), std::size(s.entries[0].exeFile));
}

TEST(ProcessRunning, FindsTheExactNameAnywhereInTheSnapshot) {
  FakeSnapshot s;
  s.Add(1, L"game.exe");
  s.Add(2, L"Game.exe");
  EXPECT_TRUE(AnyProcessNamed(s, L"Game.exe", true));
  FakeSnapshot only;
  only.Add(1, L"game.exe");
  EXPECT_FALSE(AnyProcessNamed(only, L"Game.exe", true));
  // The search above has already walked this snapshot to its end, so this one succeeds only if the
  // walk begins again with First.
  EXPECT_TRUE(AnyProcessNamed(only, L"Game.exe", false));
  FakeSnapshot none;
  EXPECT_FALSE(AnyProcessNamed(none, L"Game.exe", true));
}

TEST(ProcessNames, ComparisonTable) {
  struct Case { const wchar_t* a; const wchar_t* b; bool caseSensitive; bool equal; };
  // Length counts in both modes: a missing letter or a trailing space makes another name.
  const Case cases[] = {
      {L"Game.exe", L"Game.exe", true, true},
      {L"game.exe", L"Game.exe", true, false},
      {L"game.exe", L"Game.exe", false, true},
      {L"GAME.EXE", L"Game.exe", false, true},
      {L"Game.exe", L"Game.ex", false, false},
      {L"Game.exe", L"Game.exe ", true, false},
      {L"游戏.exe", L"游戏.exe", false, true},
      {L"游戏.EXE", L"游戏.exe", false, true},
      {L"게임.EXE", L"게임.exe", false, true},
      // Only A-Z fold: letters of other scripts are compared as they are.
      {L"\u00C9.exe", L"\u00E9.exe", false, false},
      {L"\uFF27ame.exe", L"Game.exe", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProcessNamesEqual(c.a, c.b, c.caseSensitive), c.equal);
  }
}

TEST(GameRecord, FirstExactMatchOrNone) {
  std::vector<ProcessRecord> list(4);
  list[0].exeName = L"game.exe";
  list[1].exeName = L"Game.exe";
  list[1].processId = 11;
  list[2].exeName = L"Game.exe";
  list[2].processId = 12;
  // Entry 0 differs in case and entries 1 and 2 both match, so id 11 shows that the earlier match
  // wins over 12.
  const ProcessRecord* found = FindGameRecord(list);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->processId, 11u);
  EXPECT_EQ(FindGameRecord({}), nullptr);
}

}  // namespace
}  // namespace ravkit::game
