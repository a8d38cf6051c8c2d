// Hard copies and movies drawn through EGL in this process and chosen from the viewer's menu:
// the files they leave, read back with ImageMagick and ffprobe, and what a missing ffmpeg or an
// unwritable JPEG leaves behind.
#include "model/notify.h"
#include "tests/vixo/gl_fixture.h"
#include "vixo/events.h"
#include "vixo/hardcopy.h"
#include "vixo/movie.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using namespace vixo;
namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Cell edges of 1 and right angles make the fractional coordinates equal to Cartesian ones, so the
// atoms sit at (1, 0, 0) and (-1, 0.5, 0).
const char* const two_atoms = "TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
                              "C1    1     1.0000   0.0000   0.0000 11.0   0.037\n"
                              "O2    1    -1.0000   0.5000   0.0000 11.0   0.037\nHKLF 4\n";

// A program's standard output in the job folder.
std::string output_of(const std::vector<std::string>& argv, const fs::path& folder) {
  // Relative file names in argv resolve in the folder. The exit code is not tested: a tool that
  // starts and then fails shows up as wrong output in the caller's comparison.
  host::RunOptions o;
  o.folder = folder.string();
  o.stdout_file = (folder / "tool.txt").string();
  const host::RunResult r = host::run(argv, o);
  EXPECT_TRUE(r.started) << argv[0];
  return read_file(folder / "tool.txt");
}

// Counts newlines, so a last line without one is left out; the identify format used here ends each
// frame with a newline, which makes the count equal to the frames.
int lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Each test plays one script through run() and then looks at three traces of it: the files in the
// job folder, the transcript of the script backend and the messages.
class Media : public ViewerGl {
protected:
  fs::path work() const { return files.tree.work; }
  bool has(const std::string& name) const { return fs::exists(work() / name); }
  // The host's viewers are a program that only ends; each start shows in the transcript.
  void viewers() const {
    // Both viewer kinds get the same script, so a test tells what was shown by the file name in
    // the transcript and not by the program.
    const fs::path viewer = files.tree.root / "viewer.sh";
    test_support::write_program(viewer, "#!/bin/sh\nexit 0\n");
    write_file(files.tree.paldir / "hostprogs.def",
               "image_viewer " + viewer.string() + "\nhtml_viewer " + viewer.string() + "\n");
  }
  // The viewer's loop on the script, on the two-atom job.
  void run(const std::string& script) {
    files.agl(two_atoms);
    viewers();
    // The counter is a global that outlives a test in this process; without the reset the job_01
    // names expected below would depend on which tests ran before.
    hardcopy_counter = 0;
    START_GL(script);
    register_media_dialogs();
    read_structure(vview.reader_scale);
    draw_scene();
    viewer_loop();
    finish();
  }
  bool shown(const std::string& line) const { return transcript().find(line) != std::string::npos; }
};

// Pixels of a BMP file that differ from its first pixel (the background); -1 when the file is
// not an uncompressed BMP of 24 or 32 bits.
int off_background(const fs::path& bmp) {
  const std::string b = read_file(bmp);
  // Joins four bytes with the lowest first: 0x80 0x02 0 0 gives 640. The casts to unsigned char
  // keep bytes above 0x7f from spreading their sign over the higher ones.
  auto u32 = [&b](size_t at) {
    return static_cast<long>(static_cast<unsigned char>(b[at]) |
                             static_cast<unsigned char>(b[at + 1]) << 8 |
                             static_cast<unsigned char>(b[at + 2]) << 16 |
                             static_cast<unsigned char>(b[at + 3]) << 24);
  };
  // 54 bytes are the file header of 14 and the info header of 40. This test stands before the
  // first use of u32, so the reads at 10 to 28 stay inside the string.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return -1;
  // A negative height marks rows stored from the top down. The order of rows does not change a
  // count, so the absolute value is enough.
  const long offset = u32(10), w = u32(18), h = std::labs(static_cast<int>(u32(22)));
  const int bytes = static_cast<unsigned char>(b[28]) / 8;
  if (bytes != 3 && bytes != 4) return -1;
  // BMP rows are padded to a multiple of four bytes: 3 pixels of 3 bytes take 9 and are stored in
  // 12, while 640 pixels take 1920 and need no padding.
  const long stride = (w * bytes + 3) / 4 * 4;
  // A truncated file is refused here, which keeps the pixel comparisons below within the data.
  if (static_cast<long>(b.size()) < offset + stride * h) return -1;
  int n = 0;
  // Three bytes are compared even when a pixel has four, so a differing fourth byte does not
  // count. The reference is the first stored pixel, a corner of the picture, which therefore must
  // stay free of atoms and text.
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x)
      n += b.compare(static_cast<size_t>(offset + y * stride + x * bytes), 3, b, static_cast<size_t>(offset), 3) != 0;
  return n;
}

// Atom labels, the legend and extra labels in a hard copy, on the black background of colour
// map 1 and on the white one of map 2: each adds pixels that differ from the background.
// Before, text was black on every background and showed only where it crossed an atom.
TEST_F(Media, TextStandsOutFromDarkAndLightBackgrounds) {
  files.agl(two_atoms);
  // Entry 1 is the white background; entries 2 to 16 are all the same dark red, so whatever entry
  // a text might take its colour from, it is not white by the map.
  std::string white_map = "1 255 255 255\n";
  for (int c = 2; c <= 16; ++c) white_map += std::to_string(c) + " 200 0 0\n";
  write_file(files.tree.paldir / "RASMAP2.DEF", white_map);
  START_GL();
  read_structure(vview.reader_scale);
  vview.atom_size = 0.01f;  // atoms of a few pixels: what differs is the text
  vview.label_size = 0.3f;
  vview.label_offset = 0.2f;
  vlabels.extra_at[1] = {-0.5f, -0.8f, 0.0f};
  struct Text {
    const char* name;
    std::function<void(bool)> show;
  };
  // Each entry switches one kind of text and leaves the others alone, so the difference between
  // two pictures belongs to that kind.
  const Text texts[] = {{"atom labels", [](bool on) { vview.atom_labels = on ? 1 : 0; }},
                        {"legend", [](bool on) { vview.legends = on ? 1 : 0; }},
                        {"extra label", [](bool on) { vlabels.text[1] = on ? "WWWW" : ""; }}};
  const fs::path picture = work() / "text.bmp";
  // The picture is saved while the bitmap is still the drawing target, and the window is restored
  // before the count. Each call overwrites the same file, so the count must be taken before the
  // next drawing.
  auto drawn = [&picture] {
    const kit::Target bitmap = draw_into_bitmap({640, 480});
    EXPECT_NE(bitmap, 0);
    EXPECT_TRUE(kit::the().save_image(picture.string()));
    back_to_window(bitmap);
    return off_background(picture);
  };
  for (int map : {1, 2}) {
    // Setting the number is not enough: read_colour_map has to follow for the colours of that map
    // to be used.
    vview.colour_map = map;
    read_colour_map();
    for (const Text& t : texts) {
      SCOPED_TRACE(std::string(t.name) + (map == 1 ? " on black" : " on white"));
      t.show(false);
      // The baseline holds the pixels of the atoms themselves. With 40 of them, for example, the
      // text must bring the count above 90. A baseline of -1, an unreadable picture, stops the
      // test before it can pass as a low count.
      const int without = drawn();
      ASSERT_GE(without, 0);
      t.show(true);
      const int with = drawn();
      t.show(false);
      EXPECT_GT(with, without + 50);
    }
  }
  finish();
}

TEST_F(Media, JpgHardCopyLeavesOnlyTheJpegAndShowsIt) {
  // In dialog 102, 1011 chooses JPEG and 1007 is the box for printing through the image viewer; in
  // dialog 103, 1002 chooses 1280x960.
  run("menu 40009\ndialog 102\nset 1011 1\nset 1007 1\nok\ndialog 103\nset 1002 1\nok\n");
  EXPECT_TRUE(has("job_01.jpg"));
  EXPECT_FALSE(has("job_01.png"));
  EXPECT_EQ(output_of({"identify", "-format", "%m %wx%h\n", "job_01.jpg"}, work()),
            "JPEG 1280x960\n");
  EXPECT_TRUE(shown("/work/job_01.jpg\"")) << transcript();  // the image viewer's file
  EXPECT_EQ(kit::the().load_dialog(hardcopy_options_dialog)->get_text(1007),
            "Continue to Print via the Image Viewer");
  EXPECT_EQ(message_count(), 0) << last_message();
}

TEST_F(Media, PngStaysWhenTheJpegCannotBeWritten) {
  // A directory under the target's name makes the write fail even for a user with all rights,
  // which changed file permissions would not do.
  fs::create_directory(files.tree.work / "job_01.jpg");
  run("menu 40009\ndialog 102\nset 1011 1\nok\ndialog 103\nok\n");
  EXPECT_TRUE(has("job_01.png"));
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("kept as job_01.png"), std::string::npos) << last_message();
}

TEST_F(Media, SecondHardCopyProposesTheNextNumberInAnotherFormat) {
  // The second pass chooses PCX and the largest size. Its number is 02 although no job_01.pcx
  // exists: the counter runs on across formats.
  run("menu 40009\ndialog 102\nset 1001 1\nok\ndialog 103\nok\n"
      "menu 40009\ndialog 102\nset 1003 1\nok\ndialog 103\nset 1037 1\nok\n");
  EXPECT_EQ(output_of({"identify", "-format", "%m %wx%h\n", "job_01.bmp"}, work()),
            "BMP3 640x480\n");
  EXPECT_EQ(output_of({"identify", "-format", "%m %wx%h\n", "job_02.pcx"}, work()),
            "PCX 5120x3840\n");
}

TEST_F(Media, GifMovieOfSeventyTwoFramesLeavesTheMovieAndItsPageOnly) {
  // Two files that the clean-up must tell apart: the notes share the letters of the frame names
  // but are the user's and stay, while an old frame with a proper frame name goes.
  write_file(work() / "mv_notes.txt", "mine\n");
  write_file(work() / "MV05.gif", "an old frame");
  // 0 selects the GIF movie; the MP4 tests leave the field as it is.
  vview.mp4 = 0;
  run("menu 40021\ndialog 112\nset 1002 1\nok\n");
  ASSERT_TRUE(has("movie.gif")) << last_message();
  const std::string frames = output_of({"identify", "-format", "%m %wx%h\n", "movie.gif"}, work());
  // identify prints a line for each frame of an animated GIF, so the lines are the frames; the
  // first 12 characters are the whole first line.
  EXPECT_EQ(lines(frames), 72);
  EXPECT_EQ(frames.substr(0, 12), "GIF 384x288\n");
  EXPECT_EQ(read_file(work() / "movie.html"), movie_html(false, 384, 288));
  for (const char* gone : {"MV01.png", "MV01.jpg", "MV72.png", "MV72.jpg", "MV05.gif", "GIF.LST"})
    EXPECT_FALSE(has(gone)) << gone;
  EXPECT_EQ(read_file(work() / "mv_notes.txt"), "mine\n");
  EXPECT_TRUE(shown("/work/movie.html\"")) << transcript();
  EXPECT_FLOAT_EQ(vview.step, 5.0f);
  EXPECT_EQ(message_count(), 0) << last_message();
}

TEST_F(Media, GifMovieThatCannotBeWrittenKeepsItsFrames) {
  // The directory blocks the final name, so the movie fails after its frames are drawn.
  fs::create_directory(work() / "movie.gif");
  vview.mp4 = 0;
  run("menu 40021\ndialog 112\nset 1001 1\nok\n");
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("The frames are kept"), std::string::npos) << last_message();
  for (const char* kept : {"MV01.png", "MV72.png", "MV72.jpg", "GIF.LST"})
    EXPECT_TRUE(has(kept)) << kept;
  EXPECT_FALSE(has("movie.html"));
  // movie.gif itself exists here as the directory, so the temporary name is what shows that no
  // half-written movie was left.
  EXPECT_FALSE(has("movie.gif.tmp"));
}

TEST_F(Media, Mp4MovieByFfmpegKeepsItsFrames) {
  ASSERT_FALSE(host::find_program("ffmpeg").empty()) << "ffmpeg is installed by scripts/setup";
  run("menu 40021\ndialog 112\nset 1001 1\nok\n");
  ASSERT_TRUE(has("movie.mp4")) << last_message();
  // -count_frames makes ffprobe decode the stream and count, instead of trusting the header. It
  // prints the fields in its own order, width and height before the frame count, whatever the
  // order of the request.
  EXPECT_EQ(output_of({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                       "-show_entries", "stream=nb_read_frames,width,height", "-of", "csv=p=0",
                       "movie.mp4"},
                      work()),
            "192,144,72\n");
  // Unlike a finished GIF movie, a finished MP4 leaves its frames and list in the folder.
  for (const char* kept : {"MV01.png", "MV01.jpg", "MV72.png", "MV72.jpg", "GIF.LST"})
    EXPECT_TRUE(has(kept)) << kept;
  EXPECT_EQ(read_file(work() / "GIF.LST"), gif_list());
  EXPECT_EQ(read_file(work() / "movie.html"), movie_html(true, 192, 144));
  EXPECT_TRUE(shown("/work/movie.mp4\"")) << transcript();
  EXPECT_EQ(message_count(), 0) << last_message();
}

TEST_F(Media, Mp4MovieWithoutFfmpegSaysWhereItLookedAndKeepsTheFrames) {
  // Copied into a string before setenv, which may invalidate the pointer getenv returned.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const fs::path empty = files.tree.root / "nothing";
  fs::create_directory(empty);
  setenv("PATH", empty.c_str(), 1);
  run("menu 40021\ndialog 112\nok\n");
  // Put back before the checks, because later tests in this process need PATH to find identify and
  // ffprobe.
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("ffmpeg was not found. Looked for:"), std::string::npos)
      << last_message();
  // The search covers the suite's own bin folder as well as PATH, and the message has to name it.
  EXPECT_NE(last_message().find("vurnel/bin/ffmpeg"), std::string::npos) << last_message();
  EXPECT_TRUE(has("MV72.jpg"));
  EXPECT_TRUE(has("GIF.LST"));
  EXPECT_FALSE(has("movie.mp4"));
  EXPECT_FALSE(has("movie.html"));
}

}  // namespace
