// A single-page TIFF of 32-bit floating-point samples (one grey channel,
// top row first) with a description: the form ImageJ and the usual image
// tools read as a float image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/Output.h"

// Encodes the page into `out`; false (with the reason in `error`) when the
// image is empty, `values` does not hold width x height samples or the
// encoder fails.
bool EncodeFloatTiff(uint32_t width, uint32_t height, const std::vector<float>& values, const std::string& description,
                     Output& out, std::string& error);

// Writes the page to the file `path`; a file that cannot be written
// completely is removed. False with the reason in `error` ("can't create
// 'PATH'", "can't write 'PATH'", ...).
bool WriteFloatTiff(const std::string& path, uint32_t width, uint32_t height, const std::vector<float>& values,
                    const std::string& description, std::string& error);
