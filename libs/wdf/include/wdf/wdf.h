#pragma once

#include "Adaptors.h"
#include "Elements.h"
#include "Node.h"
#include "Root.h"
