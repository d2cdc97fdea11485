#include "pdf/pdf_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/paths.h"
#include "images/module_loader.h"
#include "pdf/crc32.h"
#include "recognition/page_text.h"
#include "support/expect_throw.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/vips_images.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::rgb_pixels;
using test_support::TempFolder;
using test_support::write_bytes;

const std::string EARLIER_PDF = "%PDF-1.4 an earlier file that must survive\n";

// A patterned RGB image that no other seed or size repeats, held in memory.
vips::VImage patterned(int width, int height, int seed) {
  const Screenshot shot = test_support::patterned_screenshot(width, height, seed);
  return image_from_screenshot(shot).copy_memory();
}

void save_page(const fs::path& file, int seed) {
  save_png(patterned(6, 4, seed), file);
}

// The chunks of a PNG's bytes as (type, whole chunk including length and CRC).
std::vector<std::pair<std::string, std::string>> png_chunks(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | std::uint8_t(png[at + i]);
    chunks.emplace_back(png.substr(at + 4, 4), png.substr(at, length + 12));
    at += length + 12;
  }
  return chunks;
}

// A chunk with its length and CRC.
std::string chunk(const std::string& type, const std::string& data) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += char(std::uint8_t(data.size() >> shift));
  bytes += type + data;
  const std::string covered = type + data;
  const std::uint32_t crc =
      crc32(std::span(reinterpret_cast<const std::uint8_t*>(covered.data()), covered.size()));
  for (int shift = 24; shift >= 0; shift -= 8) bytes += char(std::uint8_t(crc >> shift));
  return bytes;
}

std::string idat_data(const fs::path& png) {
  std::string data;
  for (const auto& [type, chunk] : png_chunks(read_bytes(png))) {
    if (type == "IDAT") data += chunk.substr(8, chunk.size() - 12);
  }
  return data;
}

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// `qpdf --check`, run in this process: clean means no error and no warning.
::testing::AssertionResult passes_qpdf_check(const fs::path& pdf) {
  std::string output;
  auto logger = QPDFLogger::create();
  auto sink = std::make_shared<Pl_String>("check", nullptr, output);
  logger->setInfo(sink);
  logger->setWarn(sink);
  logger->setError(sink);
  QPDFJob job;
  job.setLogger(logger);
  try {
    job.config()->inputFile(pdf.string())->check()->checkConfiguration();
    job.run();
  } catch (const std::exception& error) {
    return ::testing::AssertionFailure() << error.what();
  }
  if (job.getExitCode() != 0) return ::testing::AssertionFailure() << output;
  return ::testing::AssertionSuccess();
}

struct PdfPage {
  std::vector<double> media_box;
  int image_count = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // the image decoded by qpdf, as 8-bit RGB
  std::string stored;                // the image stream as it is in the file
  std::string colour_space;
};

std::vector<PdfPage> read_pdf(const fs::path& file) {
  QPDF pdf;
  pdf.processFile(file.string().c_str());
  std::vector<PdfPage> pages;
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    PdfPage read;
    for (auto& number : page.getMediaBox().getArrayAsVector()) {
      read.media_box.push_back(number.getNumericValue());
    }
    const auto images = page.getImages();
    read.image_count = int(images.size());
    if (images.size() == 1) {
      QPDFObjectHandle image = images.begin()->second;
      read.width = image.getDict().getKey("/Width").getIntValueAsInt();
      read.height = image.getDict().getKey("/Height").getIntValueAsInt();
      read.colour_space = image.getDict().getKey("/ColorSpace").getName();
      const auto decoded = image.getStreamData(qpdf_dl_generalized);
      for (std::size_t i = 0; i < decoded->getSize(); ++i) {
        const std::uint8_t value = decoded->getBuffer()[i];
        read.pixels.insert(read.pixels.end(), read.colour_space == "/DeviceGray" ? 3 : 1, value);
      }
      const auto stored = image.getRawStreamData();
      read.stored.assign(reinterpret_cast<const char*>(stored->getBuffer()), stored->getSize());
    }
    pages.push_back(std::move(read));
  }
  return pages;
}

// Each page of `pdf` against the image file it came from: page size (the image's pixels at
// `dpi`), image size, pixels.
void expect_pages(const fs::path& pdf, const std::vector<fs::path>& sources, double dpi = 96) {
  ASSERT_TRUE(passes_qpdf_check(pdf));
  const std::vector<PdfPage> pages = read_pdf(pdf);
  ASSERT_EQ(pages.size(), sources.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1) + " from " + sources[i].filename().string());
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> expected = rgb_pixels(sources[i], &width, &height);
    ASSERT_EQ(pages[i].media_box.size(), 4u);
    EXPECT_EQ(pages[i].media_box[0], 0);
    EXPECT_EQ(pages[i].media_box[1], 0);
    EXPECT_NEAR(pages[i].media_box[2], width * 72 / dpi, 1e-4);
    EXPECT_NEAR(pages[i].media_box[3], height * 72 / dpi, 1e-4);
    ASSERT_EQ(pages[i].image_count, 1);
    EXPECT_EQ(pages[i].width, width);
    EXPECT_EQ(pages[i].height, height);
    EXPECT_TRUE(pages[i].pixels == expected);
  }
}

// How a test input is saved and what kind of PNG that gives.
struct InputKind {
  std::string name;
  std::function<void(const vips::VImage&, const fs::path&)> save;
  std::optional<std::array<int, 3>> ihdr;  // PNG bit depth, colour type, interlace method
  bool copied_as_is;                       // the PNG's own compressed data becomes the image stream
};

vips::VOption* png_option(const char* name, bool value) {
  return vips::VImage::option()->set(name, value);
}

const std::vector<InputKind>& input_kinds() {
  static const std::vector<InputKind> kinds = {
      {"cover.jpg",
       [](const vips::VImage& image, const fs::path& file) {
         image.jpegsave(path_to_utf8(file).c_str(), vips::VImage::option()->set("Q", 80));
       },
       std::nullopt, false},
      {"rgb8.png", [](const vips::VImage& image, const fs::path& file) { save_png(image, file); },
       std::array{8, 2, 0}, true},
      {"grey.png",
       [](const vips::VImage& image, const fs::path& file) {
         image.colourspace(VIPS_INTERPRETATION_B_W).pngsave(path_to_utf8(file).c_str());
       },
       std::array{8, 0, 0}, true},
      {"rgba.png",
       [](const vips::VImage& image, const fs::path& file) {
         image.bandjoin_const({120}).pngsave(path_to_utf8(file).c_str());
       },
       std::array{8, 6, 0}, false},
      {"palette.png",
       [](const vips::VImage& image, const fs::path& file) {
         image.pngsave(path_to_utf8(file).c_str(), png_option("palette", true));
       },
       std::array{8, 3, 0}, false},
      {"rgb16.png",
       [](const vips::VImage& image, const fs::path& file) {
         (image.cast(VIPS_FORMAT_USHORT) * 257)
             .cast(VIPS_FORMAT_USHORT)
             .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16))
             .pngsave(path_to_utf8(file).c_str());
       },
       std::array{16, 2, 0}, false},
      {"interlaced.png",
       [](const vips::VImage& image, const fs::path& file) {
         image.pngsave(path_to_utf8(file).c_str(), png_option("interlace", true));
       },
       std::array{8, 2, 1}, false},
  };
  return kinds;
}

TEST(PdfWriter, MakesOneLosslessPageOfTheImageSizePerInputCoverFirst) {
  TempFolder folder;
  std::vector<fs::path> inputs;
  for (std::size_t i = 0; i < input_kinds().size(); ++i) {
    const InputKind& kind = input_kinds()[i];
    inputs.push_back(folder / kind.name);
    // Sizes differ from page to page, odd widths included, so that a mix-up shows.
    kind.save(patterned(5 + int(i), 3 + 2 * int(i), int(i)), inputs.back());
    if (kind.ihdr) {
      const std::string png = read_bytes(inputs.back());
      ASSERT_EQ(
          (std::array<int, 3>{std::uint8_t(png[24]), std::uint8_t(png[25]), std::uint8_t(png[28])}),
          *kind.ihdr)
          << kind.name;
    }
  }
  const fs::path destination = folder / "book.pdf";
  write_bytes(destination, EARLIER_PDF);

  const std::vector<fs::path> files(inputs.begin() + 1, inputs.end());
  EXPECT_EQ(PdfWriter().write(destination, files, inputs.front()), destination);

  expect_pages(destination, inputs);
  const std::vector<PdfPage> pages = read_pdf(destination);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(input_kinds()[i].name);
    if (input_kinds()[i].copied_as_is) {
      EXPECT_TRUE(pages[i].stored == idat_data(inputs[i]));
    }
    // Only a grey PNG's own data stays grey; everything decoded becomes RGB.
    EXPECT_EQ(pages[i].colour_space,
              input_kinds()[i].name == "grey.png" ? "/DeviceGray" : "/DeviceRGB");
  }
  std::vector<std::string> names;
  for (const InputKind& kind : input_kinds()) names.push_back(kind.name);
  names.push_back("book.pdf");
  EXPECT_EQ(folder_entries(folder.path()), sorted(names));
}

// Pages that are plain 8-bit PNGs, as a run saves them, are copied without the image module:
// a run without a cover never loads it. ctest runs each test in a process of its own.
TEST(PdfWriter, CopiesPlainPagesWithoutLoadingTheImageModule) {
  if (image_module_loaded()) GTEST_SKIP() << "an earlier test of this process loaded it";
  TempFolder folder;
  save_page(folder / "cap_0001.png", 1);
  save_page(folder / "cap_0002.png", 2);
  const std::vector<fs::path> pages{folder / "cap_0001.png", folder / "cap_0002.png"};
  ASSERT_TRUE(PdfWriter().write(folder / "book.pdf", pages, std::nullopt));
  expect_pages(folder / "book.pdf", pages);
  EXPECT_FALSE(image_module_loaded());
}

// A PDF reader showing a page at the screen's density shows exactly the image's pixels, no
// more, no less: the page has the size the image had on the screen. (Cairo draws an image at
// scale 1 as it is; poppler's own rasteriser smooths it.)
TEST(PdfWriter, PagesRenderAtTheScreensDensityAsTheImagesPixels) {
  for (const double dpi : {72.0, 96.0, 144.0}) {
    SCOPED_TRACE(dpi);
    TempFolder folder;
    save_png(patterned(7, 5, 1), folder / "a.png");
    patterned(4, 9, 2).jpegsave(path_to_utf8(folder / "b.jpg").c_str());
    patterned(3, 3, 3)
        .colourspace(VIPS_INTERPRETATION_B_W)
        .pngsave(path_to_utf8(folder / "c.png").c_str());
    const std::vector<fs::path> inputs{folder / "a.png", folder / "b.jpg", folder / "c.png"};
    ASSERT_TRUE(PdfWriter().write(folder / "out.pdf", inputs, std::nullopt, nullptr, dpi));

    expect_pages(folder / "out.pdf", inputs, dpi);
    const std::string command = "pdftocairo -r " + std::to_string(int(dpi)) + " -png '" +
                                (folder / "out.pdf").string() + "' '" +
                                (folder / "shown").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      EXPECT_TRUE(rgb_pixels(folder / ("shown-" + std::to_string(i + 1) + ".png")) ==
                  rgb_pixels(inputs[i]))
          << inputs[i];
    }
  }
}

struct CoverCase {
  std::string name;
  std::optional<std::string> cover;
  std::vector<std::string> files;
  std::vector<std::string> pages;
};

void PrintTo(const CoverCase& c, std::ostream* out) {
  *out << c.name;
}

class CoverAndFiles : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoverAndFiles, GiveThePagesInOrder) {
  const CoverCase& c = GetParam();
  TempFolder folder;
  for (int seed = 0; const char* name : {"a.png", "b.png", "c.png"})
    save_page(folder / name, ++seed);
  std::optional<fs::path> cover;
  if (c.cover) cover = c.cover->empty() ? fs::path() : folder / *c.cover;
  std::vector<fs::path> files;
  for (const auto& name : c.files) files.push_back(folder / name);
  write_bytes(folder / "out.pdf", EARLIER_PDF);

  EXPECT_EQ(PdfWriter().write(folder / "out.pdf", files, cover), folder / "out.pdf");

  std::vector<fs::path> pages;
  for (const auto& name : c.pages) pages.push_back(folder / name);
  expect_pages(folder / "out.pdf", pages);
  EXPECT_EQ(folder_entries(folder.path()),
            (std::vector<std::string>{"a.png", "b.png", "c.png", "out.pdf"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoverAndFiles,
    ::testing::Values(
        CoverCase{"CoverAlone", "c.png", {}, {"c.png"}},
        CoverCase{"EmptyCoverPath", "", {"b.png", "a.png"}, {"b.png", "a.png"}},
        CoverCase{"NoCover", std::nullopt, {"a.png", "b.png"}, {"a.png", "b.png"}},
        CoverCase{"CoverThenFiles", "c.png", {"b.png", "a.png"}, {"c.png", "b.png", "a.png"}},
        CoverCase{"SameFileTwice", std::nullopt, {"a.png", "a.png"}, {"a.png", "a.png"}}),
    [](const auto& test) { return test.param.name; });

TEST(BuildPdf, WritesCapOutputInTheFolderFromNamesThere) {
  TempFolder folder;
  for (int seed = 0; const char* name : {"a.png", "b.png", "c.png"})
    save_page(folder / name, ++seed);

  EXPECT_EQ(build_pdf(folder.path(), {"b.png", "a.png"}, folder / "c.png"),
            folder / "cap_output.pdf");

  expect_pages(folder / "cap_output.pdf", {folder / "c.png", folder / "b.png", folder / "a.png"});
}

TEST(PdfWriter, RefusesToWriteWithoutImagesAndCreatesNothing) {
  for (const std::optional<fs::path>& cover :
       {std::optional<fs::path>(), std::optional(fs::path())}) {
    TempFolder folder;
    EXPECT_THROW_MSG(PdfWriter().write(folder / "out.pdf", {}, cover), InvalidValueError,
                     "PDFにする画像がありません");
    EXPECT_TRUE(folder_entries(folder.path()).empty());
  }
}

// An input that spoils the run, placed between two good pages.
struct BadInput {
  std::string name;
  std::function<void(const fs::path&)> make;  // writes the file as "bad" in the folder
  std::string reason;                         // what the message says after the file's name
};

std::string good_png_bytes(int channels = 3) {
  TempFolder folder;
  const vips::VImage image = patterned(40, 30, 5);
  save_png(channels == 3 ? image : image.colourspace(VIPS_INTERPRETATION_B_W), folder / "x.png");
  return read_bytes(folder / "x.png");
}

// An RGB PNG of noise, which compresses to about its own size: width × height × 3 bytes of data,
// several of the writer's read blocks for a few hundred pixels a side.
std::string noise_png_bytes(int width, int height) {
  std::vector<unsigned char> noise(std::size_t(width) * height * 3);
  std::uint32_t state = 1;
  for (unsigned char& byte : noise) byte = (state = state * 1664525 + 1013904223) >> 24;
  TempFolder folder;
  save_png(vips::VImage::new_from_memory(noise.data(), noise.size(), width, height, 3,
                                         VIPS_FORMAT_UCHAR),
           folder / "noise.png");
  return read_bytes(folder / "noise.png");
}

// A good PNG's chunks as (type, data), changed by `change`, then written with valid CRCs: damage
// that only the chunks' meaning can show.
std::string changed_png(
    const std::function<void(std::vector<std::pair<std::string, std::string>>&)>& change) {
  std::vector<std::pair<std::string, std::string>> chunks;
  for (const auto& [type, whole] : png_chunks(good_png_bytes())) {
    chunks.emplace_back(type, whole.substr(8, whole.size() - 12));
  }
  change(chunks);
  std::string png = good_png_bytes().substr(0, 8);
  for (const auto& [type, data] : chunks) png += chunk(type, data);
  return png;
}

std::string png_without(const std::string& dropped) {
  return changed_png([&](auto& chunks) {
    std::erase_if(chunks, [&](const auto& c) { return c.first == dropped; });
  });
}

// Width and height as IHDR holds them.
std::string size_field(std::uint32_t width, std::uint32_t height) {
  std::string bytes;
  for (const std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char(std::uint8_t(value >> shift));
  }
  return bytes;
}

// The same length, one byte different: what a bad sector or a careless edit leaves.
std::string with_byte_flipped(std::string bytes, std::size_t at) {
  bytes[at] = char(bytes[at] ^ 0x5a);
  return bytes;
}

std::size_t idat_middle(const std::string& png) {
  std::size_t at = 8;
  for (const auto& [type, whole] : png_chunks(png)) {
    if (type == "IDAT") return at + 8 + (whole.size() - 12) / 2;
    at += whole.size();
  }
  return 0;
}

void PrintTo(const BadInput& c, std::ostream* out) {
  *out << c.name;
}

const char* const CUT_OFF = "PNGファイルが途中で切れています";

std::vector<BadInput> bad_inputs() {
  return {
      BadInput{"Missing", [](const fs::path&) {}, "ファイルがありません"},
      BadInput{"AFolder", [](const fs::path& file) { fs::create_directory(file); },
               "ファイルではありません"},
      BadInput{"NotAnImage", [](const fs::path& file) { write_bytes(file, "plain text\n"); }, ""},
      BadInput{"PngCutInItsPixelData",
               [](const fs::path& file) {
                 const std::string png = good_png_bytes();
                 write_bytes(file, png.substr(0, png.size() / 2));
               },
               CUT_OFF},
      BadInput{"PngCutInItsLastChunk",
               [](const fs::path& file) {
                 const std::string png = good_png_bytes();
                 write_bytes(file, png.substr(0, png.size() - 2));
               },
               CUT_OFF},
      BadInput{"PngWithoutIend",
               [](const fs::path& file) { write_bytes(file, png_without("IEND")); }, CUT_OFF},
      BadInput{"PngWithoutIdat",
               [](const fs::path& file) { write_bytes(file, png_without("IDAT")); },
               "PNGファイルに画像データがありません"},
      BadInput{"PngSignatureOnly",
               [](const fs::path& file) { write_bytes(file, good_png_bytes().substr(0, 8)); },
               CUT_OFF},
      BadInput{"PngWithAByteOfItsPixelDataChanged",
               [](const fs::path& file) {
                 const std::string png = good_png_bytes();
                 write_bytes(file, with_byte_flipped(png, idat_middle(png)));
               },
               "PNGファイルが壊れています（チャンク IDAT のCRCが一致しません）"},
      BadInput{"GreyPngWithAByteOfItsPixelDataChanged",
               [](const fs::path& file) {
                 const std::string png = good_png_bytes(1);
                 write_bytes(file, with_byte_flipped(png, idat_middle(png)));
               },
               "PNGファイルが壊れています（チャンク IDAT のCRCが一致しません）"},
      BadInput{"PngWithAByteChangedFarIntoItsPixelData",
               [](const fs::path& file) {
                 const std::string png = noise_png_bytes(300, 300);
                 write_bytes(file, with_byte_flipped(png, png.size() - 1000));
               },
               "PNGファイルが壊れています（チャンク IDAT のCRCが一致しません）"},
      BadInput{
          "PngWithItsHeaderChanged",
          [](const fs::path& file) { write_bytes(file, with_byte_flipped(good_png_bytes(), 19)); },
          "PNGファイルが壊れています（チャンク IHDR のCRCが一致しません）"},
      BadInput{"PngClaimingMorePixelsThanItsDataCanHold",
               [](const fs::path& file) {
                 write_bytes(file, changed_png([](auto& chunks) {
                               chunks[0].second.replace(0, 8, size_field(4000, 4000));
                             }));
               },
               "PNGファイルが壊れています（4000×4000ピクセルには画像データが小さすぎます）"},
      BadInput{
          "PngOf100000By100000PixelsIn13Bytes",
          [](const fs::path& file) {
            write_bytes(
                file, changed_png([](auto& chunks) {
                  chunks[0].second.replace(0, 8, size_field(100000, 100000));
                  std::erase_if(chunks, [](const auto& c) { return c.first == "IDAT"; });
                  chunks.insert(
                      chunks.end() - 1,
                      {"IDAT",
                       std::string("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01\x00\x01", 13)});
                }));
          },
          "100000×100000ピクセルの画像はPDFのページにするには大きすぎます"},
      BadInput{"PngWiderThanAPdfPage",
               [](const fs::path& file) {
                 save_png(vips::VImage::black(19300, 2, vips::VImage::option()->set("bands", 3)),
                          file);
               },
               "19300×2ピクセルの画像はPDFのページにするには大きすぎます"},
      BadInput{"PngWithABadZlibHeader",
               [](const fs::path& file) {
                 write_bytes(file, changed_png([](auto& chunks) {
                               for (auto& [type, data] : chunks) {
                                 if (type == "IDAT") data[0] = char(0x79);
                               }
                             }));
               },
               "PNGファイルが壊れています（圧縮データの先頭が不正です）"},
      BadInput{"PngWithItsPixelDataApart",
               [](const fs::path& file) {
                 write_bytes(file, changed_png([](auto& chunks) {
                               const auto idat =
                                   std::find_if(chunks.begin(), chunks.end(),
                                                [](const auto& c) { return c.first == "IDAT"; });
                               const std::string data = idat->second;
                               idat->second = data.substr(0, 10);
                               chunks.insert(idat + 1, {{"tEXt", std::string("Comment\0x", 9)},
                                                        {"IDAT", data.substr(10)}});
                             }));
               },
               "PNGファイルが壊れています（IDATチャンクが連続していません）"},
      BadInput{"JpegCutInItsPixelData",
               [](const fs::path& file) {
                 TempFolder scratch;
                 patterned(40, 30, 5).jpegsave(path_to_utf8(scratch / "x.jpg").c_str());
                 const std::string jpeg = read_bytes(scratch / "x.jpg");
                 write_bytes(file, jpeg.substr(0, jpeg.size() * 2 / 3));
               },
               ""},
  };
}

class BadInputs : public ::testing::TestWithParam<BadInput> {};

// Found while the PDF is written, after the page before it went into the temporary file.
TEST_P(BadInputs, FailNamingTheInputAndLeaveTheEarlierPdfAndNoTemporaryFile) {
  TempFolder folder;
  save_page(folder / "a.png", 1);
  save_page(folder / "c.png", 3);
  GetParam().make(folder / "bad");
  const std::vector<std::string> before = folder_entries(folder.path());
  write_bytes(folder / "out.pdf", EARLIER_PDF);

  EXPECT_THAT(
      test_support::thrown_message<FileSystemError>([&] {
        PdfWriter().write(folder / "out.pdf", {folder / "a.png", folder / "bad", folder / "c.png"});
      }),
      ::testing::Optional(
          ::testing::HasSubstr((folder / "bad").string() + ": " + GetParam().reason)));

  EXPECT_EQ(read_bytes(folder / "out.pdf"), EARLIER_PDF);
  std::vector<std::string> expected = before;
  expected.push_back("out.pdf");
  EXPECT_EQ(folder_entries(folder.path()), sorted(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputs, ::testing::ValuesIn(bad_inputs()),
                         [](const auto& test) { return test.param.name; });

TEST(PdfWriter, CancelledBeforeTheCallOpensNoInputAndCreatesNothing) {
  TempFolder folder;
  write_bytes(folder / "out.pdf", EARLIER_PDF);
  CancelSignal cancel;
  cancel.set();

  // The inputs do not exist: opening one would fail.
  EXPECT_EQ(
      PdfWriter().write(folder / "out.pdf", {folder / "missing.png"}, folder / "gone.png", &cancel),
      std::nullopt);

  EXPECT_EQ(read_bytes(folder / "out.pdf"), EARLIER_PDF);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"out.pdf"});
}

// Sets the signal at the one point a cancel during writing is seen: after the complete PDF is
// in the temporary file. Setting it from another thread could not be timed reliably.
class CancelOnceWritten : public PdfWriter {
 public:
  CancelSignal cancel;
  fs::path temp;
  bool temp_was_complete = false;

 protected:
  void on_written(const fs::path& file) override {
    temp = file;
    temp_was_complete = passes_qpdf_check(file) && read_pdf(file).size() == 2;
    cancel.set();
  }
};

TEST(PdfWriter, CancelledWhileWritingKeepsTheEarlierPdfAndRemovesTheTemporaryFile) {
  TempFolder folder;
  save_page(folder / "a.png", 1);
  save_page(folder / "b.png", 2);
  write_bytes(folder / "out.pdf", EARLIER_PDF);
  CancelOnceWritten writer;

  EXPECT_EQ(writer.write(folder / "out.pdf", {folder / "a.png", folder / "b.png"}, std::nullopt,
                         &writer.cancel),
            std::nullopt);

  EXPECT_TRUE(writer.temp_was_complete);
  EXPECT_EQ(writer.temp.parent_path(), folder.path());
  EXPECT_EQ(writer.temp.extension(), ".pdf");
  EXPECT_EQ(read_bytes(folder / "out.pdf"), EARLIER_PDF);
  EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"a.png", "b.png", "out.pdf"}));
}

TEST(PdfWriter, DestinationThatCannotBeWrittenFailsAndLeavesNoTemporaryFile) {
  struct Case {
    std::string name;
    fs::path destination;  // relative to the folder
    bool folder_at_destination;
  };
  for (const Case& c : {Case{"folder missing", "missing/out.pdf", false},
                        Case{"a folder in the way", "out.pdf", true}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    save_page(folder / "a.png", 1);
    if (c.folder_at_destination) fs::create_directory(folder / "out.pdf");

    EXPECT_THROW(PdfWriter().write(folder.path() / c.destination, {folder / "a.png"}),
                 FileSystemError);

    // The folder in the way is still there and empty; nothing else was added.
    std::vector<std::string> expected{"a.png"};
    if (c.folder_at_destination) {
      expected.push_back("out.pdf");
      EXPECT_TRUE(fs::is_empty(folder / "out.pdf"));
    }
    EXPECT_EQ(folder_entries(folder.path()), expected);
  }
}

// Pages many times the size of the writer's read blocks, their data in one chunk or in chunks
// of any size, starting far into the file.
TEST(PdfWriter, CopiesLargePagesWhateverTheirChunks) {
  TempFolder folder;
  const std::string png = noise_png_bytes(300, 300);
  write_bytes(folder / "one.png", png);
  const std::string data = idat_data(folder / "one.png");
  std::string split = png.substr(0, 33);  // the signature and IHDR
  split += chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(200'000, 'x'));
  for (std::size_t at = 0, size = 1; at < data.size(); at += size, size = size * 7 + 3) {
    split += chunk("IDAT", data.substr(at, size));
  }
  split += chunk("IEND", "");
  write_bytes(folder / "split.png", split);
  const std::vector<fs::path> pages{folder / "one.png", folder / "split.png"};

  ASSERT_TRUE(PdfWriter().write(folder / "out.pdf", pages));

  expect_pages(folder / "out.pdf", pages);
  for (const PdfPage& page : read_pdf(folder / "out.pdf")) EXPECT_TRUE(page.stored == data);
}

// A page's text: one horizontal line of words, each `box` wide, from the left edge.
PageText line_of(std::vector<std::string> words, int image_width, int image_height) {
  PageText text{image_width, image_height, {}};
  TextLine line;
  for (int left = 10; std::string & word : words) {
    const int right = left + 12 * int(word.size());
    line.words.push_back(TextWord{std::move(word), PixelBox{left, 20, right, 40}});
    left = right + 8;
  }
  line.box = PixelBox{10, 20, line.words.back().box.right, 40};
  line.baseline = 37;
  text.blocks.push_back(TextBlock{{line}, false});
  return text;
}

// What poppler extracts from page `page` (1-based), without the closing line feeds and form
// feed.
std::string page_text_of(const fs::path& pdf, int page) {
  const fs::path out = pdf.parent_path() / "page.txt";
  const std::string command = "pdftotext -f " + std::to_string(page) + " -l " +
                              std::to_string(page) + " '" + pdf.string() + "' '" + out.string() +
                              "'";
  if (std::system(command.c_str()) != 0) return "(" + command + " failed)";
  std::string text = read_bytes(out);
  fs::remove(out);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
  return text;
}

// Each page's /Font resources, as the objects they name ("" for a page without).
std::vector<std::string> font_resources(const fs::path& file) {
  QPDF pdf;
  pdf.processFile(file.string().c_str());
  std::vector<std::string> fonts;
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    fonts.push_back(resources.hasKey("/Font") ? resources.getKey("/Font").unparse() : "");
  }
  return fonts;
}

// The source is asked for every page once, in order, the cover being page 0; a page for which it
// gives nothing or no words stays a picture; the fonts are written once after the pages, with
// the codes of characters beyond the BMP that all pages share.
TEST(PdfWriter, LaysEachPagesTextOverItsImage) {
  TempFolder folder;
  std::vector<fs::path> inputs;
  for (int i = 0; i < 4; ++i) {
    inputs.push_back(folder / ("p" + std::to_string(i) + ".png"));
    save_png(patterned(200, 60, i), inputs.back());
  }
  std::vector<std::size_t> asked;
  const PageTextSource text = [&](std::size_t index) -> std::optional<PageText> {
    asked.push_back(index);
    if (index == 1) return line_of({"Folivex", "𩸽"}, 200, 60);
    if (index == 2) return PageText{200, 60, {}};
    if (index == 3) return line_of({"search", "𠮟𩸽"}, 200, 60);
    return std::nullopt;
  };

  ASSERT_TRUE(PdfWriter().write(folder / "out.pdf", {inputs.begin() + 1, inputs.end()}, inputs[0],
                                nullptr, 96, text));

  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2, 3}));
  expect_pages(folder / "out.pdf", inputs);
  // Pages 3 to 14 are the four pages' objects, the fonts follow from 15.
  const std::vector<std::string> fonts = font_resources(folder / "out.pdf");
  ASSERT_EQ(fonts.size(), 4u);
  EXPECT_THAT(fonts[1], ::testing::StartsWith("<< /FH 15 0 R "));
  EXPECT_EQ(fonts, (std::vector<std::string>{"", fonts[1], "", fonts[1]}));
  EXPECT_EQ(page_text_of(folder / "out.pdf", 1), "");
  EXPECT_EQ(page_text_of(folder / "out.pdf", 2), "Folivex 𩸽");
  EXPECT_EQ(page_text_of(folder / "out.pdf", 3), "");
  EXPECT_EQ(page_text_of(folder / "out.pdf", 4), "search 𠮟𩸽");
}

TEST(PdfWriter, ASourceWithoutTextGivesTheSamePdfAsNoSource) {
  TempFolder folder;
  save_page(folder / "a.png", 1);
  save_page(folder / "b.png", 2);
  const std::vector<fs::path> pages{folder / "a.png", folder / "b.png"};
  ASSERT_TRUE(PdfWriter().write(folder / "plain.pdf", pages));
  ASSERT_TRUE(
      PdfWriter().write(folder / "empty.pdf", pages, std::nullopt, nullptr, 96, [](std::size_t) {
        return PageText{6, 4, {}};
      }));
  ASSERT_TRUE(PdfWriter().write(folder / "none.pdf", pages, std::nullopt, nullptr, 96,
                                [](std::size_t) { return std::nullopt; }));

  EXPECT_EQ(read_bytes(folder / "empty.pdf"), read_bytes(folder / "plain.pdf"));
  EXPECT_EQ(read_bytes(folder / "none.pdf"), read_bytes(folder / "plain.pdf"));
}

// The cross-reference table holds an object's offset in ten digits; a PDF whose objects would
// start past what the writer allows is refused like a failed write. The limit is lowered here
// to a few pages' bytes instead of writing 10 GB.
TEST(PdfWriter, RefusesAPdfWhoseObjectsStartPastTheLargestOffset) {
  TempFolder folder;
  save_page(folder / "a.png", 1);
  save_page(folder / "b.png", 2);
  const std::vector<fs::path> pages{folder / "a.png", folder / "b.png"};
  ASSERT_TRUE(PdfWriter().write(folder / "full.pdf", pages));
  // Object 8, the second page's content stream, starts last.
  const std::uint64_t last_object = read_bytes(folder / "full.pdf").find("\n8 0 obj\n") + 1;
  write_bytes(folder / "out.pdf", EARLIER_PDF);

  EXPECT_EQ(PdfWriter(last_object).write(folder / "out.pdf", pages), folder / "out.pdf");
  EXPECT_EQ(read_bytes(folder / "out.pdf"), read_bytes(folder / "full.pdf"));

  write_bytes(folder / "out.pdf", EARLIER_PDF);
  try {
    PdfWriter(last_object - 1).write(folder / "out.pdf", pages);
    ADD_FAILURE() << "no error";
  } catch (const FileSystemError& error) {
    EXPECT_EQ(std::string(error.what()), "PDFを書き込めません: " + (folder / "out.pdf").string() +
                                             ": PDFが大きすぎます（" +
                                             std::to_string(last_object - 1) + "バイトまで）");
  }
  EXPECT_EQ(read_bytes(folder / "out.pdf"), EARLIER_PDF);
  EXPECT_EQ(folder_entries(folder.path()),
            (std::vector<std::string>{"a.png", "b.png", "full.pdf", "out.pdf"}));
}

}  // namespace
}  // namespace folivex
