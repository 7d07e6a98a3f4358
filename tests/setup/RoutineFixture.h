// A fresh machine with the installer's common environment, elevated, for tests
// that call the installer's routines in this process.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "common/CommonUnit.h"
#include "platform/Machine.h"
#include "setup/InstallerMain.h"
#include "tests/setup/SetupFixture.h"
#include "tests/support/MessageBoxTranscript.h"
#include "tests/support/TempMachine.h"

namespace setup::test {

class TRoutineTest : public testing::Test {
 protected:
  TRoutineTest() {
    platform::SetProcessElevated(true);
    Common = std::make_unique<darvena::TCommonUnitLifetime>();
    SetIdentityValues();
    darvena::RussianUser = false;
  }
  ~TRoutineTest() override {
    Common.reset();
    platform::SetProcessElevated(false);
  }

  darvena::test::TTempMachine Machine;
  darvena::test::TScriptedMessageBoxes Boxes;
  std::unique_ptr<darvena::TCommonUnitLifetime> Common;
  TMachineRegistry Registry;
};

}  // namespace setup::test
