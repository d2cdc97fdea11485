#include "ui/app.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/capture_service.h"
#include "core/errors.h"
#include "core/image_library.h"
#include "core/os_error.h"
#include "core/paths.h"
#include "core/pdf_builder.h"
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

// The progress bar counts hundredths of a percent so that fractions are not rounded away.
constexpr int PROGRESS_SCALE = 100;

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

int char_width(const QWidget* widget, int chars) {
  return QFontMetrics(widget->font()).horizontalAdvance(QLatin1Char('0')) * chars;
}

// Counted in characters, but never narrower than the label: full-width Japanese text is about
// two characters a glyph, and some fonts (Wine's) would clip "ウィンドウ選択" at 12.
int button_width(const QPushButton* button, int chars) {
  return std::max(char_width(button, chars), button->sizeHint().width());
}

// A container spanning the grid's four columns with 5 pixels left and right.
QHBoxLayout* add_strip(QGridLayout* grid, int row, bool stretch) {
  auto* strip = new QWidget;
  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(5, 0, 5, 0);
  grid->addWidget(strip, row, 0, 1, 4, stretch ? Qt::Alignment() : Qt::AlignLeft);
  return layout;
}

// Places `widget` in the grid with gaps around it (a margin on the widget itself would not
// move it), stretched over its cells or at their left edge.
void add_padded(QGridLayout* grid, QWidget* widget, int row, int column, int column_span,
                QMargins gaps, bool fill) {
  auto* cell = new QWidget;
  auto* layout = new QHBoxLayout(cell);
  layout->setContentsMargins(gaps);
  layout->addWidget(widget, fill ? 1 : 0);
  if (!fill) layout->addStretch(1);
  grid->addWidget(cell, row, column, 1, column_span);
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

QRadioButton* choice_button(QButtonGroup* group, const char* text, const char* value) {
  auto* button = new QRadioButton(QString::fromUtf8(text));
  button->setProperty("value", QString::fromUtf8(value));
  group->addButton(button);
  return button;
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

std::string completion_text(const CaptureResult& result) {
  if (!result.book_ended) return "PDF作成完了";
  return "ページが変わらなくなったため、" + std::to_string(result.pages) + " ページで終了しました";
}

App::App(AppParts parts)
    : _windows(parts.windows ? parts.windows : std::make_shared<WindowRepository>()),
      _cancel(std::make_shared<CancelSignal>()),
      _service(std::move(parts.service)),
      _make_desktop(parts.make_desktop ? std::move(parts.make_desktop)
                                       : [] { return std::make_unique<WindowsDesktop>(); }),
      _dialogs(parts.dialogs ? parts.dialogs : std::make_shared<QtDialogs>()),
      _pickers(parts.pickers ? parts.pickers : std::make_shared<ScreenPickers>(_windows)) {
  // Held here until construction succeeds, so that a failed start-up leaves no window.
  std::unique_ptr<QWidget> made_root(parts.root ? nullptr : new QWidget);
  _root = parts.root ? parts.root : made_root.get();
  _root->setWindowTitle(APP_TITLE);
  _root->setFixedSize(WINDOW_WIDTH, WINDOW_HEIGHT);

  _base_dir =
      parts.base_dir
          ? *parts.base_dir
          : choose_base_dir(path_from_utf8(QApplication::applicationDirPath().toStdString()));
  // Shown to the user: with the platform's separators (Qt gives the program's folder with "/"
  // on Windows too).
  _default_save = (_base_dir / PDF_OUTPUT_DIR).make_preferred();
  std::error_code error;
  fs::create_directories(_default_save, error);
  if (error || !fs::is_directory(_default_save)) {
    throw FileSystemError("出力フォルダを作成できません: " + path_to_utf8(_default_save) +
                          (error ? ": " + os_error_message(error) : ""));
  }
  _config_path = _base_dir / CONFIG_CSV;
  _repository =
      parts.repository ? parts.repository : std::make_shared<CsvSettingsRepository>(_config_path);

  build_ui();
  load_config();
  _loading = false;
  _root->installEventFilter(this);
  _owns_root = made_root.release() != nullptr;
  QTimer::singleShot(POLL_MS, this, [this] { _poll_events(); });
}

App::~App() {
  if (_cancel) _cancel->set();
  if (_worker.joinable()) _worker.join();
  if (_root) _root->removeEventFilter(this);
  if (_owns_root) delete _root;
}

int App::run() {
  if (!_root) return 0;
  connect(_root, &QObject::destroyed, qApp, &QCoreApplication::quit);
  _root->show();
  const int code = QApplication::exec();
  if (_worker.joinable()) _worker.join();
  return code;
}

void App::build_ui() {
  auto* grid = new QGridLayout(_root);
  grid->setContentsMargins(0, 4, 0, 4);
  // Eleven rows share 340 pixels: keep the rows tight.
  grid->setVerticalSpacing(1);
  grid->setColumnStretch(0, 1);

  // Row 0: output folder.
  QHBoxLayout* row0 = add_strip(grid, 0, true);
  row0->addWidget(new QLabel("保存先"));
  save_entry = new QLineEdit(qt(path_to_utf8(_default_save)));
  row0->addSpacing(5);
  row0->addWidget(save_entry, 1);
  row0->addSpacing(5);
  auto* browse_dir_btn = new QPushButton("参照");
  browse_dir_btn->setFixedWidth(button_width(browse_dir_btn, 6));
  row0->addWidget(browse_dir_btn);
  connect(browse_dir_btn, &QPushButton::clicked, this, [this] { browse_dir(); });

  // Row 1: page-turn key, page count, interval.
  QHBoxLayout* row1 = add_strip(grid, 1, false);
  row1->addWidget(new QLabel("ページ送り"));
  _key_group = new QButtonGroup(this);
  left_key_btn = choice_button(_key_group, "左", "Left");
  right_key_btn = choice_button(_key_group, "右", "Right");
  row1->addWidget(left_key_btn);
  row1->addWidget(right_key_btn);
  row1->addSpacing(10);
  row1->addWidget(new QLabel("ページ数"));
  count = new QLineEdit(DEFAULT_PAGE_COUNT);
  count->setFixedWidth(char_width(count, 5));
  row1->addWidget(count);
  row1->addSpacing(10);
  row1->addWidget(new QLabel("間隔"));
  interval = new QLineEdit(DEFAULT_INTERVAL);
  interval->setFixedWidth(char_width(interval, 5));
  row1->addWidget(interval);

  // Row 2: splitting.
  QHBoxLayout* row2 = add_strip(grid, 2, false);
  split_check = new QCheckBox("画面分割");
  row2->addWidget(split_check);
  split_combo = new QComboBox;
  split_combo->addItems({"右→左", "左→右"});
  split_combo->setMinimumWidth(char_width(split_combo, 7));
  split_combo->setEnabled(false);
  row2->addWidget(split_combo);
  // Right-aligned under the interval, which it turns into the longest wait for a change.
  row2->addStretch(1);
  wait_check = new QCheckBox("ページの変化を待つ");
  row2->addWidget(wait_check);
  row2->addSpacing(5);

  // Row 3: page-turn method.
  QHBoxLayout* row3 = add_strip(grid, 3, false);
  row3->addWidget(new QLabel("操作方法"));
  _method_group = new QButtonGroup(this);
  click_method_btn = choice_button(_method_group, "クリック", METHOD_CLICK);
  keyboard_method_btn = choice_button(_method_group, "キーボード", METHOD_KEYBOARD);
  row3->addWidget(click_method_btn);
  row3->addWidget(keyboard_method_btn);

  // Row 4: click point.
  QHBoxLayout* row4 = add_strip(grid, 4, true);
  click_point_btn = new QPushButton("クリック位置選択");
  row4->addWidget(click_point_btn);
  row4->addSpacing(5);
  click_point_label = new QLabel(NO_CLICK_POINT_TEXT);
  click_point_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  row4->addWidget(click_point_label, 1);
  connect(click_point_btn, &QPushButton::clicked, this, [this] { set_click_point(); });

  // Rows 5 and 6: capture rectangle and target window.
  const auto add_picker_row = [&](int row, const char* button_text, const char* label_text,
                                  QPushButton*& button, QLabel*& label) {
    button = new QPushButton(button_text);
    button->setFixedWidth(button_width(button, 12));
    add_padded(grid, button, row, 0, 1, QMargins(5, 0, 5, 0), false);
    label = new QLabel(label_text);
    // Window titles are other programs' text: "<b>" is shown, not obeyed.
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(char_width(label, 40));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(label, row, 1, 1, 3, Qt::AlignLeft);
  };
  add_picker_row(5, "座標選択", NO_COORDS_TEXT, coord_btn, coord_label);
  add_picker_row(6, "ウィンドウ選択", NO_WINDOW_TEXT, window_btn, window_label);
  connect(coord_btn, &QPushButton::clicked, this, [this] {
    if (set_coords()) save_config();
  });
  connect(window_btn, &QPushButton::clicked, this, [this] { select_window(); });

  // Rows 7 and 8: cover.
  cover_check = new QCheckBox("表紙画像");
  add_padded(grid, cover_check, 7, 0, 1, QMargins(5, 0, 5, 0), false);
  QHBoxLayout* row8 = add_strip(grid, 8, true);
  cover_entry = new QLineEdit;
  cover_entry->setEnabled(false);
  row8->addWidget(cover_entry, 1);
  row8->addSpacing(5);
  cover_btn = new QPushButton("参照");
  cover_btn->setFixedWidth(button_width(cover_btn, 6));
  cover_btn->setEnabled(false);
  row8->addWidget(cover_btn);
  connect(cover_btn, &QPushButton::clicked, this, [this] { browse_cover(); });

  // Rows 9 and 10: start and progress.
  start_btn = new QPushButton("開始");
  QFont bold(QApplication::font().family(), 10, QFont::Bold);
  start_btn->setFont(bold);
  start_btn->setFixedHeight(QFontMetrics(bold).lineSpacing() * 2 + 6);
  add_padded(grid, start_btn, 9, 0, 4, QMargins(5, 5, 5, 5), true);
  connect(start_btn, &QPushButton::clicked, this, [this] { run_process(); });
  progress = new QProgressBar;
  progress->setRange(0, 100 * PROGRESS_SCALE);
  progress->setValue(0);
  progress->setTextVisible(false);
  progress->setFixedWidth(PROGRESS_LENGTH);
  add_padded(grid, progress, 10, 0, 4, QMargins(5, 0, 5, 0), false);

  // Value holders and the saves they trigger.
  bind_choice(_key_group, key_var);
  key_var.listen([this] { save_config(); });
  bind_choice(_method_group, input_method);
  input_method.listen([this] {
    update_click_state();
    save_config();
  });
  split_var.listen([this] { split_check->setChecked(split_var.get()); });
  connect(split_check, &QCheckBox::clicked, this, [this](bool on) {
    split_var.set(on);
    update_split_state();
    save_config();
  });
  const auto show_order = [this] {
    split_combo->setCurrentIndex(split_combo->findText(qt(split_order.get())));
  };
  show_order();
  split_order.listen(show_order);
  split_order.listen([this] { save_config(); });
  connect(split_combo, &QComboBox::activated, this,
          [this](int index) { split_order.set(split_combo->itemText(index).toStdString()); });
  cover_var.listen([this] { cover_check->setChecked(cover_var.get()); });
  connect(cover_check, &QCheckBox::clicked, this, [this](bool on) {
    cover_var.set(on);
    update_cover_state();
    save_config();
  });
  wait_var.listen([this] { wait_check->setChecked(wait_var.get()); });
  connect(wait_check, &QCheckBox::clicked, this, [this](bool on) {
    wait_var.set(on);
    save_config();
  });
  for (QLineEdit* field : {save_entry, count, interval}) field->installEventFilter(this);
}

bool App::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _root && event->type() == QEvent::Close) {
    event->ignore();
    close();
    return true;
  }
  // Hiding the window on a close request takes the focus too; closing saves nothing.
  if (event->type() == QEvent::FocusOut && !_closing &&
      (watched == save_entry || watched == count || watched == interval)) {
    save_config();
  }
  return QObject::eventFilter(watched, event);
}

void App::update_click_state() {
  const std::string& method = input_method.get();
  click_point_btn->setEnabled(method == METHOD_CLICK && !_running);
  left_key_btn->setEnabled(method == METHOD_KEYBOARD && !_running);
  right_key_btn->setEnabled(method == METHOD_KEYBOARD && !_running);
  click_point_label->setText(_click_point ? qt("クリック位置 (" + std::to_string(_click_point->x) +
                                               ", " + std::to_string(_click_point->y) + ")")
                                          : QString(NO_CLICK_POINT_TEXT));
}

void App::update_cover_state() {
  cover_entry->setEnabled(cover_var.get());
  cover_btn->setEnabled(cover_var.get());
}

void App::update_split_state() {
  split_combo->setEnabled(split_var.get());
}

void App::browse_dir() {
  const std::optional<std::string> folder = _dialogs->choose_folder(_root);
  if (!folder) return;
  save_entry->setText(qt(*folder));
  save_config();
}

void App::browse_cover() {
  const std::optional<std::string> file = _dialogs->choose_image(_root);
  if (!file) return;
  cover_entry->setText(qt(*file));
  save_config();
}

Settings App::_settings() const {
  return Settings{.save_dir = text_of(save_entry),
                  .key = key_var.get(),
                  .count = text_of(count),
                  .interval = text_of(interval),
                  .split = split_var.get(),
                  .split_order = split_order.get(),
                  .cover_enabled = cover_var.get(),
                  .cover_path = text_of(cover_entry),
                  .coords = _coords,
                  .input_method = input_method.get(),
                  .click_point = _click_point,
                  .window_title = _window_title,
                  .window_executable = _window_executable,
                  .wait_for_change = wait_var.get()};
}

void App::load_config() {
  _loading = true;
  try {
    const Settings s = _repository->load(Settings{.save_dir = path_to_utf8(_default_save)});
    set_field(save_entry, s.save_dir);
    set_field(count, s.count);
    set_field(interval, s.interval);
    set_field(cover_entry, s.cover_path);
    key_var.set(s.key);
    split_var.set(s.split);
    split_order.set(s.split_order);
    cover_var.set(s.cover_enabled);
    wait_var.set(s.wait_for_change);
    input_method.set(s.input_method);
    _coords = s.coords;
    _click_point = s.click_point;
    _window_title = s.window_title;
    _window_executable = s.window_executable;
    restore_window();
    coord_label->setText(_coords ? qt(rect_text(*_coords)) : QString(NO_COORDS_TEXT));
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
  window_label->setText(qt(first_code_points(text, MAX_LABEL_LEN)));
}

void App::save_config() {
  if (_loading) return;
  try {
    _repository->save(_settings());
  } catch (const Error& failure) {
    log_failure("設定保存失敗", failure);
    _dialogs->error(_root, "エラー", std::string("設定を保存できません: ") + failure.what());
  }
}

void App::_make_service() {
  _desktop = _make_desktop();
  _pdf_writer = std::make_unique<PdfWriter>();
  _service =
      std::make_shared<CaptureService>(*_desktop, *_pdf_writer, 1.0, steady_clock(), log_warning);
}

void App::run_process() {
  if (_running || _closing) return;
  const CaptureRequest request{_settings(), _target_hwnd};
  try {
    request.validate();
    if (!_service) _make_service();
    // Here rather than on the worker, so that a libvips that cannot start fails this Start.
    ensure_image_library();
  } catch (const std::exception& failure) {
    _dialogs->error(_root, "エラー", failure.what());
    return;
  }
  save_config();
  _running = true;
  update_click_state();
  _cancel = std::make_shared<CancelSignal>();
  start_btn->setEnabled(false);
  coord_btn->setEnabled(false);
  window_btn->setEnabled(false);
  progress->setValue(0);
  // The previous worker has posted its last event already; it only has to end.
  if (_worker.joinable()) _worker.join();
  _worker_finished = std::make_shared<std::atomic<bool>>(false);
  _worker = std::thread(&App::_execute, this, request, _service, _cancel, _worker_finished);
}

void App::_execute(CaptureRequest request, std::shared_ptr<CaptureRunner> service,
                   std::shared_ptr<CancelSignal> cancel,
                   std::shared_ptr<std::atomic<bool>> finished) {
  try {
    std::optional<CaptureResult> result = service->run(request, *cancel, [this](double percent) {
      _events.post(RunEvent{.kind = RunEvent::Kind::PROGRESS, .percent = percent});
    });
    _events.post(RunEvent{.kind = RunEvent::Kind::DONE, .result = std::move(result)});
  } catch (const std::exception& failure) {
    log_failure("撮影処理失敗", failure);
    _events.post(RunEvent{.kind = RunEvent::Kind::FAILURE, .message = failure.what()});
  } catch (...) {
    log_failure("撮影処理失敗");
    _events.post(
        RunEvent{.kind = RunEvent::Kind::FAILURE, .message = "不明なエラーで中断しました"});
  }
  finished->store(true);
}

void App::_poll_events() {
  while (std::optional<RunEvent> event = _events.take()) {
    if (event->kind == RunEvent::Kind::PROGRESS) {
      progress->setValue(int(std::lround(event->percent * PROGRESS_SCALE)));
    } else {
      _finish_run(*event);
    }
  }
  const bool worker_alive = _worker_finished && !_worker_finished->load();
  if (_closing && !worker_alive) {
    if (_worker.joinable()) _worker.join();
    if (_root) {
      _root->removeEventFilter(this);
      delete _root;
    }
    return;
  }
  QTimer::singleShot(POLL_MS, this, [this] { _poll_events(); });
}

void App::_finish_run(const RunEvent& event) {
  _running = false;
  update_click_state();
  start_btn->setEnabled(true);
  coord_btn->setEnabled(true);
  window_btn->setEnabled(true);
  progress->setValue(0);
  if (_closing) return;
  if (event.kind == RunEvent::Kind::FAILURE) {
    _dialogs->error(_root, "エラー", event.message);
  } else if (!event.result) {
    _dialogs->information(_root, "中断", "処理を中断しました");
  } else {
    const std::string text = completion_text(*event.result);
    // A run that ended early is worth a line next to the warnings of its pages.
    if (event.result->book_ended) log_warning(text);
    _dialogs->information(_root, "完了", text);
  }
}

void App::stop_process() {
  _cancel->set();
}

void App::close() {
  // Hiding takes the focus away while closing, when a field's own save on losing it is
  // skipped: the field that has it saves now, so that a value typed into it is kept.
  const QWidget* focused = _root->focusWidget();
  if (!_closing && (focused == save_entry || focused == count || focused == interval)) {
    save_config();
  }
  _closing = true;
  stop_process();
  _root->hide();
}

App::PickerEnd App::_run_picker(const std::function<void()>& pick) {
  try {
    pick();
  } catch (const std::exception& failure) {
    if (!_root) return PickerEnd::WINDOW_GONE;
    if (!_closing) _dialogs->error(_root, "エラー", failure.what());
    return PickerEnd::FAILED;
  }
  return _root ? PickerEnd::CLOSED : PickerEnd::WINDOW_GONE;
}

bool App::set_coords() {
  coord_btn->setEnabled(false);
  std::optional<Rect> picked;
  const PickerEnd end = _run_picker([&] { picked = _pickers->pick_rect(_root, _coords); });
  if (end == PickerEnd::WINDOW_GONE) return false;
  coord_btn->setEnabled(true);
  if (!picked) return end == PickerEnd::CLOSED;
  _coords = picked;
  coord_label->setText(qt(rect_text(*picked)));
  update_click_state();
  save_config();
  return true;
}

void App::set_click_point() {
  if (_running) return;
  click_point_btn->setEnabled(false);
  std::optional<Point> picked;
  if (_run_picker([&] { picked = _pickers->pick_point(_root); }) == PickerEnd::WINDOW_GONE) {
    return;
  }
  if (picked) {
    _click_point = picked;
    save_config();
  }
  update_click_state();
}

void App::select_window() {
  window_btn->setEnabled(false);
  std::optional<ChosenWindow> chosen;
  if (_run_picker([&] { chosen = _pickers->pick_window(_root); }) == PickerEnd::WINDOW_GONE) {
    return;
  }
  try {
    if (chosen) {
      _target_hwnd = chosen->hwnd;
      _window_title = chosen->title;
      _window_executable = "";
      for (const WindowInfo& info : _windows->list_windows()) {
        if (info.hwnd == _target_hwnd) {
          _window_executable = info.executable;
          break;
        }
      }
      window_label->setText(qt(first_code_points(_window_title, MAX_LABEL_LEN)));
      save_config();
    }
  } catch (const std::exception& failure) {
    _dialogs->error(_root, "エラー", failure.what());
  }
  window_btn->setEnabled(true);
}

}  // namespace folivex
