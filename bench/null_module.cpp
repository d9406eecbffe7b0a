// The smallest module: it attaches to the region and sets its result word,
// so timing it measures what every module start costs.
#include "modules/sdk/run_module.h"

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, [](dalmo_sdk::Module& m) { m.set_result(1); });
}
