#pragma once
// The stylesheet of the catalogue pages and the search dialog, regenerated with the zoom like
// the kit's. Main thread.

namespace narvo::browse {

// Installs it on the default screen once; later calls do nothing.
void instalarEstiloDoCatalogo();

}  // namespace narvo::browse
