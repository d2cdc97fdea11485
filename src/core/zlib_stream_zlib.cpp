#include <zlib.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "core/zlib_stream.h"

namespace folivex {
namespace {

// zlib's level 3 is about as fast as libdeflate's level 5, with files some 10 % larger.
constexpr int LEVEL = 3;
// zlib counts in uInt: feed and drain it at most 1 GiB at a time.
constexpr std::size_t MAX_STEP = std::size_t(1) << 30;

}  // namespace

std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> bytes) {
  z_stream stream{};
  if (deflateInit(&stream, LEVEL) != Z_OK) throw std::bad_alloc();
  std::vector<std::uint8_t> out(bytes.size() / 4 + 1024);
  std::size_t in_at = 0;
  std::size_t out_at = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (out_at == out.size()) out.resize(out.size() * 2);
    const std::size_t in_step = std::min(MAX_STEP, bytes.size() - in_at);
    const std::size_t out_step = std::min(MAX_STEP, out.size() - out_at);
    stream.next_in = const_cast<Bytef*>(bytes.data() + in_at);
    stream.avail_in = static_cast<uInt>(in_step);
    stream.next_out = out.data() + out_at;
    stream.avail_out = static_cast<uInt>(out_step);
    status = deflate(&stream, in_at + in_step == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
    in_at += in_step - stream.avail_in;
    out_at += out_step - stream.avail_out;
    if (status == Z_STREAM_ERROR) {
      deflateEnd(&stream);
      throw std::runtime_error("zlib failed");
    }
  }
  deflateEnd(&stream);
  out.resize(out_at);
  return out;
}

}  // namespace folivex
