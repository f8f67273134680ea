/*
 * Hands control to run() and reports success once it returns.
 */
#include "run.hpp"

int main() {
    tavelmo::run();
    return 0;
}
