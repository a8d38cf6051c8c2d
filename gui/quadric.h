#pragma once
// The one GLU quadric of a windowed program: filled, with smooth normals.
#include <GL/glu.h>

GLUquadric* quadric();
