// Reading a triangle mesh chunk into a new object: vertices, faces, texture
// coordinates and local axes, then its normals and box. Internal to models/.
#pragma once
#include <string>

#include "models/chunk_walk.h"

// Appends an object named `name` for the mesh chunk `mesh` and fills it.
void readMesh(LoadState& s, const Chunk& mesh, const std::string& name);

// Drops faces with a corner not below the vertex count, with their flags; returns
// how many were dropped.
int32_t dropFacesOutsideVertices(Object& object);
