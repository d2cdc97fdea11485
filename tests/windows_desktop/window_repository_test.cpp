#include "windows_desktop/window_repository.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/expect_throw.h"
#include "windows_desktop/fake_facilities.h"

namespace folivex {
namespace {

using test_support::FakeDesktopState;
using test_support::FakeFacilities;
using test_support::FakeFailure;
using test_support::OpenResult;
using test_support::QueryResult;
using Listing = std::vector<WindowInfo>;

const std::string VIEWER = "C:\\Program Files\\Viewer\\viewer.exe";

struct Repository {
  FakeDesktopState state;
  std::shared_ptr<FakeFacilities> facilities = std::make_shared<FakeFacilities>(state);
  WindowRepository repository{facilities};
};

// A visible window of process `process_id`, whose process opens and gives `path`.
void add_window(FakeDesktopState& state, std::uint64_t hwnd, const std::string& title,
                std::uint32_t process_id, const std::string& path) {
  state.windows.push_back(test_support::fake_window(hwnd, title, process_id));
  state.processes[process_id].path = path;
}

struct ListCase {
  std::string name;
  std::function<void(FakeDesktopState&)> change;  // applied to windows 1, 2, 3 of pids 11..13
  Listing listed;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ListCase& c, std::ostream* out) {
  *out << c.name;
}

class ListWindows : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListWindows, ListsVisibleTitledWindowsAndDropsOnlyThoseWhoseProcessFails) {
  Repository r;
  add_window(r.state, 1, "One", 11, "C:\\one.exe");
  add_window(r.state, 2, "Two", 12, "C:\\two.exe");
  add_window(r.state, 3, "Three", 13, "C:\\three.exe");
  GetParam().change(r.state);
  EXPECT_EQ(r.repository.list_windows(), GetParam().listed);
  EXPECT_EQ(r.state.open_process_handles, 0) << "every opened process handle is closed";
}

const WindowInfo ONE{1, "One", "C:\\one.exe"};
const WindowInfo TWO{2, "Two", "C:\\two.exe"};
const WindowInfo THREE{3, "Three", "C:\\three.exe"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ListWindows,
    ::testing::Values(
        ListCase{"InEnumerationOrder", [](FakeDesktopState&) {}, {ONE, TWO, THREE}},
        ListCase{"NoWindows", [](FakeDesktopState& s) { s.windows.clear(); }, {}},
        ListCase{"InvisibleWithTitleSkipped",
                 [](FakeDesktopState& s) { s.windows[1].visible = false; },
                 {ONE, THREE}},
        ListCase{"VisibleWithoutTitleSkipped",
                 [](FakeDesktopState& s) { s.windows[0].title = ""; },
                 {TWO, THREE}},
        ListCase{"MinimisedWindowListed",
                 [](FakeDesktopState& s) { s.windows[2].iconic = true; },
                 {ONE, TWO, THREE}},
        ListCase{"ProcessCannotBeOpened",
                 [](FakeDesktopState& s) { s.processes[12].open = OpenResult::REFUSED; },
                 {ONE, {2, "Two", ""}, THREE}},
        ListCase{"ProcessPathNotGiven",
                 [](FakeDesktopState& s) { s.processes[12].query = QueryResult::FAILS; },
                 {ONE, {2, "Two", ""}, THREE}},
        ListCase{
            "ProcessIdFails",
            [](FakeDesktopState& s) { s.windows[1].failing_call = "GetWindowThreadProcessId"; },
            {ONE, THREE}},
        ListCase{"OpenProcessThrows",
                 [](FakeDesktopState& s) { s.processes[11].open = OpenResult::THROWS; },
                 {TWO, THREE}},
        ListCase{"QueryThrows",
                 [](FakeDesktopState& s) { s.processes[13].query = QueryResult::THROWS; },
                 {ONE, TWO}},
        ListCase{"CloseHandleThrows",
                 [](FakeDesktopState& s) { s.processes[12].close_throws = true; },
                 {ONE, THREE}},
        ListCase{"QueryAndCloseThrow",
                 [](FakeDesktopState& s) {
                   s.processes[12].query = QueryResult::THROWS;
                   s.processes[12].close_throws = true;
                 },
                 {ONE, THREE}},
        ListCase{"ExcludedFromCaptureMarked",
                 [](FakeDesktopState& s) { s.windows[1].capture_excluded = true; },
                 {ONE, {2, "Two", "C:\\two.exe", true}, THREE}},
        ListCase{"SameTitleTwice",
                 [](FakeDesktopState& s) { s.windows[2].title = "One"; },
                 {ONE, TWO, {3, "One", "C:\\three.exe"}}},
        ListCase{"TitleKeptWhole",
                 [](FakeDesktopState& s) {
                   s.windows[0].title = std::string(40000, 'x') + " 本 \xED\xA0\x80";
                 },
                 {{1, std::string(40000, 'x') + " 本 \xED\xA0\x80", "C:\\one.exe"}, TWO, THREE}}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(ListWindowsCalls, OpensEachProcessForLimitedQueryAndClosesItOnEveryPath) {
  Repository r;
  add_window(r.state, 1, "One", 11, "C:\\one.exe");
  add_window(r.state, 2, "Two", 12, "");
  add_window(r.state, 3, "Three", 13, "");
  r.state.processes[12].query = QueryResult::THROWS;
  r.state.processes[13].open = OpenResult::REFUSED;
  r.repository.list_windows();
  EXPECT_EQ(r.state.calls, (std::vector<std::string>{
                               "EnumWindows",
                               "IsWindowVisible 1",
                               "GetWindowText 1",
                               "GetWindowThreadProcessId 1",
                               "OpenProcess 4096 FALSE 11",
                               "QueryFullProcessImageNameW 11 0 32768",
                               "CloseHandle 11",
                               "GetWindowDisplayAffinity 1",
                               "IsWindowVisible 2",
                               "GetWindowText 2",
                               "GetWindowThreadProcessId 2",
                               "OpenProcess 4096 FALSE 12",
                               "QueryFullProcessImageNameW 12 0 32768",
                               "CloseHandle 12",
                               "IsWindowVisible 3",
                               "GetWindowText 3",
                               "GetWindowThreadProcessId 3",
                               "OpenProcess 4096 FALSE 13",
                               "GetWindowDisplayAffinity 3",
                           }));
}

TEST(ListWindowsFailures, EnumerationFailuresPassOutOfListAndFind) {
  struct Case {
    std::string name;
    std::function<void(FakeDesktopState&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"EnumWindows", [](FakeDesktopState& s) { s.enumeration_fails = true; },
       "EnumWindows failed"},
      {"IsWindowVisible",
       [](FakeDesktopState& s) { s.windows[1].failing_call = "IsWindowVisible"; },
       "IsWindowVisible failed"},
      {"GetWindowText", [](FakeDesktopState& s) { s.windows[1].failing_call = "GetWindowText"; },
       "GetWindowText failed"},
      {"AcquiringTheFunctions",
       [](FakeDesktopState& s) { s.unavailable_facility = "window_functions"; },
       "window_functions unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repository r;
    add_window(r.state, 1, "One", 11, VIEWER);
    add_window(r.state, 2, "Two", 12, VIEWER);
    c.change(r.state);
    const std::function<void()> calls[] = {[&] { r.repository.list_windows(); },
                                           [&] { r.repository.find("One", VIEWER); },
                                           [&] { r.repository.list_titles(); }};
    for (const auto& call : calls) EXPECT_THROW_MSG(call(), FakeFailure, c.message);
  }
}

TEST(WindowRepositoryFacilities, AcquiresTheWindowFunctionsAtEveryEnumerationOnly) {
  Repository r;
  EXPECT_TRUE(r.state.acquired.empty());
  r.repository.list_windows();
  r.repository.find("Book", VIEWER);
  r.repository.list_titles();
  EXPECT_EQ(r.state.acquired,
            (std::vector<std::string>{"window_functions", "window_functions", "window_functions"}));
}

struct FindCase {
  std::string name;
  std::string title;
  std::string executable;
  std::optional<WindowHandle> found;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FindCase& c, std::ostream* out) {
  *out << c.name;
}

class Find : public ::testing::TestWithParam<FindCase> {};

TEST_P(Find, GivesTheOneWindowWithThisTitleAndExecutable) {
  Repository r;
  add_window(r.state, 1, "Book", 11, VIEWER);
  add_window(r.state, 2, "Twin", 11, VIEWER);  // two windows of one process
  add_window(r.state, 3, "Twin", 11, VIEWER);
  add_window(r.state, 4, "Shared", 12, "D:\\Other\\other.exe");
  add_window(r.state, 5, "Shared", 13, "D:\\Reader\\reader.exe");
  add_window(r.state, 6, "Ünïcode", 14, "C:\\ÄÖÜ\\ΣΦ\\ДОК.exe");
  add_window(r.state, 7, "Nameless", 15, "C:\\nameless.exe");
  r.state.processes[15].open = OpenResult::REFUSED;
  add_window(r.state, 8, "Hidden", 16, "C:\\hidden.exe");
  r.state.windows.back().visible = false;
  add_window(r.state, 9, "Odd", 17, "C:\\\xED\xA0\x80\\odd.exe");
  add_window(r.state, 10, "Dotted", 18, "C:\\a\\.\\dotted.exe");
  const FindCase& c = GetParam();
  const std::optional<WindowInfo> found = r.repository.find(c.title, c.executable);
  ASSERT_EQ(found.has_value(), c.found.has_value());
  if (found) {
    EXPECT_EQ(found->hwnd, *c.found);
    EXPECT_EQ(found->title, c.title);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Find,
    ::testing::Values(
        FindCase{"Exact", "Book", VIEWER, 1},
        FindCase{"SlashesAndCase", "Book", "c:/program files/viewer/VIEWER.EXE", 1},
        FindCase{"MixedSeparators", "Book", "C:/Program Files\\Viewer/viewer.exe", 1},
        FindCase{"TitleCaseMatters", "book", VIEWER, std::nullopt},
        FindCase{"TitleNotTrimmed", "Book ", VIEWER, std::nullopt},
        FindCase{"TitleNotTrimmedInFront", " Book", VIEWER, std::nullopt},
        FindCase{"OtherExecutable", "Book", "C:\\Program Files\\Viewer\\viewer2.exe", std::nullopt},
        FindCase{"TwoWindowsOfOneProcess", "Twin", VIEWER, std::nullopt},
        FindCase{"SameTitleOtherExecutables", "Shared", "d:/reader/READER.exe", 5},
        FindCase{"UnicodeLowerCasing", "Ünïcode", "c:\\äöü\\σφ\\док.EXE", 6},
        FindCase{"NoExecutableNeverMatches", "Nameless", "C:\\nameless.exe", std::nullopt},
        FindCase{"InvisibleNeverMatches", "Hidden", "C:\\hidden.exe", std::nullopt},
        FindCase{"MalformedBytesKept", "Odd", "c:/\xED\xA0\x80/ODD.exe", 9},
        FindCase{"MalformedBytesNotEqualToOthers", "Odd", "c:/\xED\xA0\x81/ODD.exe", std::nullopt},
        FindCase{"DotsNotResolved", "Dotted", "C:\\a\\dotted.exe", std::nullopt},
        FindCase{"DotsKept", "Dotted", "c:/A/./DOTTED.exe", 10},
        FindCase{"TrailingSeparatorKept", "Book", VIEWER + "\\", std::nullopt}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(FindWithoutText, GivesNothingWithoutEnumerating) {
  const std::pair<std::string, std::string> cases[] = {{"", VIEWER}, {"Book", ""}, {"", ""}};
  for (const auto& [title, executable] : cases) {
    Repository r;
    add_window(r.state, 1, title, 11, executable);
    EXPECT_EQ(r.repository.find(title, executable), std::nullopt);
    EXPECT_TRUE(r.state.acquired.empty());
    EXPECT_TRUE(r.state.calls.empty());
  }
}

TEST(ListTitles, ReadsTheTitlesOfVisibleTitledWindowsWithoutTouchingProcesses) {
  Repository r;
  add_window(r.state, 1, "One", 11, "");
  add_window(r.state, 2, "", 12, "");
  add_window(r.state, 3, "Hidden", 13, "");
  r.state.windows[2].visible = false;
  add_window(r.state, 4, "One", 14, "");
  r.state.windows[3].failing_call = "GetWindowThreadProcessId";
  add_window(r.state, 5, "表紙 — 本", 15, "");
  EXPECT_EQ(r.repository.list_titles(),
            (std::vector<WindowTitle>{{1, "One"}, {4, "One"}, {5, "表紙 — 本"}}));
  for (const std::string& call : r.state.calls) {
    EXPECT_EQ(call.find("Process"), std::string::npos) << call;
  }
}

}  // namespace
}  // namespace folivex
