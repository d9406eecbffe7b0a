// A paste (the terminal's bracketed paste) at the main loop's key wait is
// one event, not a run of keys: the key reader takes it here and hands it
// to the editing layer (hooks.paste), which puts its lines into the field.
// Nothing in a paste is ever a key: its Esc and Enter are text.
#pragma once

namespace dm {

// Takes the paste that the keyboard has ready. refused: the editor can
// take no input now (the terminal is too small to show it); the paste is
// dropped with the bell.
void take_paste(bool refused);

}  // namespace dm
