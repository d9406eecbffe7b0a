// The special keys whose work lies in activation, modules, blocks and
// demacs: CODE_EXEC, CODE_HELP, CODE_F3, CODE_FIND, CODE_KEYACTIV,
// CODE_BLOCK, CODE_WORDS and CODE_PREFIX. The dispatcher hands them here.
#pragma once

namespace dm {
int module_key(int code);
}
