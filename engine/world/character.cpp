/*
 * Defines the two global character pointers, both null at program start.
 */
#include "world/character.h"

Character* characters = nullptr;
Character* player_character = nullptr;
