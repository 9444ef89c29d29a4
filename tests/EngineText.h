#pragma once
// The battle as an engine layer writes it, so that tests can compare two states of a battle.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

template <class Engine>
std::string WriteText(const Engine &engine)
{
    std::ostringstream out;
    EXPECT_TRUE(engine.Write(out));
    return out.str();
}
