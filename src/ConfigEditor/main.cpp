/*
 * Hands the command line to startEditor and returns its result as the exit code.
 */
#include "ConfigEditor/ui/EditorStartup.h"

int main(int argc, char** argv) { return pole::startEditor(argc, argv); }
