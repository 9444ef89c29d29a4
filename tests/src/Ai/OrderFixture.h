#pragma once
// A small order of battle of both sides for the tests of orders and assessments.

#include "src/Base/Counter.h"

#include <gtest/gtest.h>

#include <sstream>

// Paths: 1 First Division, 1.1 Birch (its commander), 1.2 Iron Brigade, 1.2.1 Cedar (its
// commander), 1.2.2 19th Indiana (400 men), 1.2.3 Battery B (6 guns), 1.2.4 Spare Oak (a leader
// who commands nothing), 1.3 Horse Brigade, 1.3.1 Ford, 1.3.2 1st Cavalry (300 men), 1.3.3 Horse
// Battery (4 guns), 2 River Flotilla (gunboats, 5 guns), 3 Union wagon, 4 Rebel Brigade, 4.1 Vale,
// 4.2 3rd Virginia (500 men), 5 Rebel wagon.
inline const char *OrderOB = "3\n"
                             "Union D First Division\n"
                             "\tBegin\n"
                             "\tL 3 3 9 Gen. Birch\n"
                             "\tB Iron Brigade\n"
                             "\t\tBegin\n"
                             "\t\tL 2 4 10 Col. Cedar\n"
                             "\t\tU 400 3 I A 0 1 19th Indiana\n"
                             "\t\tU 6 4 A N 0 2 Battery B\n"
                             "\t\tL 1 1 13 Maj. Spare Oak\n"
                             "\t\tEnd\n"
                             "\tB Horse Brigade\n"
                             "\t\tBegin\n"
                             "\t\tL 2 2 12 Col. Ford\n"
                             "\t\tU 300 3 C S 0 6 1st Cavalry\n"
                             "\t\tU 4 3 H N 0 7 Horse Battery\n"
                             "\t\tEnd\n"
                             "\tEnd\n"
                             "Union G.3 5 3 X 0 5 River Flotilla\n"
                             "Union S 800 0 Union Supply Wagon\n"
                             "Confederate B Rebel Brigade\n"
                             "\tBegin\n"
                             "\tL 2 2 12 Gen. Stuart Vale\n"
                             "\tU 500 3 I S 0 6 3rd Virginia\n"
                             "\tEnd\n"
                             "Confederate S 600 0 Rebel Supply Wagon\n";

class OrderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::istringstream in(OrderOB);
        _read_error = false;
        ASSERT_TRUE(_ob.Read(in));
    }

    Item *Find(const char *path)
    {
        Item *item = _ob.FindItem(path);
        EXPECT_NE(item, nullptr) << path;
        return item;
    }

    // A fresh counter of the item at the path.
    Counter Make(const char *path) { return Counter(Find(path)); }

    OB _ob;
};
