#pragma once
#include "engine/audio/Audio.h"
