/*
 * Unpacks one embedded Brotli stream into a buffer of its recorded size.
 */
#include "assets/decode.h"

#include <brotli/decode.h>

namespace veko::shell::assets {

std::optional<std::string> decode(const EmbeddedFile& file) {
  std::string out(file.decoded_size, '\0');
  std::size_t size = out.size();
  auto r = BrotliDecoderDecompress(file.size, file.data, &size, reinterpret_cast<uint8_t*>(out.data()));
  // size went in as the buffer's capacity and came back as the bytes written, so short output is
  // refused too.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || size != file.decoded_size) return std::nullopt;
  return out;
}

}  // namespace veko::shell::assets
