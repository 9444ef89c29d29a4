#pragma once
// Pictures of the made art in use, for its documentation.

#include <string>

namespace art {

// Draws a small made-up map from the sheets below the home folder at each 2D level into
// map-level0.png to map-level2.png of the folder; false when a picture cannot be written.
bool WritePreviews(const std::string &home, const std::string &folder);

} // namespace art
