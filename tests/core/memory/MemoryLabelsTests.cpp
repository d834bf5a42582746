/*
 * Pins some label numbers and names; 115, one past kMemSketchUp, already reads as "Custom".
 */
#include "core/memory/MemoryLabels.h"

#include <gtest/gtest.h>

TEST(MemoryLabels, ConstantsHoldTheirNumbersAndNames)
{
    EXPECT_EQ(kMemDefault, 0);
    EXPECT_EQ(kMemNewDelete, 2);
    EXPECT_EQ(kMemTempAlloc, 97);
    EXPECT_EQ(kMemSketchUp, 114);
    EXPECT_STREQ(GetMemoryLabelName(kMemTempJobAlloc), "TempJobAlloc");
    EXPECT_STREQ(GetMemoryLabelName(115), "Custom");
}
