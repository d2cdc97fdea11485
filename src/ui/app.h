#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/cancel_signal.h"
#include "core/capture_runner.h"
#include "core/desktop.h"
#include "core/document_writer.h"
#include "core/models.h"
#include "store/settings_repository.h"
#include "ui/event_queue.h"
#include "ui/value_holder.h"
#include "windows_desktop/window_repository.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace folivex {

class Dialogs;
class Pickers;

inline constexpr const char* APP_TITLE = "Folivex";
inline constexpr int WINDOW_WIDTH = 460;
inline constexpr int WINDOW_HEIGHT = 340;
inline constexpr const char* PDF_OUTPUT_DIR = "pdfOutput";
inline constexpr const char* CONFIG_CSV = "config.csv";
inline constexpr const char* DEFAULT_PAGE_COUNT = "1";
inline constexpr const char* DEFAULT_INTERVAL = "1.0";
inline constexpr const char* DEFAULT_KEY = "Left";
inline constexpr int MAX_LABEL_LEN = 30;
inline constexpr int PROGRESS_LENGTH = 420;
inline constexpr int POLL_MS = 50;

inline constexpr const char* NO_CLICK_POINT_TEXT = "未指定：クリック位置を選択してください";
inline constexpr const char* NO_COORDS_TEXT = "未設定";
inline constexpr const char* NO_WINDOW_TEXT = "未選択";

// The collaborators of App; whatever is left empty App makes itself.
struct AppParts {
  QWidget* root = nullptr;
  std::shared_ptr<CaptureRunner> service;
  std::shared_ptr<SettingsRepository> repository;
  std::shared_ptr<Dialogs> dialogs;
  std::shared_ptr<Pickers> pickers;
  std::shared_ptr<WindowRepository> windows;
  // Makes the desktop of the first capture service; the platform's by default.
  std::function<std::unique_ptr<Desktop>()> make_desktop;
  // The folder of the settings file and the default output folder; found from the
  // executable's location by default.
  std::optional<std::filesystem::path> base_dir;
};

// The main window: its controls and their rules, the settings binding, run control with its
// event pump, and the picker actions. Lives on the GUI thread; only the event queue and the
// cancel signal are shared with the worker.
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

  void load_config();
  void restore_window();
  void save_config();

  void run_process();
  void stop_process();
  void close();

  // False when the button's follow-up save must not run: the overlay failed, or the main
  // window went away while it was open.
  bool set_coords();
  void set_click_point();
  void select_window();

  // Read by tests and by the pickers' callers.
  QWidget* root() const { return _root; }
  bool running() const { return _running; }
  const std::optional<Rect>& coords() const { return _coords; }
  const std::optional<Point>& click_point() const { return _click_point; }
  WindowHandle target_hwnd() const { return _target_hwnd; }
  const std::filesystem::path& base_dir() const { return _base_dir; }
  const std::filesystem::path& config_path() const { return _config_path; }

  // The controls, by their names in the layout.
  QLineEdit* save_entry = nullptr;
  QRadioButton* left_key_btn = nullptr;
  QRadioButton* right_key_btn = nullptr;
  QLineEdit* count = nullptr;
  QLineEdit* interval = nullptr;
  QCheckBox* split_check = nullptr;
  QComboBox* split_combo = nullptr;
  QCheckBox* wait_check = nullptr;
  QRadioButton* click_method_btn = nullptr;
  QRadioButton* keyboard_method_btn = nullptr;
  QPushButton* click_point_btn = nullptr;
  QLabel* click_point_label = nullptr;
  QPushButton* coord_btn = nullptr;
  QLabel* coord_label = nullptr;
  QPushButton* window_btn = nullptr;
  QLabel* window_label = nullptr;
  QCheckBox* cover_check = nullptr;
  QLineEdit* cover_entry = nullptr;
  QPushButton* cover_btn = nullptr;
  QPushButton* start_btn = nullptr;
  QProgressBar* progress = nullptr;

  ValueHolder<std::string> key_var{DEFAULT_KEY};
  ValueHolder<bool> split_var{false};
  ValueHolder<std::string> split_order{"右→左"};
  ValueHolder<std::string> input_method{"click"};
  ValueHolder<bool> cover_var{false};
  ValueHolder<bool> wait_var{false};

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_ui();
  Settings _settings() const;
  // The worker's body; it shares only the queue and the signal with the GUI thread.
  void _execute(CaptureRequest request, std::shared_ptr<CaptureRunner> service,
                std::shared_ptr<CancelSignal> cancel, std::shared_ptr<std::atomic<bool>> finished);
  void _poll_events();
  void _finish_run(const RunEvent& event);
  void _make_service();
  enum class PickerEnd { CLOSED, FAILED, WINDOW_GONE };
  // Runs a picker, which serves events until it closes. A failure of the picker is shown like
  // other errors. WINDOW_GONE when the main window was destroyed meanwhile (closed with the
  // picker open), after which none of its controls may be touched.
  PickerEnd _run_picker(const std::function<void()>& pick);

  std::optional<Rect> _coords;
  std::optional<Point> _click_point;
  WindowHandle _target_hwnd = 0;
  std::string _window_title;
  std::string _window_executable;
  std::shared_ptr<WindowRepository> _windows;
  bool _running = false;
  bool _loading = true;
  bool _closing = false;
  EventQueue _events;
  std::shared_ptr<CancelSignal> _cancel;
  std::thread _worker;
  std::shared_ptr<std::atomic<bool>> _worker_finished;
  std::shared_ptr<CaptureRunner> _service;
  std::function<std::unique_ptr<Desktop>()> _make_desktop;
  std::unique_ptr<Desktop> _desktop;
  std::unique_ptr<DocumentWriter> _pdf_writer;
  QPointer<QWidget> _root;
  bool _owns_root = false;
  std::filesystem::path _base_dir;
  std::filesystem::path _default_save;
  std::filesystem::path _config_path;
  std::shared_ptr<SettingsRepository> _repository;
  std::shared_ptr<Dialogs> _dialogs;
  std::shared_ptr<Pickers> _pickers;
  QButtonGroup* _key_group = nullptr;
  QButtonGroup* _method_group = nullptr;
};

// First `limit` code points of UTF-8 text.
std::string first_code_points(const std::string& text, int limit);

// The text of the box that ends a completed run.
std::string completion_text(const CaptureResult& result);

// "(left, top, right, bottom)".
std::string rect_text(const Rect& rect);

}  // namespace folivex
