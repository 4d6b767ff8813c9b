#pragma once
#include "QivPrecompiled.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
