#pragma once
// The spectrum plots of the engine modes on the main window: presentation graphics in units
// 0 to 14 across and 0 to 10.5 up, with line colour 13.
#include "platform/kit/kit.h"

#include <functional>
#include <string>
#include <vector>

// A line plot of one curve over the region 0.1 to 0.9 of the window, both axes with ticks and
// numbers. x0, x1, y0, y1: the axis values at the left, right, bottom and top.
kit::Plot spectrum_plot(std::string title, std::string x_title, std::string y_title,
                        std::vector<double> x, std::vector<double> y, double x0, double x1,
                        double y0, double y1);

// Draws the plot twice on the main window: the first drawing is saved as `picture`, the second
// stays on the screen. The cursor's units are window fractions again afterwards. False when the
// picture could not be written.
bool show_spectrum_plot(const kit::Plot& plot, const std::string& picture);

// The graph loop of the energy profiles: the plot on the main window, then the question "Note
// the Min. and Max." / "Plot on System Printer" with `preselected` (kit::answer_yes or
// kit::answer_no) as its default; `scene` draws the model again. Yes saves the plot as plot.png
// in the current folder, opens it in the image viewer (from which the user prints) and asks
// again; No ends the loop.
void profile_plot_loop(const kit::Plot& plot, const std::function<void()>& scene, int preselected);

// The energy profile of a dihedral drive: relative energy (kJ/mol) against the dihedral, the
// points in increasing dihedral; x runs from the first to the last dihedral and y over the
// energies. The title is the four atom labels and " Dihedral".
kit::Plot dihedral_plot(const std::string& labels, std::vector<double> dihedral,
                        std::vector<double> relative);

// The IR window's size: within the 800 x 600 drawing area of the main window, which it lies over.
constexpr kit::Size band_window_size{780, 520};

// The IR window of the Firefly and MOPAC modes: a child window in which the curve (x, y in
// window fractions, 4000 cm-1 at 0.1 and 200 cm-1 at 0.86) is drawn with its frame, the
// wavenumbers centred on their lines, `name` and "Scale factor " with `scale`, four times: saved
// as `hgl` (HP-GL), saved as `png`, copied to the clipboard, and left on the screen. Then a
// message box says where the spectrum went (the files written, those that could not be, with
// `after` following the written ones) and the window is closed when it is acknowledged.
void show_band_window(const std::string& caption, const std::vector<float>& x,
                      const std::vector<float>& y, const std::string& name, float scale,
                      const std::string& hgl, const std::string& png, const std::string& after);
