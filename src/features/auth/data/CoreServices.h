#pragma once

class DatabaseHelper;

// What the features lend core at start-up: the first-opening step of the
// database (default fee categories) and the current user for the sync and
// backup controllers. The program's entry calls it before the first
// database job; tools that open the main window do the same. UI thread only.
namespace CoreServices {

void install(DatabaseHelper &db);

} // namespace CoreServices
