// The engine's entry point; start-up and the main loop live in startup.cpp.
#include "core/startup.h"

int main(int argc, char** argv) { return engine_main(argc, argv); }
