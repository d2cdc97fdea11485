#include "ui/main_window_ui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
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
#include <QWidget>

#include <algorithm>

#include "core/models.h"

namespace folivex {
namespace {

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

QRadioButton* choice_button(QButtonGroup* group, const char* text, const char* value) {
  auto* button = new QRadioButton(QString::fromUtf8(text));
  button->setProperty("value", QString::fromUtf8(value));
  group->addButton(button);
  return button;
}

}  // namespace

MainWindowUi build_main_window_ui(QWidget& root, QObject& owner, const std::string& save_dir) {
  MainWindowUi ui;
  root.setWindowTitle(APP_TITLE);
  root.setFixedSize(WINDOW_WIDTH, WINDOW_HEIGHT);
  auto* grid = new QGridLayout(&root);
  grid->setContentsMargins(0, 4, 0, 4);
  // Eleven rows share the window's height: keep the rows tight.
  grid->setVerticalSpacing(1);
  grid->setColumnStretch(0, 1);

  // Row 0: output folder.
  QHBoxLayout* row0 = add_strip(grid, 0, true);
  row0->addWidget(new QLabel("保存先"));
  ui.save_entry = new QLineEdit(QString::fromStdString(save_dir));
  row0->addSpacing(5);
  row0->addWidget(ui.save_entry, 1);
  row0->addSpacing(5);
  ui.browse_dir_btn = new QPushButton("参照");
  ui.browse_dir_btn->setFixedWidth(button_width(ui.browse_dir_btn, 6));
  row0->addWidget(ui.browse_dir_btn);

  // Row 1: page-turn key, page count, interval.
  QHBoxLayout* row1 = add_strip(grid, 1, false);
  row1->addWidget(new QLabel("ページ送り"));
  ui.key_group = new QButtonGroup(&owner);
  ui.left_key_btn = choice_button(ui.key_group, "左", KEY_LEFT);
  ui.right_key_btn = choice_button(ui.key_group, "右", KEY_RIGHT);
  row1->addWidget(ui.left_key_btn);
  row1->addWidget(ui.right_key_btn);
  row1->addSpacing(10);
  row1->addWidget(new QLabel("ページ数"));
  ui.count = new QLineEdit(DEFAULT_PAGE_COUNT);
  ui.count->setFixedWidth(char_width(ui.count, 5));
  row1->addWidget(ui.count);
  row1->addSpacing(10);
  row1->addWidget(new QLabel("間隔"));
  ui.interval = new QLineEdit(DEFAULT_INTERVAL);
  ui.interval->setFixedWidth(char_width(ui.interval, 5));
  row1->addWidget(ui.interval);

  // Row 2: splitting.
  QHBoxLayout* row2 = add_strip(grid, 2, false);
  ui.split_check = new QCheckBox("画面分割");
  row2->addWidget(ui.split_check);
  ui.split_combo = new QComboBox;
  ui.split_combo->addItems({SPLIT_RIGHT_TO_LEFT, SPLIT_LEFT_TO_RIGHT});
  ui.split_combo->setMinimumWidth(char_width(ui.split_combo, 7));
  ui.split_combo->setEnabled(false);
  row2->addWidget(ui.split_combo);
  // Right-aligned under the interval, which it turns into the longest wait for a change.
  row2->addStretch(1);
  ui.wait_check = new QCheckBox("ページの変化を待つ");
  row2->addWidget(ui.wait_check);
  row2->addSpacing(5);

  // Row 3: page-turn method.
  QHBoxLayout* row3 = add_strip(grid, 3, false);
  row3->addWidget(new QLabel("操作方法"));
  ui.method_group = new QButtonGroup(&owner);
  ui.click_method_btn = choice_button(ui.method_group, "クリック", METHOD_CLICK);
  ui.keyboard_method_btn = choice_button(ui.method_group, "キーボード", METHOD_KEYBOARD);
  row3->addWidget(ui.click_method_btn);
  row3->addWidget(ui.keyboard_method_btn);
  // Text recognition, right-aligned under the wait for a change.
  row3->addStretch(1);
  ui.ocr_check = new QCheckBox("文字認識");
  row3->addWidget(ui.ocr_check);
  ui.ocr_combo = new QComboBox;
  ui.ocr_combo->addItem("日本語（横書き）", "jpn");
  ui.ocr_combo->addItem("日本語（縦書き）", "jpn_vert");
  ui.ocr_combo->addItem("English", "eng");
  ui.ocr_combo->setEnabled(false);
  row3->addWidget(ui.ocr_combo);
  row3->addSpacing(5);

  // Row 4: click point.
  QHBoxLayout* row4 = add_strip(grid, 4, true);
  ui.click_point_btn = new QPushButton("クリック位置選択");
  row4->addWidget(ui.click_point_btn);
  row4->addSpacing(5);
  ui.click_point_label = new QLabel(NO_CLICK_POINT_TEXT);
  ui.click_point_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  row4->addWidget(ui.click_point_label, 1);

  // Rows 5 and 6: capture rectangle and target window.
  // A row's label leaves the last column to `extra` when it has one.
  const auto add_picker_row = [&](int row, const char* button_text, const char* label_text,
                                  QPushButton*& button, QLabel*& label, QWidget* extra) {
    button = new QPushButton(button_text);
    button->setFixedWidth(button_width(button, 12));
    add_padded(grid, button, row, 0, 1, QMargins(5, 0, 5, 0), false);
    label = new QLabel(label_text);
    // Window titles are other programs' text: "<b>" is shown, not obeyed.
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(char_width(label, extra ? 24 : 40));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(label, row, 1, 1, extra ? 2 : 3, Qt::AlignLeft);
    if (extra) add_padded(grid, extra, row, 3, 1, QMargins(5, 0, 5, 0), false);
  };
  ui.page_btn = new QPushButton("ページを自動検出");
  ui.page_btn->setFixedWidth(button_width(ui.page_btn, 12));
  add_picker_row(5, "座標選択", NO_COORDS_TEXT, ui.coord_btn, ui.coord_label, ui.page_btn);
  add_picker_row(6, "ウィンドウ選択", NO_WINDOW_TEXT, ui.window_btn, ui.window_label, nullptr);

  // Rows 7 and 8: cover.
  ui.cover_check = new QCheckBox("表紙画像");
  add_padded(grid, ui.cover_check, 7, 0, 1, QMargins(5, 0, 5, 0), false);
  // Continuing a stopped run, right-aligned under the other options of the run.
  ui.continue_check = new QCheckBox("続きから");
  auto* continue_cell = new QWidget;
  auto* continue_layout = new QHBoxLayout(continue_cell);
  continue_layout->setContentsMargins(5, 0, 10, 0);
  continue_layout->addStretch(1);
  continue_layout->addWidget(ui.continue_check);
  continue_layout->addSpacing(5);
  ui.continue_btn = new QPushButton("選択…");
  ui.continue_btn->setFixedWidth(button_width(ui.continue_btn, 6));
  continue_layout->addWidget(ui.continue_btn);
  grid->addWidget(continue_cell, 7, 1, 1, 3);
  QHBoxLayout* row8 = add_strip(grid, 8, true);
  ui.cover_entry = new QLineEdit;
  ui.cover_entry->setEnabled(false);
  row8->addWidget(ui.cover_entry, 1);
  row8->addSpacing(5);
  ui.cover_btn = new QPushButton("参照");
  ui.cover_btn->setFixedWidth(button_width(ui.cover_btn, 6));
  ui.cover_btn->setEnabled(false);
  row8->addWidget(ui.cover_btn);

  // Rows 9 and 10: start and progress.
  ui.start_btn = new QPushButton("開始");
  QFont bold(QApplication::font().family(), 10, QFont::Bold);
  ui.start_btn->setFont(bold);
  ui.start_btn->setFixedHeight(QFontMetrics(bold).lineSpacing() * 2 + 6);
  add_padded(grid, ui.start_btn, 9, 0, 4, QMargins(5, 5, 5, 5), true);
  ui.progress = new QProgressBar;
  ui.progress->setRange(0, 100 * PROGRESS_SCALE);
  ui.progress->setValue(0);
  ui.progress->setTextVisible(false);
  ui.progress->setFixedWidth(PROGRESS_LENGTH);
  add_padded(grid, ui.progress, 10, 0, 4, QMargins(5, 0, 5, 0), false);
  return ui;
}

}  // namespace folivex
