#pragma once
#include <cstdint>
#include <vector>

// Triangle strips to lists: degenerate triangles dropped, odd positions
// swap their first two indices. Returns the number of indices written
// (out must hold 3 * (count - 2)).
int ConvertStripToTriangles32(const uint16_t* strip, int count, uint32_t* out);
int CountStripTriangles(const uint16_t* strip, int count);
void AppendStripTriangles(const uint16_t* strip, int count, std::vector<uint32_t>& indices);
