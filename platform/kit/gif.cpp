// Animated GIF files: each frame reduced to a 256-colour palette by Qt with diffusion dithering,
// LZW-coded by giflib, the whole looping forever through the NETSCAPE2.0 block.
#include "platform/kit/kit.h"

#include <QImage>

#include <gif_lib.h>
#include <string>

namespace kit {

namespace {

// The smallest power of two, at least 2, that holds n colours (a GIF palette's size).
int palette_size(int n) {
  int size = 2;
  while (size < n) size *= 2;
  return size;
}

bool put_loop_block(GifFileType* gif) {
  static const char application[] = "NETSCAPE2.0";
  const unsigned char loop[3] = {1, 0, 0};  // sub-block 1, loop count 0: for ever
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, application) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool put_frame(GifFileType* gif, const QImage& frame, int delay) {
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = delay;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType control[4];
  EGifGCBToExtension(&gcb, control);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK) return false;

  const QList<QRgb> table = frame.colorTable();
  ColorMapObject* map = GifMakeMapObject(palette_size(static_cast<int>(table.size())), nullptr);
  if (map == nullptr) return false;
  for (int i = 0; i < map->ColorCount; ++i) {
    const QRgb c = i < table.size() ? table[i] : 0;
    map->Colors[i] = {static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                      static_cast<GifByteType>(qBlue(c))};
  }
  bool ok = EGifPutImageDesc(gif, 0, 0, frame.width(), frame.height(), false, map) == GIF_OK;
  GifFreeMapObject(map);
  for (int y = 0; ok && y < frame.height(); ++y) {
    // giflib takes a non-const line but only reads it.
    auto* line = const_cast<GifPixelType*>(frame.constScanLine(y));
    ok = EGifPutLine(gif, line, frame.width()) == GIF_OK;
  }
  return ok;
}

// giflib's output into a string; the file is then written like every other output.
int append_bytes(GifFileType* gif, const GifByteType* bytes, int n) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
  return n;
}

}  // namespace

bool write_animated_gif(const std::vector<std::string>& frames, std::string_view out, int delay,
                        std::string* problem) {
  auto fail = [&](std::string why) {
    if (problem) *problem = std::move(why);
    return false;
  };
  if (frames.empty()) return fail("no frames");
  std::string bytes;
  int error = 0;
  GifFileType* gif = nullptr;
  QSize size;
  bool ok = true;
  std::string why;
  for (const std::string& name : frames) {
    QImage picture(QString::fromStdString(host::resolve(name)));
    if (picture.isNull()) {
      ok = false, why = "the frame " + name + " cannot be read";
      break;
    }
    if (gif == nullptr) {
      size = picture.size();
      gif = EGifOpen(&bytes, append_bytes, &error);
      if (gif == nullptr) return fail("the GIF coder cannot start");
      EGifSetGifVersion(gif, true);
      if (EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, nullptr) != GIF_OK ||
          !put_loop_block(gif)) {
        ok = false, why = "the GIF coder failed";
        break;
      }
    }
    if (picture.size() != size) picture = picture.scaled(size);
    const QImage indexed = picture.convertToFormat(QImage::Format_RGB32)
                               .convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    if (!put_frame(gif, indexed, delay)) {
      ok = false, why = "the GIF coder failed";
      break;
    }
  }
  if (gif != nullptr && EGifCloseFile(gif, &error) != GIF_OK && ok)
    ok = false, why = "the GIF coder failed";
  if (!ok) return fail(why);
  // Through a temporary file renamed over `out`, with the mode of every other file written.
  std::string reason;
  if (!host::replace_file(out, bytes, reason)) return fail(reason);
  return true;
}

}  // namespace kit
