#pragma once
// An embedded catalog filled for the benchmarks that move drawings about,
// and how those benchmarks run.
#include <cstddef>
#include <string>

namespace benchdata {

// Project 1, finished, with drawings 1..drawings of drawingBytes each, of
// distinct content; written straight into the catalog file (the fill is no
// part of the measure). False when the file could not be filled.
bool FillDrawings(const std::string& file, int drawings, size_t drawingBytes);

// Runs the benchmarks of the program against the built schema.
void RunHelmBenchmarks(int* argc, char** argv);

}  // namespace benchdata
