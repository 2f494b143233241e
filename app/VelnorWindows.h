#pragma once
// Every window of the program registers itself with the window registry,
// and every folder installs its start-up steps: one list, used by the
// program and by the tests that run the whole program.
void RegisterVelnorWindows();
