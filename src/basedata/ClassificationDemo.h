#pragma once

namespace ly {

class Connection;

// Demo rows of the classification trees: supplier sorts, supplier areas and
// trades, sales areas. Adds what is missing; rows already there stay as they
// are, so running it again changes nothing.
void addClassificationDemoData(Connection &conn);

} // namespace ly
