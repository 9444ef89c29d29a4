/*
 * Binds a member function to an object and calls it twice through a base-class pointer; the object
 * outlives the pointer that uses it.
 */
#include "common/addons/lib/Callbackk.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

struct Window
{
    void Resolve() { ++_calls; }
    int _calls = 0;
};

TEST(Callbackk, CallsTheBoundMemberAndDeletesThroughTheBase)
{
    Window window;
    std::unique_ptr<Callbackk> hook = std::make_unique<ClassCallbackk<Window>>(&window, &Window::Resolve);
    (*hook)();
    (*hook)();
    EXPECT_EQ(window._calls, 2);
}

} // namespace
