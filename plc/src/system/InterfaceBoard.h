#pragma once

#include "system/IoSystem.h"

// The wiring of one board: which chips sit where and which of their points
// carries which signal.
class InterfaceBoard
{
public:
    explicit InterfaceBoard(IoSystem* ioSystem);
    virtual ~InterfaceBoard() = default;

protected:
    IoSystem* mIoSystem;
};
