// Contacts of a soft body: which objects it may touch, the points of it that touch
// them (against a bounding box, a collider's vertices, another soft body or itself),
// and the bounce that pushes those points apart. Integrating the body is flex_step's job.
#pragma once
#include <array>
#include <cstdint>

#include "render/scene.h"

// A search stops once it holds this many contacts.
constexpr int32_t MaxFlexContacts = 24;
// Colliders with at least this many partner points are first tested against their box.
constexpr int32_t FlexPrefilterPoints = 32;

struct Contact {
    int32_t point = 0;        // control point of the stepping body
    int32_t otherPoint = -1;  // point or vertex of the other object; -1 against its box
    int32_t otherObject = 0;  // index in the scene
    Vec3 normal;              // pushes the point away from the other object
};

// Refilled by every search; lives only while one step runs.
struct ContactTable {
    std::array<Contact, MaxFlexContacts> contacts{};
    int32_t count = 0;
};

// Whether objects a and b may touch: never with a dummy or a FLEX NONE object,
// always a body with itself, otherwise when their boxes overlap on every axis
// (closed intervals, so boxes touching along one bound count).
bool collisionCandidates(const Scene& scene, int32_t a, int32_t b);

// Fills the table with the contacts of soft body `objectIndex` at its live points;
// returns their number. Box contacts draw random normals for axes the point lies
// inside of (the run-time generator).
int32_t findContacts(const Scene& scene, int32_t objectIndex, ContactTable& table);

// Bounces the velocities of the contacts' points (and of the partner points of
// another soft body, with its own bounce); positions are left alone.
void respondToContacts(Scene& scene, int32_t objectIndex, const ContactTable& table);
