/*
 * Renders a full turn of the model into numbered picture files and joins them into movie.gif or
 * movie.mp4, then writes and opens an HTML page for the result. movie() runs the steps in order:
 * clear old frames, ask for the size, draw and save, remove old results, build the movie, show it.
 * The steps share no picture data in memory: the builders find the frames by file name, so the
 * names from frame(), gif_list() and the ffmpeg pattern must agree.
 */
#include "vixo/movie.h"

#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "vixo/hardcopy.h"
#include "vixo/records.h"
#include "vixo/scene.h"

#include <fstream>
#include <memory>
#include <vector>

namespace vixo {

namespace {

std::string frame(int n, std::string_view ext) {
  return "MV" + two_digits(n) + "." + std::string(ext);
}

// The frames MV01..MV72 of every kind; nothing else of the folder is touched.
void delete_frames() {
  for (int n = 1; n <= movie_frames; ++n)
    for (const char* ext : {"png", "jpg", "gif"}) host::remove(frame(n, ext));
}

std::string i4(int v) { return textio::fmt("(I4)", {v}); }

// The GIF from the PNG frames, in the order of GIF.LST.
bool write_gif() {
  std::vector<std::string> frames;
  std::ifstream in(host::resolve("GIF.LST"), std::ios::binary);
  textio::Reader reader(in);
  std::string record;
  // Only the two digits of a record are used: "mv07.gif" gives "MV07.png", so the list sets the
  // order while the pictures come from the PNG files. Records shorter than four characters are
  // passed over.
  while (in && reader.line(record) == textio::Rd::Ok)
    if (record.size() >= 4) frames.push_back("MV" + record.substr(2, 2) + ".png");
  std::string problem;
  if (kit::write_animated_gif(frames, "movie.gif", 10, &problem)) return true;
  show_message({"movie.gif was not written: " + problem + ".", "The frames are kept."});
  return false;
}

bool write_mp4() {
  const std::string bin = std::string(1, vstart.drive) + ":\\vurnel\\bin\\ffmpeg";
  const host::EngineLookup found = host::find_engine({bin}, "ffmpeg", {"ffmpeg"});
  if (found.command.empty()) {
    show_message({host::engine_missing("ffmpeg", found), "The frames are kept; no movie is made."});
    return false;
  }
  std::vector<std::string> argv = found.command;
  // The rate stands before -i and so applies to the input: 72 frames at 10 a second play for 7.2
  // seconds.
  for (const char* a : {"-nostdin", "-loglevel", "error", "-f", "image2", "-r", "10", "-i",
                        "MV%02d.jpg", "-b", "600k", "movie.mp4"})
    argv.emplace_back(a);
  kit::the().run(argv, {});
  // Success is judged by the file alone, which is why movie() removes an older movie.mp4 first.
  if (host::size("movie.mp4") > 0) return true;
  show_message({"ffmpeg wrote no movie.mp4.", "The frames are kept."});
  return false;
}

}  // namespace

std::string gif_list() {
  std::string list;
  for (int n = 1; n <= movie_frames; ++n) list += "mv" + two_digits(n) + ".gif\n";
  return list;
}

std::string movie_html(bool mp4, int w, int h) {
  std::string line;
  if (mp4) {
    line =
        R"(<p><video width="    " height="    " controls><source src="movie.mp4" type="video/mp4" ></video>)";
    // The offsets 17 and 31 are the first of the four blanks in width and height. Changing the
    // text before them, or the four-character width of i4, shifts them.
    line.replace(17, 4, i4(w));
    line.replace(31, 4, i4(h));
    line.resize(static_cast<size_t>(textio::trimmed_length(line)));
  } else {
    line = R"(<p><img border="0" src="movie.gif"width=")" + i4(w) + R"("height=")" + i4(h) +
           R"("></p>)";
  }
  return "<html>\n<head>\n<title>movie</title></head>\n<body>\n" + line + "\n</body></html>\n";
}

void movie() {
  kit::Kit& k = kit::the();
  delete_frames();
  k.status(2, "Wait for Movie");
  // The choice used when the size dialog cannot be loaded.
  int choice = 2;
  if (std::unique_ptr<kit::Dialog> sizes = k.load_dialog(movie_size_dialog)) {
    sizes->show(kit::Dialog::Show::Modal);
    choice = sizes->get_radio(1001);
  }
  const PictureSize size = movie_size(choice);
  const bool mp4 = vview.mp4 == 1;

  bool drawn = true;
  for (int n = 1; n <= movie_frames && drawn; ++n) {
    k.status(1, "mv" + two_digits(n));
    // The turn is set again for each frame because the loop stops it (axis 0) before going back to
    // the window. 72 steps of 5 degrees make 360.
    vview.axis = 2;
    vview.sign = 1.0f;
    vview.step = 5.0f;
    const kit::Target bitmap = draw_into_bitmap(size);
    drawn = bitmap != 0 && k.save_image(frame(n, "png")) && k.save_image(frame(n, "jpg"), 75);
    if (bitmap != 0 && !drawn)
      show_message("The frame " + frame(n, "png") + " could not be written.");
    vview.axis = 0;
    back_to_window(bitmap);
  }
  k.status(1, vstart.job);
  k.status(2, std::string(1, vstart.digit));
  if (!drawn) return;
  host::replace_file("GIF.LST", gif_list());
  host::remove("movie.gif");
  host::remove("movie.mp4");

  // On failure the frames and GIF.LST stay in the folder and no page is written. After an MP4 the
  // frames also stay, until the next call of movie() deletes them.
  if (!(mp4 ? write_mp4() : write_gif())) return;
  host::replace_file("movie.html", movie_html(mp4, size.w, size.h));
  if (mp4) show_with("html_viewer", "movie.mp4");
  show_with("html_viewer", "movie.html");
  if (!mp4) {
    host::remove("GIF.LST");
    delete_frames();
  }
}

}  // namespace vixo
