/*
 * Creates the application, runs its main loop and returns its exit status.
 */
#include "runner/my_application.hpp"

#include "engine/startup_trace.hpp"

int main(int argc, char** argv) {
  narvo::engine::markStartup("main-entered");
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
