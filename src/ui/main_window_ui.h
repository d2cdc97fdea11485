#pragma once

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

namespace folivex {

inline constexpr const char* APP_TITLE = "Folivex";
inline constexpr int WINDOW_WIDTH = 460;
inline constexpr int WINDOW_HEIGHT = 340;
inline constexpr const char* DEFAULT_PAGE_COUNT = "1";
inline constexpr const char* DEFAULT_INTERVAL = "1.0";
inline constexpr int PROGRESS_LENGTH = 420;
// The progress bar counts hundredths of a percent so that fractions are not rounded away.
inline constexpr int PROGRESS_SCALE = 100;

inline constexpr const char* NO_CLICK_POINT_TEXT = "未指定：クリック位置を選択してください";
inline constexpr const char* NO_COORDS_TEXT = "未設定";
inline constexpr const char* NO_WINDOW_TEXT = "未選択";

// The main window's controls, by their names in the layout. Filled by build_main_window_ui;
// the widgets belong to the root window, the button groups to the given owner.
struct MainWindowUi {
  QLineEdit* save_entry = nullptr;
  QPushButton* browse_dir_btn = nullptr;
  QButtonGroup* key_group = nullptr;
  QRadioButton* left_key_btn = nullptr;
  QRadioButton* right_key_btn = nullptr;
  QLineEdit* count = nullptr;
  QLineEdit* interval = nullptr;
  QCheckBox* split_check = nullptr;
  QComboBox* split_combo = nullptr;
  QCheckBox* wait_check = nullptr;
  QButtonGroup* method_group = nullptr;
  QRadioButton* click_method_btn = nullptr;
  QRadioButton* keyboard_method_btn = nullptr;
  QCheckBox* ocr_check = nullptr;
  // Its items' data are the languages as config.csv names them.
  QComboBox* ocr_combo = nullptr;
  QPushButton* click_point_btn = nullptr;
  QLabel* click_point_label = nullptr;
  QPushButton* coord_btn = nullptr;
  QLabel* coord_label = nullptr;
  QPushButton* page_btn = nullptr;  // ページを自動検出, at the end of the coordinates' row
  QPushButton* window_btn = nullptr;
  QLabel* window_label = nullptr;
  QCheckBox* cover_check = nullptr;
  QLineEdit* cover_entry = nullptr;
  QPushButton* cover_btn = nullptr;
  QCheckBox* continue_check = nullptr;
  // Chooses the capture folder to continue instead of the newest.
  QPushButton* continue_btn = nullptr;
  QPushButton* start_btn = nullptr;
  QProgressBar* progress = nullptr;
};

// Lays the controls out in `root` (title, fixed size, eleven rows) in their initial state.
// Connects nothing: the behaviour is App's.
MainWindowUi build_main_window_ui(QWidget& root, QObject& owner, const std::string& save_dir);

}  // namespace folivex
