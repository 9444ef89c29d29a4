#pragma once
// A small order of battle of both sides for the record tests.

#include "src/Base/Counter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// Paths: 1 Iron Brigade, 1.1 Cedar, 1.2 19th Indiana (450 men), 1.3 Battery B (6 guns), 2 Union
// wagon, 3 Horse Brigade, 3.1 Vale, 3.2 3rd Cavalry (400 men), 4 Rebel wagon.
inline const char *RecordOB = "3\n"
                              "Union B Iron Brigade\n"
                              "\tBegin\n"
                              "\tL 2 4 10 Col. Cedar\n"
                              "\tU 450 3 I A 0 1 19th Indiana\n"
                              "\tU 6 4 A N 0 2 Battery B\n"
                              "\tEnd\n"
                              "Union S 800 0 Union Supply Wagon\n"
                              "Confederate B Horse Brigade\n"
                              "\tBegin\n"
                              "\tL 2 2 12 Gen. Stuart Vale\n"
                              "\tU 400 3 C S 0 6 3rd Cavalry\n"
                              "\tEnd\n"
                              "Confederate S 600 0 Rebel Supply Wagon\n";

class RecordFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::istringstream in(RecordOB);
        _read_error = false;
        ASSERT_TRUE(_ob.Read(in));
    }

    Item *Find(const char *path) { return _ob.FindItem(path); }

    OB _ob;
};
