/*
 * Creates the quadric on first use and returns the same one afterwards.
 */
#include "gui/quadric.h"

GLUquadric* quadric() {
  static GLUquadric* q = nullptr;
  if (!q) {
    q = gluNewQuadric();
    gluQuadricDrawStyle(q, GLU_FILL);
    gluQuadricNormals(q, GLU_SMOOTH);
  }
  return q;
}
