#include "output/PrintJob.h"
#include <gtest/gtest.h>
TEST(PrintJob, Smoke) { ResetPrintJob(); EXPECT_TRUE(PrintLines.isEmpty()); }
