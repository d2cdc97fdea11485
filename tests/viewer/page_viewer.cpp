// A page viewer for the end-to-end tests and the benchmarks that behaves like real ones: it
// shows page k of a generated book, turns on the arrow keys and on its own "next" button, and
// can be told to draw pages late (after a fixed or a random time), to show a placeholder
// meanwhile (a still one or a turning spinner), to draw a page in bands from the top with
// pauses of its own, to animate the turn, to have a blank page, and to ignore keys. As a reader
// does, it can show two pages side by side, inside a margin of the window's own colour, with
// the page number and a progress bar below them.
// Turning back before the first page does nothing; turning past the last one does nothing too,
// or, when told to, makes the page bounce briefly and come back as it was.
//
//   page_viewer [options]              shows the book
//   page_viewer --save-book DIR ...    writes the book's pages as DIR/page_0001.png ... instead
//
// The page is drawn 1:1 at the window's top-left corner (or --margin pixels inside it), the
// "next" button below it.

#include <QApplication>
#include <QColor>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int FRAME_MS = 40;       // between the frames of a turn animation
constexpr int SPREAD_GUTTER = 12;  // between the two pages of a spread
constexpr int STATUS_HEIGHT = 24;  // the page number and the progress bar, below the margin
const QColor MARGIN_COLOUR(96, 96, 96);

enum class Placeholder { NONE, BLANK, ICON, SPINNER };

struct Options {
  QString title = "Page Viewer";
  int pages = 10;
  QSize size{320, 240};
  QPoint position{620, 80};
  int delay_ms = 0;
  int delay_max_ms = 0;  // a delay drawn at random from delay_ms to this at each turn, if larger
  Placeholder placeholder = Placeholder::NONE;
  int animation_frames = 0;
  int bands = 1;
  int band_gap_ms = 40;
  int blank_page = 0;  // a page of the book that is white, from 1; 0 for none
  bool bounce = false;
  Qt::Key forward = Qt::Key_Right;
  std::vector<Qt::Key> ignored;
  QString paint_log;
  int margin = 0;       // around the page, in the window's colour
  bool spread = false;  // pages 1 and 2, 3 and 4, ... side by side; a turn moves by two
  bool status = false;  // "n / N" and a progress bar below the margin
};

// Page `number` (from 1): a colour, blocks and a large page number of its own, or white all
// over when it is the book's `blank` page.
QImage draw_page(int number, QSize size, int blank) {
  if (number == blank) {
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    return page;
  }
  QRandomGenerator random(quint32(number) * 7919u);
  const auto colour = [&] {
    return QColor(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256)));
  };
  QImage page(size, QImage::Format_RGB32);
  page.fill(colour());
  QPainter painter(&page);
  for (int i = 0; i < 40; ++i) {
    const int x = int(random.bounded(size.width()));
    const int y = int(random.bounded(size.height()));
    painter.fillRect(x, y, int(random.bounded(size.width() / 4 + 1)),
                     int(random.bounded(size.height() / 4 + 1)), colour());
  }
  const QRect label(size.width() / 6, size.height() / 4, size.width() * 2 / 3, size.height() / 2);
  painter.fillRect(label, Qt::white);
  QFont font = painter.font();
  font.setPixelSize(std::max(8, size.height() / 3));
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(label, Qt::AlignCenter, QString::number(number));
  return page;
}

// What the viewer shows of its page `number` (of a spread, when it shows two): the page, or
// the pages inside the margin with the status below.
QImage draw_view(int number, const Options& o) {
  const int first = o.spread ? 2 * number - 1 : number;
  if (o.margin == 0 && !o.spread && !o.status) return draw_page(first, o.size, o.blank_page);
  const int width = o.spread ? 2 * o.size.width() + SPREAD_GUTTER : o.size.width();
  QImage view(width + 2 * o.margin, o.size.height() + 2 * o.margin + (o.status ? STATUS_HEIGHT : 0),
              QImage::Format_RGB32);
  view.fill(MARGIN_COLOUR);
  QPainter painter(&view);
  painter.drawImage(o.margin, o.margin, draw_page(first, o.size, o.blank_page));
  if (o.spread && first + 1 <= o.pages) {
    painter.drawImage(o.margin + o.size.width() + SPREAD_GUTTER, o.margin,
                      draw_page(first + 1, o.size, o.blank_page));
  }
  if (o.status) {
    const int top = o.size.height() + 2 * o.margin;
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, top, view.width(), STATUS_HEIGHT - 6), Qt::AlignCenter,
                     QString("%1 / %2").arg(first).arg(o.pages));
    painter.fillRect(o.margin, top + STATUS_HEIGHT - 5, width, 3, QColor(150, 150, 150));
    painter.fillRect(o.margin, top + STATUS_HEIGHT - 5, width * first / o.pages, 3,
                     QColor(80, 160, 255));
  }
  return view;
}

// What a viewer shows while it draws: a white page, with a clock when asked, whose hand
// stands at `step` eighths of a turn.
QImage draw_placeholder(Placeholder kind, QSize size, int step = 0) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (kind == Placeholder::ICON || kind == Placeholder::SPINNER) {
    QPainter painter(&image);
    const int r = std::max(4, std::min(size.width(), size.height()) / 8);
    const QPoint centre(size.width() / 2, size.height() / 2);
    painter.setPen(QPen(Qt::gray, 3));
    painter.drawEllipse(centre, r, r);
    painter.drawLine(centre, centre + QPoint(0, -r * 3 / 4));
    const QPointF hand[] = {{0, -1}, {0.7, -0.7}, {1, 0},  {0.7, 0.7},
                            {0, 1},  {-0.7, 0.7}, {-1, 0}, {-0.7, -0.7}};
    painter.drawLine(centre, centre + (hand[(step + 2) % 8] * r * 0.6).toPoint());
  }
  return image;
}

// The first `band` of `bands` horizontal bands of `to` drawn over `from`.
QImage draw_bands(const QImage& from, const QImage& to, int band, int bands) {
  QImage image = from.copy();
  const int rows = to.height() * band / bands;
  QPainter(&image).drawImage(QPoint(0, 0), to, QRect(0, 0, to.width(), rows));
  return image;
}

// The page pushed `shift` pixels to the left, as at a bounce at the end of the book.
QImage draw_shifted(const QImage& page, int shift) {
  QImage image(page.size(), QImage::Format_RGB32);
  image.fill(Qt::darkGray);
  QPainter(&image).drawImage(QPoint(-shift, 0), page);
  return image;
}

// Frame `i` of `n` of a turn: `to` slides in from the right over `from`.
QImage draw_frame(const QImage& from, const QImage& to, int i, int n) {
  QImage frame = from.copy();
  const int shown = from.width() * i / (n + 1);
  QPainter painter(&frame);
  painter.drawImage(QPoint(from.width() - shown, 0), to, QRect(0, 0, shown, to.height()));
  return frame;
}

class PageView : public QWidget {
 public:
  // Called after each paint with whether the page itself was painted.
  std::function<void(bool page)> painted;

  explicit PageView(QSize size) { setFixedSize(size); }
  void show_image(QImage image, bool page) {
    _image = std::move(image);
    _page = page;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).drawImage(0, 0, _image);
    if (painted) painted(_page);
  }

 private:
  QImage _image;
  bool _page = true;
};

class Viewer : public QWidget {
 public:
  explicit Viewer(Options options) : _options(std::move(options)) {
    setWindowTitle(_options.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _view = new PageView(_page(1).size());
    layout->addWidget(_view);
    auto* next = new QPushButton("next");
    // The keys stay with the window, as in a viewer whose toolbar takes no focus.
    next->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(next);
    connect(next, &QPushButton::clicked, this, [this] { _turn(+1); });
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    move(_options.position);
    _view->show_image(_page(1), true);
    if (!_options.paint_log.isEmpty()) {
      _log.setFileName(_options.paint_log);
      _log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
      _view->painted = [this](bool page) {
        if (!_log.isOpen() || _turns == 0) return;
        const double ms = double(_since_turn.nsecsElapsed()) / 1e6;
        _log.write(
            QString::asprintf("%d %.1f %s\n", _turns, ms, page ? "page" : "transient").toUtf8());
      };
    }
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const auto key = Qt::Key(event->key());
    if (std::find(_options.ignored.begin(), _options.ignored.end(), key) !=
        _options.ignored.end()) {
      return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
      _turn(key == _options.forward ? +1 : -1);
    } else {
      QWidget::keyPressEvent(event);
    }
  }

 private:
  const QImage& _page(int number) {
    auto found = _pages.find(number);
    if (found == _pages.end()) {
      found = _pages.emplace(number, draw_view(number, _options)).first;
    }
    return found->second;
  }

  // Shows `image` `ms` after the turn, unless another turn came first.
  void _at(int ms, QImage image, bool page = false) {
    const int turn = _turns;
    QTimer::singleShot(ms, this, [this, turn, page, image = std::move(image)] {
      if (turn == _turns) _view->show_image(image, page);
    });
  }

  void _animate(int start_ms, const QImage& from, const QImage& to) {
    for (int i = 1; i <= _options.animation_frames; ++i) {
      _at(start_ms + (i - 1) * FRAME_MS, draw_frame(from, to, i, _options.animation_frames));
    }
  }

  // Shows `to` in bands from `start_ms` on over what is on the screen then, `from`.
  void _draw(int start_ms, const QImage& from, const QImage& to) {
    for (int band = 1; band < _options.bands; ++band) {
      _at(start_ms + (band - 1) * _options.band_gap_ms, draw_bands(from, to, band, _options.bands));
    }
    _at(start_ms + (_options.bands - 1) * _options.band_gap_ms, to, true);
  }

  // Three frames of a page pushed aside and let go, then the page as it was: well under the
  // settle time of a run that waits for the page.
  void _bounce() {
    const QImage& page = _page(_number);
    const int shifts[] = {12, 24, 12};
    for (int i = 0; i < 3; ++i) _at(i * FRAME_MS, draw_shifted(page, shifts[i]));
    _at(3 * FRAME_MS, page, true);
  }

  void _turn(int step) {
    const int target = _number + step;
    const int last = _options.spread ? (_options.pages + 1) / 2 : _options.pages;
    if (target > last && _options.bounce) _bounce();
    if (target < 1 || target > last) return;
    const QImage from = _page(_number);
    _number = target;
    ++_turns;
    _since_turn.start();
    const QImage& to = _page(target);
    const int frames_ms = _options.animation_frames * FRAME_MS;
    const int delay_ms =
        _options.delay_max_ms > _options.delay_ms
            ? int(QRandomGenerator::global()->bounded(_options.delay_ms, _options.delay_max_ms + 1))
            : _options.delay_ms;
    if (delay_ms > 0 && _options.placeholder != Placeholder::NONE) {
      // A viewer that shows at once that it turned, then draws.
      const QImage placeholder = draw_placeholder(_options.placeholder, from.size());
      _animate(0, from, placeholder);
      _at(frames_ms, placeholder);
      const int drawn_ms = std::max(delay_ms, frames_ms);
      if (_options.placeholder == Placeholder::SPINNER) {
        for (int ms = frames_ms + FRAME_MS, hand = 1; ms < drawn_ms; ms += FRAME_MS, ++hand) {
          _at(ms, draw_placeholder(_options.placeholder, from.size(), hand));
        }
      }
      _draw(drawn_ms, placeholder, to);
    } else {
      // A viewer that draws first and shows the old page meanwhile.
      _animate(delay_ms, from, to);
      _draw(delay_ms + frames_ms, from, to);
    }
  }

  Options _options;
  PageView* _view = nullptr;
  std::map<int, QImage> _pages;
  int _number = 1;
  int _turns = 0;
  QElapsedTimer _since_turn;
  QFile _log;
};

Qt::Key key_named(const QString& name) {
  return name.compare("Left", Qt::CaseInsensitive) == 0 ? Qt::Key_Left : Qt::Key_Right;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption title(QString("title"), "Window title.", "text", "Page Viewer");
  const QCommandLineOption pages(QString("pages"), "Pages in the book.", "n", "10");
  const QCommandLineOption size(QString("size"), "Page size.", "WxH", "320x240");
  const QCommandLineOption position(QString("position"), "Window position.", "X,Y", "620,80");
  const QCommandLineOption delay(QString("render-delay"),
                                 "Seconds to draw a page (0-2), or a range MIN-MAX to draw from "
                                 "at random at each turn.",
                                 "s", "0");
  const QCommandLineOption placeholder(
      QString("placeholder"), "Shown meanwhile: none, blank, icon, spinner.", "kind", "none");
  const QCommandLineOption animation(QString("animation"), "Frames of a turn animation.", "n", "0");
  const QCommandLineOption bands(QString("bands"), "Bands a page is drawn in.", "n", "1");
  const QCommandLineOption band_gap(QString("band-gap"), "Seconds between two bands.", "s", "0.04");
  const QCommandLineOption blank(QString("blank-page"), "A page of the book that is white.", "n",
                                 "0");
  const QCommandLineOption bounce(QString("bounce"), "Bounce at a turn past the last page.");
  const QCommandLineOption forward(QString("forward-key"), "Key to the next page: Left or Right.",
                                   "key", "Right");
  const QCommandLineOption ignore(QString("ignore-key"), "A key to ignore: Left or Right.", "key");
  const QCommandLineOption save(QString("save-book"), "Write the pages into a folder and end.",
                                "dir");
  const QCommandLineOption paints(QString("paint-log"),
                                  "Write a line per paint after a turn: turn, ms, what.", "file");
  const QCommandLineOption margin(QString("margin"),
                                  "Pixels of the window's colour around the page.", "n", "0");
  const QCommandLineOption spread(QString("spread"),
                                  "Two pages side by side; a turn moves by two.");
  const QCommandLineOption status(QString("status"),
                                  "The page number and a progress bar below the page.");
  parser.addOptions({title, pages, size, position, delay, placeholder, animation, bands, band_gap,
                     blank, bounce, forward, ignore, save, paints, margin, spread, status});
  parser.process(app);

  Options options;
  options.title = parser.value(title);
  options.pages = std::max(1, parser.value(pages).toInt());
  const QStringList wh = parser.value(size).split('x');
  if (wh.size() == 2) options.size = QSize(wh[0].toInt(), wh[1].toInt());
  const QStringList xy = parser.value(position).split(',');
  if (xy.size() == 2) options.position = QPoint(xy[0].toInt(), xy[1].toInt());
  const auto milliseconds = [](const QString& seconds) {
    return std::clamp(int(seconds.toDouble() * 1000 + 0.5), 0, 2000);
  };
  const QStringList delays = parser.value(delay).split('-');
  options.delay_ms = milliseconds(delays[0]);
  if (delays.size() == 2) options.delay_max_ms = milliseconds(delays[1]);
  const QString kind = parser.value(placeholder);
  options.placeholder = kind == "icon"      ? Placeholder::ICON
                        : kind == "spinner" ? Placeholder::SPINNER
                        : kind == "blank"   ? Placeholder::BLANK
                                            : Placeholder::NONE;
  options.animation_frames = std::clamp(parser.value(animation).toInt(), 0, 25);
  options.bands = std::clamp(parser.value(bands).toInt(), 1, 25);
  options.band_gap_ms = milliseconds(parser.value(band_gap));
  options.blank_page = parser.value(blank).toInt();
  options.bounce = parser.isSet(bounce);
  options.forward = key_named(parser.value(forward));
  for (const QString& name : parser.values(ignore)) options.ignored.push_back(key_named(name));
  options.paint_log = parser.value(paints);
  options.margin = std::clamp(parser.value(margin).toInt(), 0, 200);
  options.spread = parser.isSet(spread);
  options.status = parser.isSet(status);

  if (parser.isSet(save)) {
    const QDir folder(parser.value(save));
    QDir().mkpath(folder.path());
    for (int number = 1; number <= options.pages; ++number) {
      const QString file = folder.filePath(QString::asprintf("page_%04d.png", number));
      if (!draw_page(number, options.size, options.blank_page)
               .convertToFormat(QImage::Format_RGB888)
               .save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
      }
    }
    return 0;
  }
  Viewer viewer(options);
  viewer.show();
  return QApplication::exec();
}
