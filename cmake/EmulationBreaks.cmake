# The tests that cannot hold when a cross build's tests run under qemu-user, each with
# its reason. CTest reads this file after each folder's tests (vqx_add_tests) and
# disables them there: the summary lists them as not run. Everything else runs.
set_tests_properties(
  # A "threadsafe" death test starts the test program anew, and the kernel here runs
  # no arm64 program itself: only the emulator does.
  log_test.LogTest.DestroyingTheLogStopsTheWriterAndDropsLaterLines
  # The emulator makes posix_spawn's child with fork, so a program that cannot be
  # started ends that child with status 127 instead of failing the spawn itself.
  program_test.RunProgramTest.ExitStatusTellsHowTheProgramEnded
  # The README's script starts the program of its build folder itself, without the
  # emulator.
  run_sim_test.RunSimTest.TheReadmesCommandStartsTheSimulationForAPanelServiceAndCtrlCEndsIt
  PROPERTIES DISABLED TRUE)
