#include "ui/app.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/paths.h"
#include "core/unicode_text.h"
#include "store/config_repository.h"
#include "ui/base_folder.h"
#include "ui/dialogs.h"
#include "ui/failure_log.h"
#include "ui/pickers.h"
#include "ui/screen_pickers.h"
#include "windows_desktop/desktop.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;

QString qt(const std::string& text) {
  return QString::fromStdString(text);
}
std::string text_of(const QLineEdit* field) {
  return field->text().toStdString();
}

void set_field(QLineEdit* field, const std::string& text) {
  field->setEnabled(true);
  field->setText(qt(text));
}

// Shows a text value in radio buttons: the matching one checked, none when nothing matches.
void show_choice(QButtonGroup* group, const std::string& value) {
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) {
    button->setChecked(button->property("value").toString().toStdString() == value);
  }
  group->setExclusive(true);
}

void bind_choice(QButtonGroup* group, ValueHolder<std::string>& holder) {
  show_choice(group, holder.get());
  holder.listen([group, &holder] { show_choice(group, holder.get()); });
  for (QAbstractButton* button : group->buttons()) {
    QObject::connect(button, &QAbstractButton::clicked, [button, &holder] {
      holder.set(button->property("value").toString().toStdString());
    });
  }
}

fs::path make_output_folder(const fs::path& base_dir) {
  // Shown to the user: with the platform's separators (Qt gives the program's folder with "/"
  // on Windows too).
  const fs::path folder = (base_dir / PDF_OUTPUT_DIR).make_preferred();
  create_folder(folder, "出力フォルダを作成できません");
  return folder;
}

}  // namespace

std::string first_code_points(const std::string& text, int limit) {
  const std::vector<char32_t> chars = code_points(text);
  if (int(chars.size()) <= limit) return text;
  return QString::fromUcs4(chars.data(), limit).toStdString();
}

std::string rect_text(const Rect& rect) {
  return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " +
         std::to_string(rect.right) + ", " + std::to_string(rect.bottom) + ")";
}

App::App(AppParts parts)
    : _windows(parts.windows ? parts.windows : std::make_shared<WindowRepository>()),
      _dialogs(parts.dialogs ? parts.dialogs : std::make_shared<QtDialogs>()),
      _pickers(parts.pickers ? parts.pickers : std::make_shared<ScreenPickers>(_windows)),
      _base_dir(parts.base_dir ? *parts.base_dir
                               : choose_base_dir(path_from_utf8(
                                     QApplication::applicationDirPath().toStdString()))),
      _default_save(make_output_folder(_base_dir)),
      _config_path(_base_dir / CONFIG_CSV) {
  _repository =
      parts.repository ? parts.repository : std::make_shared<CsvSettingsRepository>(_config_path);
  // Held here until construction succeeds, so that a failed start-up leaves no window.
  auto made_root = std::make_unique<QWidget>();
  _root = made_root.get();
  // The search for the page makes a desktop of its own, as the run's first Start does.
  const DesktopFactory platform_desktop = [] { return std::make_unique<WindowsDesktop>(); };
  _page_search = std::make_unique<PageSearchController>(
      std::move(parts.page_searcher), parts.make_desktop ? parts.make_desktop : platform_desktop,
      _dialogs, _root);
  _runs = std::make_unique<RunController>(
      std::move(parts.service),
      parts.make_desktop ? std::move(parts.make_desktop)
                         : [] { return std::make_unique<WindowsDesktop>(); },
      _dialogs, _root, parts.warnings ? parts.warnings : std::make_shared<RunWarnings>(),
      parts.questions ? parts.questions : std::make_shared<RunQuestions>(), _base_dir / RUN_LOG,
      parts.abandon ? std::move(parts.abandon) : Abandon(end_program_now));
  _ui = build_main_window_ui(*_root, *this, path_to_utf8(_default_save));
  _bind_controls();
  load_config();
  _loading = false;
  _root->installEventFilter(this);
  made_root.release();
}

App::~App() {
  _page_search.reset();
  _runs.reset();
  _destroy_window();
}

int App::run() {
  if (!_root) return 0;
  connect(_root, &QObject::destroyed, qApp, &QCoreApplication::quit);
  _root->show();
  return QApplication::exec();
}

void App::_destroy_window() {
  if (!_root) return;
  _root->removeEventFilter(this);
  delete _root;
}

void App::_bind_controls() {
  connect(_ui.browse_dir_btn, &QPushButton::clicked, this, [this] { browse_dir(); });
  connect(_ui.click_point_btn, &QPushButton::clicked, this, [this] { set_click_point(); });
  connect(_ui.coord_btn, &QPushButton::clicked, this, [this] {
    if (set_coords()) save_config();
  });
  connect(_ui.window_btn, &QPushButton::clicked, this, [this] { select_window(); });
  connect(_ui.page_btn, &QPushButton::clicked, this, [this] { find_page(); });
  connect(_ui.cover_btn, &QPushButton::clicked, this, [this] { browse_cover(); });
  connect(_ui.start_btn, &QPushButton::clicked, this, [this] { run_process(); });
  connect(_runs.get(), &RunController::running_changed, this,
          [this](bool running) { _show_running(running); });
  connect(_runs.get(), &RunController::progress_changed, this, [this](double percent) {
    _ui.progress->setValue(int(std::lround(percent * PROGRESS_SCALE)));
  });
  connect(_runs.get(), &RunController::status_changed, this, [this](const QString& status) {
    _ui.progress->setFormat(status);
    _ui.progress->setTextVisible(!status.isEmpty());
  });

  // Value holders and the saves they trigger.
  bind_choice(_ui.key_group, _values.key);
  _values.key.listen([this] { save_config(); });
  bind_choice(_ui.method_group, _values.input_method);
  _values.input_method.listen([this] {
    update_click_state();
    save_config();
  });
  _values.split.listen([this] { _ui.split_check->setChecked(_values.split.get()); });
  connect(_ui.split_check, &QCheckBox::clicked, this, [this](bool on) {
    _values.split.set(on);
    update_split_state();
    save_config();
  });
  const auto show_order = [this] {
    _ui.split_combo->setCurrentIndex(_ui.split_combo->findText(qt(_values.split_order.get())));
  };
  show_order();
  _values.split_order.listen(show_order);
  _values.split_order.listen([this] { save_config(); });
  connect(_ui.split_combo, &QComboBox::activated, this, [this](int index) {
    _values.split_order.set(_ui.split_combo->itemText(index).toStdString());
  });
  _values.cover.listen([this] { _ui.cover_check->setChecked(_values.cover.get()); });
  connect(_ui.cover_check, &QCheckBox::clicked, this, [this](bool on) {
    _values.cover.set(on);
    update_cover_state();
    save_config();
  });
  _values.wait_for_change.listen(
      [this] { _ui.wait_check->setChecked(_values.wait_for_change.get()); });
  connect(_ui.wait_check, &QCheckBox::clicked, this, [this](bool on) {
    _values.wait_for_change.set(on);
    save_config();
  });
  _values.continue_run.listen([this] {
    if (!_values.continue_run.get()) _continue_folder.clear();
    _ui.continue_check->setChecked(_values.continue_run.get());
    const std::string name = path_to_utf8(path_from_utf8(_continue_folder).filename());
    _ui.continue_check->setText(qt(name.empty() ? "続きから" : "続きから (" + name + ")"));
  });
  connect(_ui.continue_btn, &QPushButton::clicked, this, [this] { choose_continue_folder(); });
  connect(_ui.continue_check, &QCheckBox::clicked, this, [this](bool on) {
    _values.continue_run.set(on);
    save_config();
  });
  _values.recognition.listen([this] {
    _ui.ocr_check->setChecked(_values.recognition.get());
    _ui.ocr_combo->setEnabled(_values.recognition.get());
  });
  connect(_ui.ocr_check, &QCheckBox::clicked, this, [this](bool on) {
    _values.recognition.set(on);
    save_config();
  });
  _values.recognition_language.listen([this] {
    _ui.ocr_combo->setCurrentIndex(_ui.ocr_combo->findData(qt(_values.recognition_language.get())));
    save_config();
  });
  connect(_ui.ocr_combo, &QComboBox::activated, this, [this](int index) {
    _values.recognition_language.set(_ui.ocr_combo->itemData(index).toString().toStdString());
  });
  for (QLineEdit* field : {_ui.save_entry, _ui.count, _ui.interval}) {
    field->installEventFilter(this);
  }
}

bool App::_typed_field(const QObject* object) const {
  return object == _ui.save_entry || object == _ui.count || object == _ui.interval;
}

bool App::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _root && event->type() == QEvent::Close) {
    event->ignore();
    close();
    return true;
  }
  // Hiding the window on a close request takes the focus too; closing saves nothing. The
  // window outlives the runs only when a stuck run kept it until the App went.
  if (event->type() == QEvent::FocusOut && _runs && !_runs->closing() && _typed_field(watched)) {
    save_config();
  }
  return QObject::eventFilter(watched, event);
}

void App::_show_running(bool running) {
  update_click_state();
  for (QPushButton* button : {_ui.start_btn, _ui.coord_btn, _ui.page_btn, _ui.window_btn}) {
    button->setEnabled(!running && !_picking);
  }
}

auto App::_hold_controls() {
  _picking = true;
  _show_running(_runs->running());
  return qScopeGuard([this, root = _root] {
    if (!root) return;
    _picking = false;
    _show_running(_runs->running());
  });
}

void App::update_click_state() {
  const std::string& method = _values.input_method.get();
  const bool idle = !_runs->running() && !_picking;
  _ui.click_point_btn->setEnabled(method == METHOD_CLICK && idle);
  _ui.left_key_btn->setEnabled(method == METHOD_KEYBOARD && idle);
  _ui.right_key_btn->setEnabled(method == METHOD_KEYBOARD && idle);
  _ui.click_point_label->setText(_click_point
                                     ? qt("クリック位置 (" + std::to_string(_click_point->x) +
                                          ", " + std::to_string(_click_point->y) + ")")
                                     : QString(NO_CLICK_POINT_TEXT));
}

void App::update_cover_state() {
  _ui.cover_entry->setEnabled(_values.cover.get());
  _ui.cover_btn->setEnabled(_values.cover.get());
}

void App::update_split_state() {
  _ui.split_combo->setEnabled(_values.split.get());
}

void App::browse_dir() {
  const std::optional<std::string> folder = _dialogs->choose_folder(_root);
  if (!folder) return;
  _ui.save_entry->setText(qt(*folder));
  save_config();
}

void App::browse_cover() {
  const std::optional<std::string> file = _dialogs->choose_image(_root);
  if (!file) return;
  _ui.cover_entry->setText(qt(*file));
  save_config();
}

void App::choose_continue_folder() {
  const std::optional<std::string> folder = _dialogs->choose_folder(_root);
  if (!folder) return;
  _continue_folder = *folder;
  _values.continue_run.set(true);
  save_config();
}

Settings App::settings() const {
  return Settings{.save_dir = text_of(_ui.save_entry),
                  .key = _values.key.get(),
                  .count = text_of(_ui.count),
                  .interval = text_of(_ui.interval),
                  .split = _values.split.get(),
                  .split_order = _values.split_order.get(),
                  .cover_enabled = _values.cover.get(),
                  .cover_path = text_of(_ui.cover_entry),
                  .coords = _coords,
                  .input_method = _values.input_method.get(),
                  .click_point = _click_point,
                  .window_title = _window_title,
                  .window_executable = _window_executable,
                  .wait_for_change = _values.wait_for_change.get(),
                  .recognition_language = _values.recognition.get()
                                              ? _values.recognition_language.get()
                                              : std::string(),
                  .continue_run = _values.continue_run.get()};
}

void App::load_config() {
  _loading = true;
  try {
    const Settings s = _repository->load(Settings{.save_dir = path_to_utf8(_default_save)});
    set_field(_ui.save_entry, s.save_dir);
    set_field(_ui.count, s.count);
    set_field(_ui.interval, s.interval);
    set_field(_ui.cover_entry, s.cover_path);
    _values.key.set(s.key);
    _values.split.set(s.split);
    _values.split_order.set(s.split_order);
    _values.cover.set(s.cover_enabled);
    _values.wait_for_change.set(s.wait_for_change);
    _values.continue_run.set(s.continue_run);
    _values.recognition.set(!s.recognition_language.empty());
    if (!s.recognition_language.empty()) _values.recognition_language.set(s.recognition_language);
    _values.input_method.set(s.input_method);
    _coords = s.coords;
    _click_point = s.click_point;
    _window_title = s.window_title;
    _window_executable = s.window_executable;
    restore_window();
    _ui.coord_label->setText(_coords ? qt(rect_text(*_coords)) : QString(NO_COORDS_TEXT));
  } catch (const Error& failure) {
    _dialogs->warning(_root, "設定", std::string("設定を読み込めませんでした: ") + failure.what());
  }
  update_split_state();
  update_cover_state();
  update_click_state();
  _loading = false;
}

void App::restore_window() {
  if (_window_title.empty()) return;
  std::optional<WindowInfo> found;
  try {
    found = _windows->find(_window_title, _window_executable);
  } catch (const std::exception& failure) {
    log_failure("保存済みウィンドウの検索失敗", failure);
  } catch (...) {
    log_failure("保存済みウィンドウの検索失敗");
  }
  _target_hwnd = found ? found->hwnd : 0;
  const std::string text = found ? found->title : "再選択: " + _window_title;
  _ui.window_label->setText(qt(first_code_points(text, MAX_LABEL_LEN)));
}

void App::save_config() {
  if (_loading) return;
  try {
    _repository->save(settings());
  } catch (const Error& failure) {
    log_failure("設定保存失敗", failure);
    _dialogs->error(_root, "エラー", std::string("設定を保存できません: ") + failure.what());
  }
}

void App::run_process() {
  if (_picking) return;
  _runs->start(CaptureRequest{settings(), _target_hwnd, _continue_folder},
               [this] { save_config(); });
}

void App::stop_process() {
  _runs->cancel();
}

void App::close() {
  // Hiding takes the focus away while closing, when a field's own save on losing it is
  // skipped: the field that has it saves now, so that a value typed into it is kept.
  if (!_runs->closing() && _typed_field(_root->focusWidget())) save_config();
  _page_search->cancel();
  _runs->close([this] { _destroy_window(); });
  _root->hide();
}

App::PickerEnd App::_run_picker(const std::function<void()>& pick) {
  try {
    pick();
  } catch (const std::exception& failure) {
    if (!_root) return PickerEnd::WINDOW_GONE;
    if (!_runs->closing()) _dialogs->error(_root, "エラー", failure.what());
    return PickerEnd::FAILED;
  }
  return _root ? PickerEnd::CLOSED : PickerEnd::WINDOW_GONE;
}

bool App::set_coords(const std::optional<Rect>& start) {
  std::optional<Rect> picked;
  PickerEnd end;
  {
    const auto restore = _hold_controls();
    end = _run_picker([&] { picked = _pickers->pick_rect(_root, start ? start : _coords); });
  }
  if (end == PickerEnd::WINDOW_GONE) return false;
  if (!picked) return end == PickerEnd::CLOSED;
  _coords = picked;
  _ui.coord_label->setText(qt(rect_text(*picked)));
  update_click_state();
  save_config();
  return true;
}

void App::find_page() {
  if (_runs->running() || _picking) return;
  // Held until the search has ended and its overlay closed: a run or a picker meanwhile would
  // turn the page under it.
  const auto held = std::make_shared<decltype(_hold_controls())>(_hold_controls());
  _page_search->start(CaptureRequest{settings(), _target_hwnd},
                      [this, held](std::optional<Rect> page) {
                        if (_root && page) set_coords(page);
                      });
}

void App::set_click_point() {
  if (_runs->running() || _picking) return;
  const auto restore = _hold_controls();
  std::optional<Point> picked;
  if (_run_picker([&] { picked = _pickers->pick_point(_root); }) == PickerEnd::WINDOW_GONE) {
    return;
  }
  if (picked) {
    _click_point = picked;
    save_config();
  }
}

void App::select_window() {
  const auto restore = _hold_controls();
  std::optional<ChosenWindow> chosen;
  if (_run_picker([&] { chosen = _pickers->pick_window(_root); }) == PickerEnd::WINDOW_GONE) {
    return;
  }
  try {
    if (!chosen) return;
    const WindowHandle earlier_hwnd = _target_hwnd;
    std::string earlier_title = _window_title;
    std::string earlier_executable = _window_executable;
    _target_hwnd = chosen->hwnd;
    _window_title = chosen->title;
    _window_executable = "";
    for (const WindowInfo& info : _windows->list_windows()) {
      if (info.hwnd != _target_hwnd) continue;
      // Refused here already, so that the user does not learn it only at 開始.
      if (info.capture_forbidden) {
        _target_hwnd = earlier_hwnd;
        _window_title = std::move(earlier_title);
        _window_executable = std::move(earlier_executable);
        throw InvalidValueError(CAPTURE_FORBIDDEN_MESSAGE);
      }
      _window_executable = info.executable;
      break;
    }
    _ui.window_label->setText(qt(first_code_points(_window_title, MAX_LABEL_LEN)));
    save_config();
  } catch (const std::exception& failure) {
    _dialogs->error(_root, "エラー", failure.what());
  }
}

}  // namespace folivex
