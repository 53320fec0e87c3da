// The script commands of room objects. Object numbers are 0-based; each
// command first refuses a number outside the displayed room's objects with
// its own message.
#pragma once

#include "script/script_api.h"

namespace world {

script::ScriptCommandTable object_script_commands();

void SetObjectView(int object, int view);
void SetObjectFrame(int object, int view, int loop, int frame);
void SetObjectTransparency(int object, int amount);
void SetObjectBaseline(int object, int baseline);
// An object number of 100 or more animates character number - 100.
void AnimateObjectEx(int object, int loop, int speed, int repeat, int direction, int blocking);
void AnimateObject(int object, int loop, int speed, int repeat);
void MergeObject(int object);
void StopObjectMoving(int object);
void ObjectOff(int object);
void ObjectOn(int object);
void SetObjectGraphic(int object, int sprite);
int GetObjectGraphic(int object);
int GetObjectX(int object);
int GetObjectY(int object);
int IsObjectOn(int object);
int IsObjectAnimating(int object);
int IsObjectMoving(int object);
void SetObjectClickable(int object, int clickable);
void SetObjectIgnoreWalkbehinds(int object, int ignore);
void MoveObject(int object, int x, int y, int speed);
void MoveObjectDirect(int object, int x, int y, int speed);

}  // namespace world
