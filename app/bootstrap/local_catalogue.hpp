#pragma once
// The bootstrap's part for the catalogue's local copy: the SQLite mirror, the start-up preload
// and the full refresh join the services, the removal of an account deletes its rows, and the
// preloader is reset when no account is left active.
#include "app/bootstrap/bootstrap.hpp"

namespace narvo::bootstrap {

// Call after the progress hooks were filled and before the account listener is installed.
void installLocalCatalogue(AppServices& services, BootstrapEnvironment& env);

}  // namespace narvo::bootstrap
