#pragma once
// The reference drawings a drawing that is put on a shelf or sent along
// takes with it.
#include <string>
#include <vector>

namespace cad {
class Database;
}

namespace folio {

// The files the drawing refers to that are there to store, each once; a
// relative path is taken from the working drawing's folder.
std::vector<std::string> CollectReferenceFiles(const cad::Database& db);

}  // namespace folio
