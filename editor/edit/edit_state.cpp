#include "editor/edit/edit_state.h"

namespace dm {

EditState edit;

}  // namespace dm
