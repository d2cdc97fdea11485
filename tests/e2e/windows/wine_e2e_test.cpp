// The whole program as a Windows user runs it, under Wine: folivex.exe from the unpacked zip (in
// a folder with Japanese characters) against the book viewer of folivex_test_window, driven
// with real input (SendInput). The page files are checked against what the viewer drew; the
// PDFs against the page files afterwards, on the Linux side (wine_e2e.sh).
//
// FOLIVEX_E2E_PROGRAM names folivex.exe, FOLIVEX_E2E_WORK a folder for the cases' output.
// The main window's buttons are found at their places in its client area under Wine's fonts.
//
// The searchable-PDF cases recognise the text of captured pages with folivex.exe --make-pdf;
// wine_e2e.sh draws their pages and checks the PDF's text.
//
// The overlay and capture cases run at 100 %, 150 % and 200 % display scaling too. Wine reads
// the desktop's DPI (LogPixels) from the registry when a process starts, so each case sets it
// before it starts the viewer and folivex.exe. This test process stays at 96 dpi, and Wine does
// not scale the coordinates of a process that is not DPI aware, so what it sees and sends is in
// native pixels.
#include <windows.h>

#include <QImage>
#include <QString>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "windows_desktop/win32/screen_geometry.h"
#include "windows_desktop/win32/test_book.h"
#include "windows_desktop/win32/test_desktop.h"
#include "windows_desktop/win32/win32_screen_input.h"

namespace folivex::test_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The main window's client area and the centres of its buttons in it, at 96 dpi: Qt scales
// them by the desktop's DPI / 96.
struct Size {
  int width;
  int height;
  bool operator==(const Size&) const = default;
};

void PrintTo(const Size& size, std::ostream* out) {
  *out << size.width << " x " << size.height;
}

constexpr Size CLIENT_SIZE{460, 340};
constexpr POINT START_BUTTON{230, 280};
constexpr POINT CLICK_POINT_BUTTON{53, 125};
constexpr POINT COORDS_BUTTON{40, 152};
constexpr POINT WINDOW_BUTTON{40, 178};
constexpr POINT PAGE_SEARCH_BUTTON{400, 152};  // ページを自動検出, at the end of 座標選択's row

// The display scalings the overlay and capture cases run at, as the desktop's DPI.
constexpr int DPIS[] = {96, 144, 192};

constexpr int DESKTOP_WIDTH = 1920;
constexpr int DESKTOP_HEIGHT = 1080;

fs::path environment_path(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (value == nullptr || *value == L'\0') {
    throw std::runtime_error("the environment does not name the folder or file the test needs");
  }
  return fs::path(value);
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                      nullptr, nullptr);
  return result;
}

POINT scaled(POINT at_96_dpi, int dpi) {
  return {at_96_dpi.x * dpi / 96, at_96_dpi.y * dpi / 96};
}
Size scaled(Size at_96_dpi, int dpi) {
  return {at_96_dpi.width * dpi / 96, at_96_dpi.height * dpi / 96};
}

// Sets the desktop's DPI for the processes started while it lives, as the Display settings'
// scaling does for a new sign-in; restores the earlier setting afterwards.
class DesktopScaling {
 public:
  explicit DesktopScaling(int dpi) {
    for (Setting& setting : _settings) {
      DWORD size = sizeof(setting.earlier);
      setting.had_value = RegGetValueW(setting.root, setting.key, L"LogPixels", RRF_RT_REG_DWORD,
                                       nullptr, &setting.earlier, &size) == ERROR_SUCCESS;
      write(setting, static_cast<DWORD>(dpi));
    }
  }
  ~DesktopScaling() {
    for (const Setting& setting : _settings) {
      if (setting.had_value) {
        write(setting, setting.earlier);
      } else {
        RegDeleteKeyValueW(setting.root, setting.key, L"LogPixels");
      }
    }
  }
  DesktopScaling(const DesktopScaling&) = delete;
  DesktopScaling& operator=(const DesktopScaling&) = delete;

 private:
  struct Setting {
    HKEY root;
    const wchar_t* key;
    DWORD earlier = 0;
    bool had_value = false;
  };

  static void write(const Setting& setting, DWORD dpi) {
    if (RegSetKeyValueW(setting.root, setting.key, L"LogPixels", REG_DWORD, &dpi, sizeof(dpi)) !=
        ERROR_SUCCESS) {
      throw std::runtime_error("cannot set the desktop's DPI in the registry");
    }
  }

  Setting _settings[2] = {
      {HKEY_CURRENT_USER, L"Control Panel\\Desktop"},
      {HKEY_LOCAL_MACHINE,
       L"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts"}};
};

// Shared for deletion too, as a polite reader opens a file: a stream would hold off the
// program's replacement of a file that the test polls (config.csv), and fail its save.
std::string read_bytes(const fs::path& file) {
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char block[4096];
  DWORD got = 0;
  while (ReadFile(handle, block, sizeof(block), &got, nullptr) && got > 0) bytes.append(block, got);
  CloseHandle(handle);
  return bytes;
}

bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Waits until the settings file holds `wanted`. The file is opened only after each change of its
// time or size: an open file cannot be replaced on Windows, even when it is shared for deletion,
// so a test that kept reading it would fail the program's next save (Access denied).
bool wait_for_saved(const fs::path& file, const std::function<bool(const std::string&)>& wanted,
                    std::chrono::milliseconds patience) {
  WIN32_FILE_ATTRIBUTE_DATA seen{};
  return wait_for(
      [&] {
        WIN32_FILE_ATTRIBUTE_DATA now{};
        if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &now)) return false;
        if (CompareFileTime(&now.ftLastWriteTime, &seen.ftLastWriteTime) == 0 &&
            now.nFileSizeLow == seen.nFileSizeLow) {
          return false;
        }
        seen = now;
        return wanted(read_bytes(file));
      },
      patience);
}

struct TopWindow {
  HWND hwnd = nullptr;
  std::wstring title;
  RECT rect{};
};

// The visible top-level windows of a process, top to bottom.
std::vector<TopWindow> windows_of(DWORD process_id) {
  struct Search {
    DWORD process_id;
    std::vector<TopWindow> found;
  } all{process_id, {}};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != search.process_id || !IsWindowVisible(window)) return TRUE;
        wchar_t title[256] = {};
        GetWindowTextW(window, title, 256);
        TopWindow top{window, title, {}};
        GetWindowRect(window, &top.rect);
        search.found.push_back(top);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all.found;
}

std::optional<TopWindow> window_titled(DWORD process_id, const std::wstring& title) {
  for (const TopWindow& window : windows_of(process_id)) {
    if (window.title == title) return window;
  }
  return std::nullopt;
}

std::wstring executable_of(DWORD process_id) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return {};
  wchar_t path[MAX_PATH * 4] = {};
  DWORD size = MAX_PATH * 4;
  QueryFullProcessImageNameW(process, 0, path, &size);
  CloseHandle(process);
  return path;
}

void send_inputs(std::vector<INPUT> inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT pointer_at(int x, int y, DWORD flags) {
  const NormalisedPoint to = normalised_point(x, y, PixelRect{0, 0, DESKTOP_WIDTH, DESKTOP_HEIGHT});
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = to.x;
  input.mi.dy = to.y;
  input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return input;
}

// Types text as Unicode characters, whatever the keyboard layout.
void type_text(const std::wstring& text) {
  for (const wchar_t c : text) {
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wScan = inputs[1].ki.wScan = c;
    inputs[0].ki.dwFlags = KEYEVENTF_UNICODE;
    inputs[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
    std::this_thread::sleep_for(50ms);
  }
}

void double_click(int x, int y) {
  send_inputs({pointer_at(x, y, 0)});
  std::this_thread::sleep_for(100ms);
  send_inputs({pointer_at(x, y, MOUSEEVENTF_LEFTDOWN), pointer_at(x, y, MOUSEEVENTF_LEFTUP),
               pointer_at(x, y, MOUSEEVENTF_LEFTDOWN), pointer_at(x, y, MOUSEEVENTF_LEFTUP)});
}

// A drag with the left button from `from` to `to`, through a point between them.
void drag(POINT from, POINT to) {
  send_inputs({pointer_at(from.x, from.y, 0)});
  std::this_thread::sleep_for(100ms);
  send_inputs({pointer_at(from.x, from.y, MOUSEEVENTF_LEFTDOWN)});
  std::this_thread::sleep_for(100ms);
  send_inputs({pointer_at((from.x + to.x) / 2, (from.y + to.y) / 2, 0)});
  std::this_thread::sleep_for(100ms);
  send_inputs({pointer_at(to.x, to.y, 0)});
  std::this_thread::sleep_for(100ms);
  send_inputs({pointer_at(to.x, to.y, MOUSEEVENTF_LEFTUP)});
}

void press(WORD virtual_key) {
  INPUT inputs[2] = {};
  inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = inputs[1].ki.wVk = virtual_key;
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, inputs, sizeof(INPUT));
}

// One field of config.csv as the settings file writes it.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

struct Config {
  std::string save_dir;
  std::string key = "Right";
  std::string count = "3";
  std::string interval = "1.0";
  std::string coords;
  std::string input_method = "keyboard";
  std::string click_point;
  std::string window_title;
  std::string window_executable;
  std::string recognition;    // the language of 文字認識; "" when it is off
  bool continue_run = false;  // 続きから

  std::string record() const {
    std::vector<std::string> fields = {
        save_dir, key,    count,        interval,    "False",      "右→左",          "False",
        "",       coords, input_method, click_point, window_title, window_executable};
    if (!recognition.empty() || continue_run) fields.insert(fields.end(), {"False", recognition});
    if (continue_run) fields.emplace_back("True");
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : ",") + csv_field(field);
    return line + "\r\n";
  }
};

// folivex.exe in a process of its own, started from another folder than its own.
class Folivex {
 public:
  Folivex(const fs::path& program, const fs::path& working_folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring command = L"\"" + program.wstring() + L"\"";
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        working_folder.wstring().c_str(), &startup, &_process)) {
      throw std::runtime_error("cannot start folivex.exe");
    }
  }
  ~Folivex() { close(); }
  Folivex(const Folivex&) = delete;
  Folivex& operator=(const Folivex&) = delete;

  DWORD process_id() const { return _process.dwProcessId; }

  // The main window once it is shown and has had time to draw itself.
  std::optional<TopWindow> main_window() {
    std::optional<TopWindow> main;
    if (!wait_for([&] { return (main = window_titled(process_id(), L"Folivex")).has_value(); },
                  30s)) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(1s);
    _main = main->hwnd;
    return main;
  }

  // Clicks the point of the main window's client area, given at 96 dpi.
  void click(const TopWindow& main, POINT in_client, int dpi = 96) {
    POINT on_screen = scaled(in_client, dpi);
    ClientToScreen(main.hwnd, &on_screen);
    Win32ScreenInput().click(on_screen.x, on_screen.y);
  }

  // The title of the message box that ends a run: 完了, 中断 or エラー; "" when none comes.
  std::wstring wait_for_box(std::chrono::milliseconds patience) {
    std::wstring title;
    wait_for(
        [&] {
          for (const TopWindow& window : windows_of(process_id())) {
            if (window.title == L"完了" || window.title == L"中断" || window.title == L"エラー") {
              title = window.title;
              return true;
            }
          }
          return false;
        },
        patience);
    return title;
  }

  // A window of the program other than its main window (an overlay, the chooser), once shown.
  std::optional<TopWindow> wait_for_other_window() {
    std::optional<TopWindow> other;
    wait_for(
        [&] {
          for (const TopWindow& window : windows_of(process_id())) {
            if (window.hwnd != _main) other = window;
          }
          return other.has_value();
        },
        10s);
    if (other) std::this_thread::sleep_for(500ms);
    return other;
  }

  // Dismisses open boxes, closes the main window and waits for the process to end.
  bool close() {
    if (_process.hProcess == nullptr) return true;
    for (const TopWindow& window : windows_of(process_id())) {
      if (window.hwnd != _main) PostMessageW(window.hwnd, WM_CLOSE, 0, 0);
    }
    std::this_thread::sleep_for(300ms);
    if (_main != nullptr) PostMessageW(_main, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(_process.hProcess, 20'000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(_process.hProcess, 1);
    WaitForSingleObject(_process.hProcess, INFINITE);
    CloseHandle(_process.hThread);
    CloseHandle(_process.hProcess);
    _process = {};
    return ended;
  }

 private:
  PROCESS_INFORMATION _process{};
  HWND _main = nullptr;
};

// What the book viewer reported of itself.
struct ViewerPlaces {
  RECT page{};
  POINT button{};
};

ViewerPlaces places_of(const OtherProcessWindow& viewer) {
  ViewerPlaces places;
  for (const std::string& line : viewer.start_reports()) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what == "page_area") {
      words >> places.page.left >> places.page.top >> places.page.right >> places.page.bottom;
    } else if (what == "button") {
      words >> places.button.x >> places.button.y;
    }
  }
  return places;
}

std::string coords_text(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

// The page file holds exactly page `page` of the book.
::testing::AssertionResult shows_page(const fs::path& file, int page) {
  const QImage image(QString::fromStdWString(file.wstring()));
  if (image.isNull()) return ::testing::AssertionFailure() << utf8(file.wstring()) << " unreadable";
  if (image.width() != PAGE_WIDTH || image.height() != PAGE_HEIGHT) {
    return ::testing::AssertionFailure()
           << utf8(file.wstring()) << " is " << image.width() << "x" << image.height();
  }
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    for (int x = 0; x < PAGE_WIDTH; ++x) {
      const std::uint32_t got = image.pixel(x, y) & 0xFFFFFF;
      if (got != book_pixel(page, x, y)) {
        return ::testing::AssertionFailure()
               << utf8(file.wstring()) << " differs from page " << page << " at (" << x << ", " << y
               << "): " << std::hex << got << " instead of " << book_pixel(page, x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

Size client_size(const TopWindow& window) {
  RECT client{};
  GetClientRect(window.hwnd, &client);
  return {client.right, client.bottom};
}

std::string dpi_name(int dpi) {
  return std::to_string(dpi) + "dpi";
}

std::string dpi_test_name(const ::testing::TestParamInfo<int>& dpi) {
  return dpi_name(dpi.param);
}

std::vector<fs::path> capture_folders(const fs::path& output) {
  std::vector<fs::path> found;
  if (!fs::is_directory(output)) return found;
  for (const fs::directory_entry& entry : fs::directory_iterator(output)) {
    if (entry.is_directory() && entry.path().filename().wstring().rfind(L"captures_", 0) == 0) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// Whether the run into `output` saved its first page within 30 s; then lets it go on a little.
bool first_page_saved(const fs::path& output) {
  const bool saved = wait_for(
      [&] {
        const std::vector<fs::path> folders = capture_folders(output);
        return folders.size() == 1 && fs::exists(folders[0] / L"cap_0001.png");
      },
      30s);
  if (saved) std::this_thread::sleep_for(500ms);
  return saved;
}

// The screen row through the middle of the chooser's selected line: the one run of rows that
// are not white near the list's right edge, where the titles do not reach.
std::optional<int> highlighted_line(const TopWindow& chooser) {
  RECT client{};
  GetClientRect(chooser.hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(chooser.hwnd, &origin);
  const int width = client.right;
  const int height = client.bottom;
  const ScreenImage shot = Win32ScreenInput().screenshot(origin.x, origin.y, width, height);
  const int x = width - 20;
  std::optional<int> first;
  for (int y = 4; y < height - 4; ++y) {
    const std::uint8_t* pixel = &shot.bgrx[(static_cast<std::size_t>(y) * width + x) * 4];
    const bool white = pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
    if (!white && !first) first = y;
    if (white && first) return origin.y + (*first + y) / 2;
  }
  return std::nullopt;
}

class WineEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    _program = environment_path(L"FOLIVEX_E2E_PROGRAM");
    _work = environment_path(L"FOLIVEX_E2E_WORK");
  }

  fs::path program_folder() const { return _program.parent_path(); }
  fs::path config_file() const { return program_folder() / L"config.csv"; }
  fs::path output_folder(const std::wstring& name) const { return _work / (L"出力 " + name); }

  void write_config(const Config& config) const {
    std::ofstream(config_file(), std::ios::binary) << config.record();
  }

  fs::path _program;
  fs::path _work;
};

TEST_F(WineEndToEnd, FirstStartMakesTheOutputFolderAndSavesConfigAsUtf8WithCrLf) {
  fs::remove(config_file());
  fs::remove_all(program_folder() / L"pdfOutput");
  Folivex folivex(_program, _work);
  const std::optional<TopWindow> main = folivex.main_window();
  ASSERT_TRUE(main);
  EXPECT_EQ(client_size(*main), CLIENT_SIZE);
  EXPECT_TRUE(fs::is_directory(program_folder() / L"pdfOutput"));
  EXPECT_FALSE(fs::exists(config_file())) << "nothing is saved at start-up";

  // The focus leaves the output folder's field: the settings are saved.
  SetForegroundWindow(main->hwnd);
  std::this_thread::sleep_for(300ms);
  press(VK_TAB);
  ASSERT_TRUE(wait_for([&] { return fs::exists(config_file()); }, 10s));
  std::this_thread::sleep_for(300ms);
  Config first_start;
  first_start.save_dir = utf8((program_folder() / L"pdfOutput").wstring());
  first_start.key = "Left";
  first_start.count = "1";
  first_start.interval = "1.0";
  first_start.input_method = "click";
  EXPECT_EQ(read_bytes(config_file()), first_start.record());
  EXPECT_TRUE(folivex.close());
}

class WineOverlays : public WineEndToEnd, public ::testing::WithParamInterface<int> {};

// At 150 % the drag's corners and the click lie between two logical pixels: only the native
// position of the input gives them back exactly.
TEST_P(WineOverlays, ReturnNativeCoordinatesOfThePointerInput) {
  const int dpi = GetParam();
  const DesktopScaling scaling(dpi);
  Config config;
  config.save_dir = utf8(output_folder(L"overlays").wstring());
  config.input_method = "click";
  write_config(config);
  Folivex folivex(_program, _work);
  const std::optional<TopWindow> main = folivex.main_window();
  ASSERT_TRUE(main);
  EXPECT_EQ(client_size(*main), scaled(CLIENT_SIZE, dpi));

  folivex.click(*main, COORDS_BUTTON, dpi);
  const std::optional<TopWindow> area = folivex.wait_for_other_window();
  ASSERT_TRUE(area);
  EXPECT_EQ(area->rect.right - area->rect.left, DESKTOP_WIDTH);
  EXPECT_EQ(area->rect.bottom - area->rect.top, DESKTOP_HEIGHT);
  drag({301, 203}, {701, 503});
  std::this_thread::sleep_for(300ms);
  press(VK_RETURN);
  ASSERT_TRUE(wait_for_saved(
      config_file(),
      [](const std::string& saved) {
        return saved.find("\"301,203,701,503\"") != std::string::npos;
      },
      10s))
      << read_bytes(config_file());

  folivex.click(*main, CLICK_POINT_BUTTON, dpi);
  ASSERT_TRUE(folivex.wait_for_other_window());
  Win32ScreenInput().click(611, 427);
  EXPECT_TRUE(wait_for_saved(
      config_file(),
      [](const std::string& saved) { return saved.find("\"611,427\"") != std::string::npos; }, 10s))
      << read_bytes(config_file());
  EXPECT_TRUE(folivex.close());
}

INSTANTIATE_TEST_SUITE_P(Scalings, WineOverlays, ::testing::ValuesIn(DPIS), dpi_test_name);

TEST_F(WineEndToEnd, WindowChooserListsTheViewerAndTakesItsTitleAndExecutable) {
  const std::wstring title = L"選択テスト本";
  OtherProcessWindow viewer(BookViewer{title, 1200, 150, 2});
  Config config;
  config.save_dir = utf8(output_folder(L"chooser").wstring());
  write_config(config);
  Folivex folivex(_program, _work);
  const std::optional<TopWindow> main = folivex.main_window();
  ASSERT_TRUE(main);

  folivex.click(*main, WINDOW_BUTTON);
  const std::optional<TopWindow> chooser = folivex.wait_for_other_window();
  ASSERT_TRUE(chooser);
  // The list's own search selects the viewer's line, which a double click then chooses.
  type_text(title.substr(0, 2));
  std::this_thread::sleep_for(300ms);
  const std::optional<int> line = highlighted_line(*chooser);
  ASSERT_TRUE(line) << "the search selected no line";
  double_click((chooser->rect.left + chooser->rect.right) / 2, *line);
  Config chosen = config;
  chosen.window_title = utf8(title);
  chosen.window_executable = utf8(executable_of(viewer.process_id()));
  EXPECT_TRUE(wait_for_saved(
      config_file(), [&](const std::string& saved) { return saved == chosen.record(); }, 10s))
      << read_bytes(config_file());
  EXPECT_TRUE(folivex.close());
}

// How a case ends the run early, after the first page is on disk.
enum class Stop { NONE, ESCAPE, CLOSE_VIEWER };

struct RunCase {
  std::wstring name;
  std::string input_method;
  std::string interval;
  Stop stop;
  std::wstring box;
  int pages;  // page files the run leaves, the book's pages 1, 2, ...
  bool pdf;
};

class WineCaptureRun : public WineEndToEnd,
                       public ::testing::WithParamInterface<std::tuple<RunCase, int>> {};

// The output folder's name ends in the desktop's DPI ("... 144dpi"): check_pdfs.py expects the
// PDF's pages at that resolution.
TEST_P(WineCaptureRun, CapturesTheViewersPagesIntoFilesAndThePdf) {
  const auto& [run, dpi] = GetParam();
  const DesktopScaling scaling(dpi);
  const std::wstring title = L"テスト本 " + run.name;
  OtherProcessWindow viewer(BookViewer{title, 1200, 150, 10});
  const ViewerPlaces places = places_of(viewer);
  ASSERT_EQ(places.page.right - places.page.left, PAGE_WIDTH);

  const fs::path output = output_folder(run.name + L" " + std::to_wstring(dpi) + L"dpi");
  fs::remove_all(output);
  Config config;
  config.save_dir = utf8(output.wstring());
  config.interval = run.interval;
  config.coords = coords_text(places.page);
  config.input_method = run.input_method;
  config.click_point = std::to_string(places.button.x) + "," + std::to_string(places.button.y);
  config.window_title = utf8(title);
  config.window_executable = utf8(executable_of(viewer.process_id()));
  write_config(config);

  Folivex folivex(_program, _work);
  const std::optional<TopWindow> main = folivex.main_window();
  ASSERT_TRUE(main);
  EXPECT_EQ(client_size(*main), scaled(CLIENT_SIZE, dpi));
  folivex.click(*main, START_BUTTON, dpi);
  if (run.stop != Stop::NONE) {
    ASSERT_TRUE(first_page_saved(output));
    if (run.stop == Stop::ESCAPE) {
      Win32ScreenInput().press_key("esc");
    } else {
      viewer.close();
    }
  }
  EXPECT_EQ(utf8(folivex.wait_for_box(60s)), utf8(run.box));

  const std::vector<fs::path> folders = capture_folders(output);
  ASSERT_EQ(folders.size(), 1u);
  for (int page = 1; page <= run.pages; ++page) {
    wchar_t name[32];
    swprintf(name, 32, L"cap_%04d.png", page);
    EXPECT_TRUE(shows_page(folders[0] / name, page));
  }
  wchar_t beyond[32];
  swprintf(beyond, 32, L"cap_%04d.png", run.pages + 1);
  EXPECT_FALSE(fs::exists(folders[0] / beyond));
  EXPECT_EQ(fs::exists(output / L"cap_output.pdf"), run.pdf);
  EXPECT_TRUE(folivex.close());

  // The run saved the settings: UTF-8 with CR LF, the viewer's Japanese title included.
  const std::string saved = read_bytes(config_file());
  EXPECT_EQ(saved, config.record());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WineCaptureRun,
    ::testing::Combine(
        ::testing::Values(RunCase{L"keys", "keyboard", "1.0", Stop::NONE, L"完了", 3, true},
                          RunCase{L"clicks", "click", "1.0", Stop::NONE, L"完了", 3, true},
                          RunCase{L"escape", "keyboard", "60", Stop::ESCAPE, L"中断", 1, false},
                          RunCase{L"viewer_closed", "keyboard", "5", Stop::CLOSE_VIEWER, L"エラー",
                                  1, false}),
        ::testing::ValuesIn(DPIS)),
    [](const ::testing::TestParamInfo<std::tuple<RunCase, int>>& run) {
      return utf8(std::get<0>(run.param).name) + "_" + dpi_name(std::get<1>(run.param));
    });

// The page files of the one capture folder in `output` are the book's pages 1 to `pages`.
void expect_book_pages(const fs::path& output, int pages) {
  const std::vector<fs::path> folders = capture_folders(output);
  ASSERT_EQ(folders.size(), 1u);
  for (int page = 1; page <= pages + 1; ++page) {
    wchar_t name[32];
    swprintf(name, 32, L"cap_%04d.png", page);
    if (page <= pages) {
      EXPECT_TRUE(shows_page(folders[0] / name, page));
    } else {
      EXPECT_FALSE(fs::exists(folders[0] / name));
    }
  }
}

class WinePageSearch : public WineEndToEnd, public ::testing::WithParamInterface<int> {};

// The page is found in native pixels at every scaling, and the viewer is turned back to where
// it was.
TEST_P(WinePageSearch, FindsTheViewersPageTurnsBackAndEnterKeepsIt) {
  const int dpi = GetParam();
  const DesktopScaling scaling(dpi);
  const std::wstring title = L"自動検出テスト本";
  OtherProcessWindow viewer(BookViewer{title, 1200, 150, 3});
  const ViewerPlaces places = places_of(viewer);
  Config config;
  config.save_dir = utf8(output_folder(L"page search " + std::to_wstring(dpi)).wstring());
  config.window_title = utf8(title);
  config.window_executable = utf8(executable_of(viewer.process_id()));
  write_config(config);

  Folivex folivex(_program, _work);
  const std::optional<TopWindow> main = folivex.main_window();
  ASSERT_TRUE(main);
  folivex.click(*main, PAGE_SEARCH_BUTTON, dpi);
  EXPECT_TRUE(viewer.wait_for_report("page 2"));
  EXPECT_TRUE(viewer.wait_for_report("page 1"));
  const std::optional<TopWindow> area = folivex.wait_for_other_window();
  ASSERT_TRUE(area);
  // The capture-area overlay over the whole desktop, not a box.
  EXPECT_EQ(area->rect.right - area->rect.left, DESKTOP_WIDTH) << utf8(area->title);
  press(VK_RETURN);
  Config found = config;
  found.coords = coords_text(places.page);
  EXPECT_TRUE(wait_for_saved(
      config_file(), [&](const std::string& saved) { return saved == found.record(); }, 10s))
      << read_bytes(config_file()) << "instead of\n"
      << found.record();
  EXPECT_TRUE(folivex.close());
}

INSTANTIATE_TEST_SUITE_P(Scalings, WinePageSearch, ::testing::ValuesIn(DPIS), dpi_test_name);

// A run stopped with Esc after its first page, then a second start with 続きから: the next pages
// follow the kept one in its folder, and the PDF (check_pdfs.py) holds all three.
TEST_F(WineEndToEnd, ContinuedRunAddsTheNextPagesToTheStoppedOne) {
  const std::wstring title = L"続きテスト本";
  OtherProcessWindow viewer(BookViewer{title, 1200, 150, 10});
  const ViewerPlaces places = places_of(viewer);
  const fs::path output = output_folder(L"continued");
  fs::remove_all(output);
  Config config;
  config.save_dir = utf8(output.wstring());
  config.interval = "60";
  config.coords = coords_text(places.page);
  config.window_title = utf8(title);
  config.window_executable = utf8(executable_of(viewer.process_id()));
  write_config(config);
  {
    Folivex folivex(_program, _work);
    const std::optional<TopWindow> main = folivex.main_window();
    ASSERT_TRUE(main);
    folivex.click(*main, START_BUTTON);
    ASSERT_TRUE(first_page_saved(output));
    Win32ScreenInput().press_key("esc");
    EXPECT_EQ(utf8(folivex.wait_for_box(30s)), "中断");
    EXPECT_TRUE(folivex.close());
  }
  expect_book_pages(output, 1);

  config.interval = "1.0";
  config.count = "2";
  config.continue_run = true;
  write_config(config);
  Folivex folivex(_program, _work);
  const std::optional<TopWindow> main = folivex.main_window();
  ASSERT_TRUE(main);
  folivex.click(*main, START_BUTTON);
  EXPECT_EQ(utf8(folivex.wait_for_box(60s)), "完了");
  expect_book_pages(output, 3);
  EXPECT_TRUE(fs::exists(output / L"cap_output.pdf"));
  EXPECT_TRUE(folivex.close());
}

// The page file holds exactly the picture in `file`.
::testing::AssertionResult shows_picture(const fs::path& page, const fs::path& file) {
  const QImage got(QString::fromStdWString(page.wstring()));
  const QImage want(QString::fromStdWString(file.wstring()));
  if (got.isNull() || want.isNull()) {
    return ::testing::AssertionFailure() << utf8(page.wstring()) << " or its picture unreadable";
  }
  if (got.convertToFormat(QImage::Format_RGB32) != want.convertToFormat(QImage::Format_RGB32)) {
    return ::testing::AssertionFailure()
           << utf8(page.wstring()) << " differs from " << utf8(file.wstring());
  }
  return ::testing::AssertionSuccess();
}

// Runs `folivex.exe ARGUMENTS` to its end, its standard output and error into `log`; gives its
// exit code, or -1 when it could not start or did not end within five minutes.
int run_program(const fs::path& program, const std::wstring& arguments, const fs::path& log) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE output = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = output;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + program.wstring() + L"\" " + arguments;
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(output);
  if (!started) return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 300'000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// The viewer shows pages of known text (text_book.py wrote them as LANGUAGE_N.bmp, and checks
// the text of both PDFs afterwards): a run with 文字認識 captures them into a searchable
// cap_output.pdf, then `folivex.exe --make-pdf FOLDER --ocr LANGUAGE --output 本.pdf` makes the
// searchable PDF of its capture folder again, as a user does for a run made without it.
class WineSearchableBook : public WineEndToEnd,
                           public ::testing::WithParamInterface<std::wstring> {};

TEST_P(WineSearchableBook, RunAndMakePdfLayTheRecognisedTextOverTheCapturedPages) {
  const std::wstring& language = GetParam();
  std::vector<std::wstring> pictures;
  for (int page = 1;; ++page) {
    const fs::path picture =
        _work / L"text pages" / (language + L"_" + std::to_wstring(page) + L".bmp");
    if (!fs::exists(picture)) break;
    pictures.push_back(picture.wstring());
  }
  ASSERT_FALSE(pictures.empty()) << "text_book.py wrote no pages";
  const std::wstring title = L"テキスト本 " + language;
  OtherProcessWindow viewer(BookViewer{title, 1200, 150, 0, pictures});
  const ViewerPlaces places = places_of(viewer);

  const fs::path output = output_folder(L"text " + language);
  fs::remove_all(output);
  Config config;
  config.save_dir = utf8(output.wstring());
  config.count = std::to_string(pictures.size());
  config.coords = coords_text(places.page);
  config.window_title = utf8(title);
  config.window_executable = utf8(executable_of(viewer.process_id()));
  config.recognition = utf8(language);
  write_config(config);
  {
    Folivex folivex(_program, _work);
    const std::optional<TopWindow> main = folivex.main_window();
    ASSERT_TRUE(main);
    folivex.click(*main, START_BUTTON);
    EXPECT_EQ(utf8(folivex.wait_for_box(60s)), "完了");
    EXPECT_TRUE(folivex.close());
  }
  const std::vector<fs::path> folders = capture_folders(output);
  ASSERT_EQ(folders.size(), 1u);
  for (std::size_t page = 0; page < pictures.size(); ++page) {
    wchar_t name[32];
    swprintf(name, 32, L"cap_%04zu.png", page + 1);
    EXPECT_TRUE(shows_picture(folders[0] / name, pictures[page]));
  }

  EXPECT_TRUE(fs::exists(output / L"cap_output.txt"));

  const fs::path log = output / L"make-pdf.log";
  EXPECT_EQ(run_program(_program,
                        L"--make-pdf \"" + folders[0].wstring() + L"\" --ocr " + language +
                            L" --output \"" + (output / L"本.pdf").wstring() + L"\"",
                        log),
            0)
      << read_bytes(log);
  const std::string done =
      "文字認識 " + std::to_string(pictures.size()) + "/" + std::to_string(pictures.size());
  EXPECT_NE(read_bytes(log).find(done), std::string::npos) << read_bytes(log);
  EXPECT_TRUE(fs::exists(output / L"本.pdf"));
}

INSTANTIATE_TEST_SUITE_P(Languages, WineSearchableBook, ::testing::Values(L"eng", L"jpn"),
                         [](const ::testing::TestParamInfo<std::wstring>& language) {
                           return utf8(language.param);
                         });

// A PDF reader holds the earlier cap_output.pdf open without FILE_SHARE_DELETE (this test's
// process stands for it): the run keeps its new PDF under the next free name.
class WineHeldPdf : public WineEndToEnd {};

TEST_F(WineHeldPdf, NewPdfGoesBesideTheOneAReaderHolds) {
  const std::wstring title = L"テスト本 held";
  OtherProcessWindow viewer(BookViewer{title, 1200, 150, 10});
  const ViewerPlaces places = places_of(viewer);
  const fs::path output = output_folder(L"held");
  fs::remove_all(output);
  fs::create_directories(output);
  const fs::path held = output / L"cap_output.pdf";
  const fs::path beside = output / L"cap_output (2).pdf";
  std::ofstream(held, std::ios::binary) << "the earlier PDF";
  const HANDLE reader = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);

  Config config;
  config.save_dir = utf8(output.wstring());
  config.count = "2";
  config.coords = coords_text(places.page);
  config.window_title = utf8(title);
  config.window_executable = utf8(executable_of(viewer.process_id()));
  write_config(config);
  Folivex folivex(_program, _work);
  const std::optional<TopWindow> main = folivex.main_window();
  if (!main) CloseHandle(reader);
  ASSERT_TRUE(main);
  folivex.click(*main, START_BUTTON);
  EXPECT_EQ(utf8(folivex.wait_for_box(60s)), "完了");
  EXPECT_TRUE(folivex.close());
  CloseHandle(reader);

  EXPECT_EQ(read_bytes(held), "the earlier PDF");
  ASSERT_TRUE(fs::exists(beside));
  // The box's lines, kept in the log beside config.csv, name the new file.
  const std::string log = read_bytes(program_folder() / L"folivex.log");
  EXPECT_NE(log.find("新しいPDFは cap_output (2).pdf として保存しました"), std::string::npos)
      << log;
  // check_pdfs.py then compares the new PDF with the run's pages under the usual name.
  fs::remove(held);
  fs::rename(beside, held);
}

}  // namespace
}  // namespace folivex::test_support
