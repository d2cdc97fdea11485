#pragma once

// The entry table of the image module, the shared library that holds the program's libvips
// work and is loaded on its first use: libvips and the many libraries it brings stay off the
// start of the program. Plain C types only, so that nothing of either side's C++ runtime
// (exceptions, the standard library's objects) crosses between the program and the module.

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define FOLIVEX_IMAGE_MODULE_EXPORT __declspec(dllexport)
#else
#define FOLIVEX_IMAGE_MODULE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever a field or an entry changes meaning, so that a stale module is refused. An
// entry added at the end of the table needs no new version: the table's size tells whether a
// module has it.
#define FOLIVEX_IMAGE_MODULE_VERSION 2u

// The name the table is exported under.
#define FOLIVEX_IMAGE_MODULE_ENTRY "folivex_image_module"

// An image opened by the module, released with `close`.
typedef struct FolivexImage FolivexImage;

enum FolivexImageFailureKind {
  FOLIVEX_IMAGE_OK = 0,
  // The image cannot be read: a missing or damaged file, a format libvips does not know.
  FOLIVEX_IMAGE_UNREADABLE = 1,
  // The result cannot be written or encoded.
  FOLIVEX_IMAGE_UNWRITABLE = 2,
  // Anything else: libvips does not start, memory runs out.
  FOLIVEX_IMAGE_FAILED = 3
};

// What went wrong: a kind and libvips's own text in UTF-8 (several lines, as libvips gives
// it), owned by the module and released with `release_text`.
typedef struct FolivexImageFailure {
  int kind;
  char* message;
} FolivexImageFailure;

// Bytes made by the module, released with `release_bytes`.
typedef struct FolivexImageBytes {
  unsigned char* data;
  size_t size;
} FolivexImageBytes;

// Every entry that can fail gives FOLIVEX_IMAGE_OK (0) or the failure's kind, which it also
// writes into `failure` with its text; paths are UTF-8.
typedef struct FolivexImageModule {
  uint32_t version;
  // sizeof the table as the module was built: a program refuses a table that ends before the
  // entries it knows, rather than call what lies past its end.
  uint32_t table_size;
  // Starts libvips, with its operation cache off so that a file changed on disk is never
  // served from memory. Runs before any other entry; may run again after a failure.
  int (*start)(FolivexImageFailure* failure);
  // Opens an image lazily (the header now, the pixels when used), by its name alone: "x[...]"
  // is not read as load options.
  int (*open_file)(const char* path, FolivexImage** image, FolivexImageFailure* failure);
  // The same from bytes that must outlive the image.
  int (*open_bytes)(const unsigned char* data, size_t size, FolivexImage** image,
                    FolivexImageFailure* failure);
  void (*size)(const FolivexImage* image, int* width, int* height);
  // Decodes every pixel once, as they are or (`as_rgb8` non-zero) converted to 8-bit RGB, so
  // that damage anywhere in the file shows now.
  int (*decode)(const FolivexImage* image, int as_rgb8, FolivexImageFailure* failure);
  // The image as an 8-bit RGB PNG in memory.
  int (*rgb_png)(const FolivexImage* image, FolivexImageBytes* png, FolivexImageFailure* failure);
  // Writes the image as 8-bit RGB scaled (Lanczos 3) to `width`×`height` and centred on black
  // `canvas_height` rows tall into a PNG file. A failure to decode or scale is UNREADABLE, one
  // to write the file UNWRITABLE.
  int (*save_cover)(const FolivexImage* image, int width, int height, int canvas_height,
                    const char* path, FolivexImageFailure* failure);
  void (*close)(FolivexImage* image);
  void (*release_text)(char* text);
  void (*release_bytes)(unsigned char* data);
} FolivexImageModule;

// The module's one export.
typedef const FolivexImageModule* (*FolivexImageModuleEntry)(void);
FOLIVEX_IMAGE_MODULE_EXPORT const FolivexImageModule* folivex_image_module(void);

#ifdef __cplusplus
}
#endif
