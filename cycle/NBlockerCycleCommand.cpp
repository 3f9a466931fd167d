/*
 * Constructs the blocker's command with a null part command until one is attached.
 */
#include "NBlockerCycleCommand.h"

NBlockerCycleCommand::NBlockerCycleCommand() : mPartCommand(nullptr) {}

NBlockerCycleCommand::~NBlockerCycleCommand() = default;
