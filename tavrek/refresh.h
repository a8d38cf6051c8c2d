#pragma once
// The refresh cycle and the drawing copy: `update` saves the job files, reads the job structure
// file back and rebuilds, projects and redraws the drawing copy; `prepare_drawing` makes the
// centred and scaled copy (or copies a turned copy back into the model); `project_atoms` gives
// the window positions of the drawn atoms for picking.
#include "model/model.h"

// The emphasis header: the drawn count of the last preparation, and 1 when the emphasis list
// of the job emphasised at least one atom.
struct Emphasis {
  int count = 0;
  int flag = 0;
};
extern Emphasis emphasis;

// Window fractions of the projected atoms (0 at the left and bottom, 1 at the right and top),
// the cursor and the pick threshold of the picking code.
struct Screen {
  Arr1<float, max_atoms> SX, SY;
  float cursor_x = 0.0f, cursor_y = 0.0f;
  float threshold = 0.0f;
};
extern Screen screen;

// Writes all job files, reads <job>.XYZ back (not when it could not be written: the model in
// memory is then kept), prepares the drawing, rebuilds the bond list, sets the viewport,
// projects the atoms and draws the scene.
void update();
// The refresh of a repaint: update, with the atoms left in the colours they are drawn in (the
// charge colours of Setup among them), since a repaint changes nothing in the model.
void repaint_update();
// Fills the drawing copy from the model; with the copy-back request (rot.axis 10) it copies
// the drawing copy, divided by the last scale, back into the model and clears the request.
void prepare_drawing();
// Projects every drawn atom with the current OpenGL matrices and viewport into screen.
void project_atoms();
// Viewport over the whole drawing area, projection and a drawing of the scene.
void viewport_project_draw();
// Draws into both buffers' viewport (0, 0, width, height) of the main window's drawing area.
void set_viewport();

// Colour numbers of the drawing copy from the first `count` entries of element_colours, by the
// element of each atom's label.
void colour_by_element(int count);
// Colours of the drawing copy: by element, or with colour by molecule on by molecule (molecules
// 1-8 take colours 4-11, 9-16 again 4-11, 17 and later 12 and up).
void colour_atoms();

// Reads the emphasis list <job>.FSA of the current job into the drawing copy; true when at
// least one atom was emphasised. Without the file nothing is emphasised.
bool read_emphasis_list();
