// Pictures and plots of 2-D drawing: every format reads back with the drawn pixels.
#include "gui/curve_plot.h"
#include "image_probe.h"
#include "platform/kit/kit.h"
#include "temp.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

char arg0[] = "kit_tests";
char* argv0[] = {arg0, nullptr};

std::string start(const std::string& name) {
  auto script = temp_file(name + ".txt");
  std::ofstream(script) << "";
  auto log = temp_file(name + ".log");
  kit::init_script(1, argv0, script.string(), log.string());
  return log.string();
}

TEST(Picture, TwoDimensionalDrawingReadsBackInEveryFormat) {
  start("kit_pictures");
  kit::Kit& k = kit::the();
  kit::Target b = k.create_bitmap(320, 240);
  ASSERT_NE(b, 0);
  k.select(b);
  k.set_units(0, 0, 14, 10.5);  // the units of the 2-D programs
  k.clear({255, 255, 255});
  k.colour({200, 0, 0});
  k.rectangle(3.5, 2.625, 10.5, 7.875, true);  // the middle half, filled
  k.colour({0, 0, 255});
  k.circle(1, 1, 0.5, true);  // lower left
  fs::path dir = temp_file("kit_pictures");
  fs::create_directories(dir);
  for (const char* ext : {".png", ".bmp", ".pcx", ".jpg"}) {
    SCOPED_TRACE(ext);
    std::string file = (dir / (std::string("x") + ext)).string();
    fs::remove(file);
    ASSERT_TRUE(k.save_image(file));
    Probe centre = probe(file, 160, 120);
    ASSERT_TRUE(centre.ok) << "ImageMagick cannot read " << file;
    EXPECT_EQ(centre.w, 320);
    EXPECT_EQ(centre.h, 240);
    EXPECT_NEAR(centre.r, 200, 8);
    EXPECT_NEAR(centre.g, 0, 8);
    Probe corner = probe(file, 5, 5);  // top left stays white
    EXPECT_NEAR(corner.r + corner.g + corner.b, 765, 12);
    Probe circle = probe(file, 23, 217);  // y runs up in graphics units
    EXPECT_GT(circle.b, 200);
    EXPECT_LT(circle.r, 40);
  }
  k.destroy(b);
}

TEST(Picture, PcxOfAnOddWidthKeepsItsColumns) {
  // Scan lines of an odd width are padded; the picture itself keeps its width.
  start("kit_pcx_odd");
  kit::Kit& k = kit::the();
  kit::Target b = k.create_bitmap(201, 7);
  k.select(b);
  k.clear({255, 255, 255});
  k.colour({0, 0, 0});
  k.rectangle(0.995f, 0, 1, 1, true);  // the last column black
  std::string file = temp_file("kit_odd.pcx").string();
  ASSERT_TRUE(k.save_image(file));
  Probe last = probe(file, 200, 3), before = probe(file, 190, 3);
  ASSERT_TRUE(last.ok);
  EXPECT_EQ(last.w, 201);
  EXPECT_LT(last.r + last.g + last.b, 60);
  EXPECT_GT(before.r + before.g + before.b, 700);
}

TEST(Picture, BitmapsBeyondTheLargestPictureAreRefused) {
  std::string log = start("kit_bitmap_cap");
  kit::Kit& k = kit::the();
  EXPECT_EQ(k.create_bitmap(5121, 3840), 0);
  EXPECT_EQ(k.create_bitmap(0, 10), 0);
  kit::Target big = k.create_bitmap(5120, 3840);
  EXPECT_NE(big, 0);
  k.destroy(big);
  std::ifstream in(log);
  std::string t((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(t.find("bitmap 5121x3840 refused: at most 5120 x 3840"), std::string::npos);
}

// A picture saved where a link to a file outside the folder stands replaces the link with a
// file of the folder; the file outside keeps its contents. Every format goes the same way.
TEST(Picture, SavedPictureReplacesALinkAndNeverWritesThroughIt) {
  start("kit_links");
  kit::Kit& k = kit::the();
  kit::Target b = k.create_bitmap(64, 48);
  k.select(b);
  k.clear({255, 255, 255});
  k.colour({0, 0, 0});
  k.move_to(0.1f, 0.1f);
  k.line_to(0.9f, 0.9f);
  const fs::path dir = temp_file("kit_links"), outside = temp_file("kit_links_outside");
  fs::create_directories(dir);
  fs::create_directories(outside);
  const struct {
    const char* ext;
    std::string begins;  // the first bytes of the format
  } cases[] = {{".png", "\x89PNG"}, {".bmp", "BM"},     {".pcx", "\x0a\x05\x01\x08"},
               {".jpg", "\xff\xd8"},  {".pdf", "%PDF-"}, {".hgl", "IN;"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    const fs::path file = dir / (std::string("hc") + c.ext), kept = outside / file.filename();
    test_support::write_file(kept, "outside\n");
    fs::remove(file);
    fs::create_symlink(kept, file);
    ASSERT_TRUE(k.save_image(file.string()));
    EXPECT_EQ(read_file(kept), "outside\n");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_TRUE(read_file(file).starts_with(c.begins));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
  }
  k.destroy(b);
}

TEST(Plot, CurveGoesToPngAndPdf) {
  start("kit_plot");
  kit::Kit& k = kit::the();
  kit::Target b = k.create_bitmap(640, 480);
  k.select(b);
  k.clear();
  kit::Plot p;
  p.title = "water UV-visible spectrum";
  p.x_title = "Wavlength nm";
  p.y_title = "Absorbance";
  p.x0 = 102, p.x1 = 800, p.y0 = 0, p.y1 = 2;
  kit::Series s;
  for (int i = 0; i <= 100; ++i) {
    s.x.push_back(102 + 6.98 * i);
    s.y.push_back(0.02 * i);  // the diagonal of the plot region
  }
  s.colour = {0, 0, 0};
  p.series.push_back(s);
  k.plot(p);
  fs::path png = temp_file("kit_plot.png");
  fs::path pdf = temp_file("kit_plot.pdf");
  fs::remove(png), fs::remove(pdf);
  ASSERT_TRUE(k.save_image(png.string()));
  ASSERT_TRUE(k.save_image(pdf.string()));
  // The diagonal passes the centre; the frame's lower left corner is at (64, 432).
  Probe centre = probe(png.string(), 320, 240);
  ASSERT_TRUE(centre.ok);
  EXPECT_LT(centre.r + centre.g + centre.b, 600);
  Probe corner = probe(png.string(), 64, 432);
  EXPECT_LT(corner.r + corner.g + corner.b, 600);
  Probe outside = probe(png.string(), 620, 20);
  EXPECT_GT(outside.r + outside.g + outside.b, 700);
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  EXPECT_GT(fs::file_size(pdf), 500u);
}

TEST(Plot, HpglCarriesTheDrawing) {
  start("kit_hpgl");
  kit::Kit& k = kit::the();
  k.open_window(800, 600, "t");
  k.select(kit::main_window);
  k.clear();
  k.move_to(0.1f, 0.15f);
  k.line_to(0.86f, 0.15f);
  k.text(0.9f, 0.1f, "cm");
  fs::path hgl = temp_file("kit_ir.hgl");
  ASSERT_TRUE(k.save_image(hgl.string()));
  std::ifstream in(hgl);
  std::string t((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(t.rfind("IN;", 0), 0u);
  EXPECT_NE(t.find("PU1000,1125;PD8600,1125;"), std::string::npos) << t;
  EXPECT_NE(t.find("LBcm\x03;"), std::string::npos) << t;
}

// Axis numbers are centred on their ticks: the IR window's wavenumbers on its lines (4000 cm-1
// at 0.1, 5000 cm-1 to the unit, 200 cm-1 at 0.86) and a plot's numbers under its ticks.
TEST(Plot, AxisNumbersAreCentredOnTheirTicks) {
  kit::init_script(1, argv0, write_script("kit_ticks.txt", "answer ok\n"),
                   temp_file("kit_ticks.log").string());
  kit::Kit& k = kit::the();
  k.open_window(800, 600, "t");
  const fs::path png = temp_file("kit_ticks_ir.png");
  show_band_window("IR Spectrum", {0.86f, 0.1f}, {0.9f, 0.9f}, "water IR", 1.0f,
                   temp_file("kit_ticks_ir.hgl").string(), png.string(), "note");
  const int w = band_window_size.w, h = band_window_size.h;
  EXPECT_LE(w, 800);
  EXPECT_LE(h, 600);
  // The numbers stand on the baseline 0.1 from the bottom, below the frame's line at 0.15.
  const struct {
    float tick, from, to;
  } labels[] = {{0.1f, 0.03f, 0.17f}, {0.3f, 0.2f, 0.4f}, {0.7f, 0.6f, 0.8f}, {0.86f, 0.8f, 0.89f}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.tick);
    const int x0 = static_cast<int>(l.from * static_cast<float>(w));
    const Ink ink =
        ink_columns(png.string(), x0, h * 86 / 100,
                    static_cast<int>((l.to - l.from) * static_cast<float>(w)), h * 9 / 100);
    ASSERT_TRUE(ink.ok);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, l.tick * static_cast<float>(w), 2.0);
  }

  const kit::Target b = k.create_bitmap(800, 600);
  k.select(b);
  k.clear();
  kit::Plot p;
  p.x0 = 0, p.x1 = 100, p.y0 = 0, p.y1 = 1;
  k.plot(p);
  const fs::path plot = temp_file("kit_ticks_plot.png");
  ASSERT_TRUE(k.save_image(plot.string()));
  k.destroy(b);
  // "50" under the tick at 0.5, below the frame; "40" and "60" lie outside the columns looked at.
  const Ink fifty = ink_columns(plot.string(), 370, 545, 60, 30);
  ASSERT_TRUE(fifty.ok);
  EXPECT_NEAR((fifty.left + fifty.right) / 2.0, 400.0, 2.0);
}

// The IR window's note names the files written and those that could not be; before, it said both
// were written whatever the saves gave.
TEST(Plot, BandWindowNamesTheFilesWrittenAndThoseNot) {
  const fs::path log = temp_file("kit_band.log");
  kit::init_script(1, argv0, write_script("kit_band.txt", "answer ok\nanswer ok\n"), log.string());
  kit::the().open_window(800, 600, "t");
  const fs::path hgl = temp_file("kit_band_ir.hgl"), png = temp_file("kit_band_ir.png");
  show_band_window("IR Spectrum", {0.86f, 0.1f}, {0.9f, 0.9f}, "water IR", 1.0f, hgl.string(),
                   png.string(), ",\rafter");
  const fs::path folder = temp_file("kit_band_folder.png");
  fs::create_directories(folder);  // a folder in the picture's place: it cannot be written
  show_band_window("IR Spectrum", {0.86f, 0.1f}, {0.9f, 0.9f}, "water IR", 1.0f, hgl.string(),
                   folder.string(), ",\rafter");
  start("kit_band_end");  // the transcript written out whole
  const std::string t = read_file(log);
  EXPECT_NE(t.find("message info ok \" \" \"The spectrum has been copied to the clipboard | "
                   "and written to " + hgl.string() + " and " + png.string() + ", | after\""),
            std::string::npos) << t;
  EXPECT_NE(t.find("message warning ok \" \" \"The spectrum has been copied to the clipboard | "
                   "and written to " + hgl.string() + ", | after | " + folder.string() +
                   " could not be written.\""),
            std::string::npos) << t;
}

// "Plot on System Printer" of the energy-profile graph: each Yes saves the graph as plot.png in
// the current folder and opens it in the image viewer, from which the user prints; lp is never
// run. The model is drawn again after every answer.
TEST(Plot, ProfileGraphIsPrintedThroughTheImageViewer) {
  test_support::SuiteTree tree(test_support::Colours::None);
  const fs::path bin = tree.root / "fakebin";
  const std::string record =
      "#!/bin/sh\necho \"$@\" >> \"" + tree.root.string() + "/$(basename $0).txt\"\n";
  test_support::write_program(bin / "lp", record);
  test_support::write_program(bin / "viewer", record);
  test_support::write_file(tree.paldir / "hostprogs.def",
                           "image_viewer " + (bin / "viewer").string() + "\n");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  kit::init_script(1, argv0,
                   write_script("kit_profile.txt", "answer yes\nanswer yes\nanswer no\n"),
                   temp_file("kit_profile.log").string());
  kit::the().open_window(800, 600, "t");
  int scenes = 0;
  profile_plot_loop(dihedral_plot("C1  C2  C3  C4  ", {-180.0, 0.0, 180.0}, {4.0, 0.0, 4.0}),
                    [&scenes] { ++scenes; }, kit::answer_no);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(scenes, 3);
  const std::string plot = (tree.work / "plot.png").string();
  EXPECT_EQ(test_support::read_file(tree.root / "viewer.txt"), plot + "\n" + plot + "\n");
  EXPECT_FALSE(fs::exists(tree.root / "lp.txt"));
  const Probe p = probe(plot, 5, 5);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.w, 1600);
  EXPECT_EQ(p.h, 1100);
}

// Three frames, the last of another size, join into a looping GIF of 256 colours whose frames
// ImageMagick reads back with their delays and colours; a frame that cannot be read leaves
// neither the movie nor its temporary file.
TEST(Picture, AnimatedGifLoopsOverItsFramesAndFailsWhole) {
  start("kit_gif");
  kit::Kit& k = kit::the();
  fs::path dir = temp_file("kit_gif");
  fs::create_directories(dir);
  std::vector<std::string> frames;
  const kit::Rgb colours[] = {{200, 0, 0}, {0, 0, 255}, {0, 160, 0}};
  for (int f = 0; f < 3; ++f) {
    kit::Target b = f < 2 ? k.create_bitmap(160, 120) : k.create_bitmap(320, 240);
    ASSERT_NE(b, 0);
    k.select(b);
    k.clear(colours[f]);
    frames.push_back((dir / ("f" + std::to_string(f) + ".png")).string());
    ASSERT_TRUE(k.save_image(frames.back()));
    k.destroy(b);
  }
  const std::string gif = (dir / "movie.gif").string();
  std::string problem;
  ASSERT_TRUE(kit::write_animated_gif(frames, gif, 10, &problem)) << problem;

  auto out = temp_file("kit_gif.txt");
  host::RunOptions o;
  o.stdout_file = out.string();
  ASSERT_TRUE(host::run({"identify", "-format", "%m %wx%h %T\n", gif}, o).started);
  EXPECT_EQ(read_file(out), "GIF 160x120 10\nGIF 160x120 10\nGIF 160x120 10\n");
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    const Probe p = probe(gif + "[" + std::to_string(f) + "]", 80, 60);
    ASSERT_TRUE(p.ok);
    EXPECT_NEAR(p.r, colours[f].r, 24);
    EXPECT_NEAR(p.g, colours[f].g, 24);
    EXPECT_NEAR(p.b, colours[f].b, 24);
  }
  const std::string bytes = read_file(gif);
  EXPECT_NE(bytes.find(std::string("NETSCAPE2.0\x03\x01\x00\x00", 16)), std::string::npos);
  // The movie may be read by others like every other output (giflib's own open gives 0600).
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(kit::write_animated_gif(frames, gif, 10, &problem)) << problem;
  ASSERT_TRUE(host::replace_file((dir / "GIF.LST").string(), "f0.png\n"));
  ::umask(mask);
  EXPECT_EQ(fs::status(gif).permissions(), fs::status(dir / "GIF.LST").permissions());
  EXPECT_EQ(fs::status(gif).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);

  fs::remove(gif);
  frames.insert(frames.begin() + 1, (dir / "missing.png").string());
  EXPECT_FALSE(kit::write_animated_gif(frames, gif, 10, &problem));
  EXPECT_NE(problem.find("missing.png"), std::string::npos) << problem;
  EXPECT_FALSE(fs::exists(gif));
  EXPECT_FALSE(fs::exists(gif + ".tmp"));
}

}  // namespace
