#include "editor/editor.h"

// Stand-in for the top view: nothing is drawn yet, and the editor view
// shows the frame's clear colour.
void editor_draw() {}
