#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/models.h"
#include "run/capture_runner.h"
#include "store/settings_repository.h"
#include "ui/main_window_ui.h"
#include "ui/page_search_controller.h"
#include "ui/run_controller.h"
#include "ui/value_holder.h"
#include "windows_desktop/window_repository.h"

namespace folivex {

class Dialogs;
class Pickers;

inline constexpr const char* PDF_OUTPUT_DIR = "pdfOutput";
inline constexpr const char* CONFIG_CSV = "config.csv";
inline constexpr int MAX_LABEL_LEN = 30;

// The collaborators of App; whatever is left empty App makes itself.
struct AppParts {
  std::shared_ptr<CaptureRunner> service;
  // Finds the page for ページを自動検出; a PageFinder over a desktop of make_desktop by default.
  std::shared_ptr<PageSearcher> page_searcher;
  std::shared_ptr<SettingsRepository> repository;
  std::shared_ptr<Dialogs> dialogs;
  std::shared_ptr<Pickers> pickers;
  std::shared_ptr<WindowRepository> windows;
  // Makes the desktop of the first capture service; the platform's by default.
  DesktopFactory make_desktop;
  // Ends the program when a closed window's run has not ended within CLOSE_GRACE_MS;
  // end_program_now by default.
  Abandon abandon;
  // Where the capture service's warnings go for the run's box and log.
  std::shared_ptr<RunWarnings> warnings;
  // Where the capture service's questions wait to be asked.
  std::shared_ptr<RunQuestions> questions;
  // The folder of the settings file and the default output folder; found from the
  // executable's location by default.
  std::optional<std::filesystem::path> base_dir;
};

// The choices of the main window that are more than a field's text: each write shows itself in
// the controls and is saved.
struct MainWindowValues {
  ValueHolder<std::string> key{KEY_LEFT};
  ValueHolder<bool> split{false};
  ValueHolder<std::string> split_order{SPLIT_RIGHT_TO_LEFT};
  ValueHolder<std::string> input_method{METHOD_CLICK};
  ValueHolder<bool> cover{false};
  ValueHolder<bool> wait_for_change{false};
  ValueHolder<bool> recognition{false};
  // Kept while recognition is off, for the session.
  ValueHolder<std::string> recognition_language{"jpn"};
  ValueHolder<bool> continue_run{false};
};

// The main window: its controls' rules, the settings binding and the picker actions; runs go
// through its RunController. Makes and owns its root window, which it destroys once closed and
// no run is left. Lives on the GUI thread.
class App : public QObject {
  Q_OBJECT

 public:
  // Throws FileSystemError when the output folder cannot be created.
  explicit App(AppParts parts = {});
  ~App() override;

  // Enters the event loop; returns once the main window has been destroyed.
  int run();

  void update_click_state();
  void update_cover_state();
  void update_split_state();
  void browse_dir();
  void browse_cover();
  // Chooses the capture folder that 続きから adds to, for the session, and ticks it.
  void choose_continue_folder();

  void load_config();
  void restore_window();
  void save_config();

  void run_process();
  void stop_process();
  void close();

  // False when the button's follow-up save must not run: the overlay failed, or the main
  // window went away while it was open.
  // `start` is where the overlay's rectangle starts; the current one when empty.
  bool set_coords(const std::optional<Rect>& start = std::nullopt);
  // ページを自動検出: searches the page in the target window and opens the overlay at it.
  void find_page();
  void set_click_point();
  void select_window();

  // Read by tests and by the pickers' callers.
  QWidget* root() const { return _root; }
  bool running() const { return _runs->running(); }
  // The settings as the controls show them; what a Start would run and a save would write.
  Settings settings() const;
  const std::optional<Rect>& coords() const { return _coords; }
  const std::optional<Point>& click_point() const { return _click_point; }
  WindowHandle target_hwnd() const { return _target_hwnd; }
  const std::filesystem::path& base_dir() const { return _base_dir; }
  const std::filesystem::path& config_path() const { return _config_path; }
  // The controls, for tests that click and look.
  const MainWindowUi& ui() const { return _ui; }
  MainWindowValues& values() { return _values; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _bind_controls();
  void _show_running(bool running);
  // Disables Start and every picker button while a picker is open: a run started meanwhile
  // would be overwritten by the picker's result. The returned guard restores them, unless the
  // main window went away meanwhile.
  auto _hold_controls();
  bool _typed_field(const QObject* object) const;
  void _destroy_window();
  enum class PickerEnd { CLOSED, FAILED, WINDOW_GONE };
  // Runs a picker, which serves events until it closes. A failure of the picker is shown like
  // other errors. WINDOW_GONE when the main window was destroyed meanwhile (closed with the
  // picker open), after which none of its controls may be touched.
  PickerEnd _run_picker(const std::function<void()>& pick);

  std::shared_ptr<WindowRepository> _windows;
  std::shared_ptr<Dialogs> _dialogs;
  std::shared_ptr<Pickers> _pickers;
  std::shared_ptr<SettingsRepository> _repository;
  std::filesystem::path _base_dir;
  std::filesystem::path _default_save;
  std::filesystem::path _config_path;
  QPointer<QWidget> _root;
  MainWindowUi _ui;
  MainWindowValues _values;
  std::unique_ptr<RunController> _runs;
  std::unique_ptr<PageSearchController> _page_search;
  std::optional<Rect> _coords;
  std::optional<Point> _click_point;
  WindowHandle _target_hwnd = 0;
  std::string _window_title;
  std::string _window_executable;
  // The capture folder chosen for 続きから; empty for the newest. Cleared when it is unticked.
  std::string _continue_folder;
  bool _loading = true;
  bool _picking = false;
};

// First `limit` code points of UTF-8 text.
std::string first_code_points(const std::string& text, int limit);

// "(left, top, right, bottom)".
std::string rect_text(const Rect& rect);

}  // namespace folivex
