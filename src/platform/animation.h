// Character animation: the animator (named parameters, playback speed, hand IK goals and the IK pass),
// the clip player, and the figure rig that poses the game's composite figures from them.
#pragma once

#include "platform/animation/animator.h"
#include "platform/animation/clip_player.h"
#include "platform/animation/figure_pose.h"
#include "platform/animation/figure_rig.h"
