// The track's placed 3D objects (the start gates among them) drawn from
// their models in two passes, lit and then reflective, changing texture
// units and programs only where a statue's maps differ from the one before
// it; statues sharing maps should stand next to each other in the list.
#pragma once

struct Statue;
struct ViewSettings;

// Every statue of the track in list order; eye is the camera position.
void statues_draw(const float eye[3], const ViewSettings& view);
// The statues of any list (the editor's view, the tests).
void statue_list_draw(Statue* statues, int count, const float eye[3], const ViewSettings& view);
// One statue in white inside a pushed matrix: culled by distance when the
// view's model detail is 10 or less, turned toward the eye about the
// vertical when it has a facing distance and the eye is beyond it (the
// statue keeps the orientation it was last given).
void statue_draw(Statue* statue, const float eye[3], int reflective, const ViewSettings& view);
