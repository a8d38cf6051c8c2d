/*
 * Defines the one shared drawing copy, whose labels start out blank.
 */
#include "model/drawing.h"

Drawing drawing;

Drawing::Drawing() {
  for (int i = 1; i <= max_slots; ++i) label[i].fill(' ');
}
