// gltolv-tool model: 3D Studio model files (.3DS) written from a model source text
// (docs/model-format.md). Reading them back is the model loader's job (models/);
// this side only writes what that loader reads.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/model/model_source.h"

// Reads a model source. On a fault returns false with "line N: what" in `error`
// (the model is then partly filled and must not be written).
bool parseModelSource(std::string_view text, ModelSource& model, std::string& error);

// The .3DS bytes of a model read without faults. The same model always gives the
// same bytes.
std::vector<uint8_t> writeModelFile(const ModelSource& model);

// Both steps: source text to file bytes; false with the message as above.
bool compileModelSource(std::string_view text, std::vector<uint8_t>& bytes, std::string& error);
