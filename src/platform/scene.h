// The engine runtime every game behaviour stands on: scene objects and transforms, components and their
// callbacks, handles, delayed calls and routines, time, scenes, templates, random numbers and the log.
//
// Frame order (World::runFrame): input sampled -> fixed steps (fixedUpdate, physics, contact events) ->
// start for new behaviours -> update -> delayed calls and routines -> engine systems -> IK pass ->
// lateUpdate -> destroys -> scene change.
#pragma once

#include "platform/math.h"
#include "platform/scene/fields.h"
#include "platform/scene/game_object.h"
#include "platform/scene/log.h"
#include "platform/scene/object.h"
#include "platform/scene/types.h"
#include "platform/scene/world.h"
