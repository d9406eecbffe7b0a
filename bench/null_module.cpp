// The smallest module: it attaches to the region and sets its result word,
// so timing it measures what every module start costs.
#include "modules/sdk/module.h"

int main(int argc, char** argv) {
    dalmo_sdk::Module m;
    if (!m.attach(argc, argv)) return 1;
    m.set_result(1);
    return 0;
}
