// Picture files: BMP, PNG and JPEG through Qt; PCX by our own writer.
#include "platform/kit/kit_impl.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdint>  // std::uint8_t

namespace kit {

namespace {
void put16(std::vector<std::uint8_t>& b, size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v & 0xff);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
}
// PCX run-length encoding of one plane row: runs of up to 63 bytes; a single byte of 0xC0 or
// above must be written as a run of one, since its top bits would mark a count.
void encode_row(const std::vector<std::uint8_t>& row, std::vector<std::uint8_t>& out) {
  size_t i = 0;
  while (i < row.size()) {
    std::uint8_t v = row[i];
    size_t n = 1;
    while (i + n < row.size() && row[i + n] == v && n < 63) ++n;
    if (n > 1 || v >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | n));
    out.push_back(v);
    i += n;
  }
}
}  // namespace

// 24-bit PCX, version 5: three colour planes of 8 bits, each scan line padded to an even count.
bool encode_pcx(const QImage& src, QByteArray& bytes) {
  if (src.isNull()) return false;
  QImage img = src.convertToFormat(QImage::Format_RGB888);
  const int w = img.width(), h = img.height();
  const int bpl = (w + 1) & ~1;
  std::vector<std::uint8_t> out(128, 0);
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel and plane
  put16(out, 4, 0), put16(out, 6, 0), put16(out, 8, w - 1), put16(out, 10, h - 1);
  put16(out, 12, 96), put16(out, 14, 96);
  out[65] = 3;  // planes
  put16(out, 66, bpl);
  put16(out, 68, 1);  // colour palette
  std::vector<std::uint8_t> row(bpl);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* line = img.constScanLine(y);
    for (int plane = 0; plane < 3; ++plane) {
      for (int x = 0; x < bpl; ++x) row[x] = x < w ? line[3 * x + plane] : 0;
      encode_row(row, out);
    }
  }
  bytes = QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
  return true;
}

bool encode_image(const QImage& img, const std::string& path, int jpeg_quality, QByteArray& bytes) {
  if (img.isNull()) return false;
  std::string ext;
  if (size_t dot = path.rfind('.'); dot != std::string::npos)
    for (char c : path.substr(dot + 1)) ext += static_cast<char>(std::tolower(c));
  if (ext == "pcx") return encode_pcx(img, bytes);
  const char* format = ext == "bmp" ? "BMP" : ext == "jpg" || ext == "jpeg" ? "JPEG" : "PNG";
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter w(&buffer, format);
  if (std::string(format) == "JPEG") {
    w.setQuality(std::clamp(jpeg_quality, 1, 100));
    return w.write(img.convertToFormat(QImage::Format_RGB888));
  }
  return w.write(img.convertToFormat(QImage::Format_RGB32));
}

}  // namespace kit
