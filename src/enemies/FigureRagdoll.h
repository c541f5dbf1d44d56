// The ragdoll of a figure-rig body: a rigid body and a collider (the part's own drawn shape) on each main
// part — hips, spine, head, upper and lower arms and legs; hands and feet ride on their forearm or shin —
// each joined to the part above it by a CharacterJoint with that joint's limits. Everything starts
// switched off (bodies disabled and kinematic, colliders and joints disabled) on the "Ragdoll" layer, so
// a figure that walks costs the physics nothing; setFigureRagdoll turns it on at a fall.
#pragma once

#include "platform/scene.h"

namespace sky {

class FigureRig;

// Adds the ragdoll to `rig`'s parts, `mass` kilograms in all. Parts that already carry a body are left as
// they are. Returns the number of bodies made.
int buildFigureRagdoll(FigureRig& rig, float mass);

// Every rigid body below `root`: on, dynamic and moving at `velocity` (active), or kinematic and off; every
// collider and joint below it on or off with them.
void setFigureRagdoll(GameObject& root, bool active, const Vec3& velocity = Vec3(0));

}  // namespace sky
