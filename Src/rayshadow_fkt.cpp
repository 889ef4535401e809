// The shadow tests keep no state of their own: they work on the light vector
// of the hit lighting and the shadow tables of the preselection.
#include "rayshadow_fkt.h"
