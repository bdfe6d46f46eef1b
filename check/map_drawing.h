// The universe map drawn as SVG: Graphviz's neato lays the sectors out, its SVG renderer draws
// them, and the drawing rules say how each looks.
#pragma once

#include <stdexcept>
#include <string>

#include "check/map_model.h"

namespace vex {

// Graphviz could not lay out or draw the map; the message says what it reported.
class MapError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole SVG document.
std::string mapSvg(const UniverseMap& map);

}  // namespace vex
